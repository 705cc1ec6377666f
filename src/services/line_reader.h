// The line reader of a text entry: "? ", echoed typing with Backspace, Enter ends.
#pragma once

#include <string>

namespace pendula {

class Screen;
class Keyboard;

// Prints "? " and reads one item typed on the current row: printable characters echo,
// Backspace erases, the text cannot run past the row, Enter ends it with the cursor
// left on the row after the text. The item is the text up to a comma, trimmed of
// blanks, or a double-quoted text. More than one item prints "Redo from start" on a
// new row and asks again.
std::string readLine(Screen& screen, Keyboard& keyboard);

}  // namespace pendula

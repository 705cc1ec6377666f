// The keys of the window as the emulated keyboard gives them: characters from text
// input (so keyboard layouts work), and the keys that type no text (Enter, Backspace,
// Tab, Esc, Ctrl+letter, cursor and function keys) from their key codes.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace pendula {

// The key text of a key press: "\r", "\b", "\t", "\x1b", one byte 1-26 for Ctrl+letter,
// or "\0" plus the PC scan code of a cursor, editing or function key (the keypad's
// when Num Lock is off). Empty for keys whose character comes as text input, and for
// keys the emulated keyboard has no code for.
std::string keyTextOfKeyPress(SDL_Keycode key, Uint16 modifiers);

// The keys of a text-input event (UTF-8): one code-page-437 byte per character;
// characters that code page 437 lacks, and control characters, are dropped.
std::vector<std::string> keyTextsOfTextInput(std::string_view utf8);

}  // namespace pendula

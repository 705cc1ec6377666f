// The line reader against a scripted keyboard: echo, Backspace, the row's end, ignored
// keys, and the one-item rule with its "Redo from start".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/line_reader.h"
#include "services/screen/screen.h"
#include "test_support.h"

namespace pendula {
namespace {

using testing::ScriptedFrontend;

const std::string kEnter = "\r";
const std::string kBackspace = "\b";

class LineReaderTest : public ::testing::Test {
 protected:
  std::string row(int number) const { return testing::dumpRow(screen.textDump(), number); }
  std::string typeAndRead(const std::string& text) {
    frontend.type(text);
    frontend.push(kEnter);
    return readLine(screen, keyboard);
  }

  ScriptedFrontend frontend;
  Screen screen{testing::testFonts()};
  Keyboard keyboard{frontend, screen};
};

TEST_F(LineReaderTest, TypedTextIsEchoedAfterThePromptAndReturnedTrimmed) {
  screen.printItem("Enter ASCII filename (.dat): ");
  frontend.push("");  // a poll that finds no key is only a pause
  EXPECT_EQ(typeAndRead("  run 1  "), "run 1");
  EXPECT_EQ(row(1), "Enter ASCII filename (.dat): ?   run 1");
  EXPECT_EQ(screen.cursorRow(), 1) << "Enter leaves the cursor on the row";
  EXPECT_EQ(screen.cursorColumn(), 1 + 29 + 2 + 9);
}

TEST_F(LineReaderTest, CharactersAbove127AreTypedAsTheyAre) {
  EXPECT_EQ(typeAndRead("\xb0\xe1"), "\xb0\xe1");
  EXPECT_EQ(screen.cell(1, 3), 0xb0);
  EXPECT_EQ(screen.cell(1, 4), 0xe1);
}

TEST_F(LineReaderTest, BackspaceErasesTheLastCharacter) {
  frontend.push(kBackspace);  // nothing typed yet: the prompt stays
  frontend.type("abc");
  frontend.push(kBackspace);
  frontend.push(kBackspace);
  frontend.type("x");
  frontend.push(kEnter);
  EXPECT_EQ(readLine(screen, keyboard), "ax");
  EXPECT_EQ(row(1), "? ax");
  EXPECT_EQ(screen.cursorColumn(), 5);
}

TEST_F(LineReaderTest, BackspaceAfterTheLastCharacterLeavesABlankRow) {
  frontend.type("ab");
  frontend.push(kBackspace);
  frontend.push(kBackspace);
  frontend.push(kEnter);
  EXPECT_EQ(readLine(screen, keyboard), "");
  EXPECT_EQ(row(1), "?");
  EXPECT_EQ(screen.cursorColumn(), 3);
}

TEST_F(LineReaderTest, CursorAndFunctionKeysAndControlCodesAreIgnored) {
  for (const char* scan : {";", "H", "K", "S"}) frontend.push(std::string(1, '\0') + scan);
  frontend.push(std::string(1, '\0'));
  for (const char* control : {"\x1b", "\t", "\x03", "\n", "\x7f"}) frontend.push(control);
  EXPECT_EQ(typeAndRead("ok"), "ok");
  EXPECT_EQ(row(1), "? ok");
}

TEST_F(LineReaderTest, TextStopsBeforeTheLastColumn) {
  const std::string typed(100, 'x');
  const std::string kept(77, 'x');  // columns 3 ... 79
  EXPECT_EQ(typeAndRead(typed), kept);
  EXPECT_EQ(row(1), "? " + kept);
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST_F(LineReaderTest, BackspaceAtTheRowsEndMakesRoomAgain) {
  frontend.type(std::string(77, 'x'));
  frontend.push(kBackspace);
  EXPECT_EQ(typeAndRead("yz"), std::string(76, 'x') + "y");
}

struct ItemCase {
  const char* typed;
  const char* item;
};

TEST_F(LineReaderTest, OneItemIsTakenFromTheLine) {
  const std::vector<ItemCase> cases{
      {"12.5", "12.5"},
      {"   ", ""},
      {"", ""},
      {"\"a, b\"", "a, b"},
      {"  \" x \"  ", " x "},
      {"\"open, quote", "open, quote"},
      {"a\"b", "a\"b"},
      {"\"\"", ""},
      {"run1.txt  ", "run1.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(typeAndRead(c.typed), c.item);
    EXPECT_EQ(frontend.pendingKeys(), 0u);
    screen.printItem("", After::LineEnd);
  }
}

TEST_F(LineReaderTest, MoreThanOneItemAsksAgainFromStart) {
  for (const char* typed : {"3,5", ",", "a,", "\"a\" b", "\"a\",b", "\"a\"\""}) {
    SCOPED_TRACE(typed);
    screen.clearScreen();
    frontend.type(typed);
    frontend.push(kEnter);
    EXPECT_EQ(typeAndRead("7"), "7");
    EXPECT_EQ(row(1), std::string("? ") + typed);
    EXPECT_EQ(row(2), "Redo from start");
    EXPECT_EQ(row(3), "? 7");
    EXPECT_EQ(screen.cursorRow(), 3);
  }
}

}  // namespace
}  // namespace pendula

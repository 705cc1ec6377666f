// Key-script parsing: keys, named keys, idle and snap tokens, and the errors that name
// the bad token and where it stands.
#include <gtest/gtest.h>

#include "platform/headless/key_script.h"

namespace pendula {
namespace {

std::string extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

KeyToken key(const std::string& text) { return KeyToken::makeKey(text); }

struct ParseCase {
  const char* script;
  std::vector<KeyToken> tokens;
};

class KeyScriptParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KeyScriptParse, GivesTheTokens) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(parseKeyScript(c.script), c.tokens) << "script: " << c.script;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptParse,
    ::testing::Values(
        ParseCase{"", {}}, ParseCase{"e", {key("e")}},
        ParseCase{"a Z", {key("a"), key(" "), key("Z")}},
        ParseCase{"~!}", {key("~"), key("!"), key("}")}}, ParseCase{"{{", {key("{")}},
        ParseCase{"{{{{}", {key("{"), key("{"), key("}")}},
        ParseCase{"{{Enter}",
                  {key("{"), key("E"), key("n"), key("t"), key("e"), key("r"), key("}")}},
        ParseCase{"{Enter}{Backspace}{Tab}{Esc}{Ctrl-C}",
                  {key("\r"), key("\b"), key("\t"), key("\x1B"), key("\x03")}},
        ParseCase{"{Up}{Down}{Left}{Right}",
                  {key(extended(72)), key(extended(80)), key(extended(75)), key(extended(77))}},
        ParseCase{"{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
                  {key(extended(71)), key(extended(79)), key(extended(73)), key(extended(81)),
                   key(extended(82)), key(extended(83))}},
        ParseCase{"{F1}{F10}{F11}{F12}",
                  {key(extended(59)), key(extended(68)), key(extended(133)), key(extended(134))}},
        ParseCase{"{enter}{ESC}{pgdn}", {key("\r"), key("\x1B"), key(extended(81))}},
        ParseCase{"{Key 65}{Key 0}{Key 255}{key 007}",
                  {key("A"), key(std::string(1, '\0')), key("\xFF"), key("\a")}},
        ParseCase{
            "{idle 3}{idle 0}{idle 2147483647}",
            {KeyToken::makeIdle(3), KeyToken::makeIdle(0), KeyToken::makeIdle(kMaxIdlePolls)}},
        ParseCase{"{ idle  5 }", {KeyToken::makeIdle(5)}},
        ParseCase{"{snap a}{snap run-1.b}{snap my shot}",
                  {KeyToken::makeSnap("a"), KeyToken::makeSnap("run-1.b"),
                   KeyToken::makeSnap("my shot")}},
        ParseCase{"{idle 5}n{Enter}2{snap after}e",
                  {KeyToken::makeIdle(5), key("n"), key("\r"), key("2"),
                   KeyToken::makeSnap("after"), key("e")}}));

struct BadCase {
  const char* script;
  std::size_t position;
  const char* token;
  const char* shown = nullptr;  // the token in the message, when it differs
};

class KeyScriptBadToken : public ::testing::TestWithParam<BadCase> {};

TEST_P(KeyScriptBadToken, NamesTheTokenAndItsPosition) {
  const BadCase& c = GetParam();
  try {
    parseKeyScript(c.script);
    FAIL() << "accepted: " << c.script;
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.position(), c.position) << c.script;
    EXPECT_EQ(error.token(), c.token) << c.script;
    EXPECT_EQ(error.line(), 0u);
    const std::string message = error.what();
    const std::string shown = c.shown ? c.shown : c.token;
    EXPECT_NE(message.find("\"" + shown + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("position " + std::to_string(c.position)), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptBadToken,
    ::testing::Values(BadCase{"ab{Foo}", 3, "{Foo}"},        // unknown name
                      BadCase{"{}", 1, "{}"},                // empty braces
                      BadCase{"xy{Enter", 3, "{Enter"},      // unterminated
                      BadCase{"{Enter}{", 8, "{"},           // unterminated at the end
                      BadCase{"{Key 256}", 1, "{Key 256}"},  // code out of range
                      BadCase{"{Key}", 1, "{Key}"},          // missing number
                      BadCase{"{Key -1}", 1, "{Key -1}"},    // not a whole number
                      BadCase{"{Key 6 5}", 1, "{Key 6 5}"},  // two numbers
                      BadCase{"{idle}", 1, "{idle}"},        // missing number
                      BadCase{"{idle x}", 1, "{idle x}"},    // not a number
                      BadCase{"{idle 2147483648}", 1, "{idle 2147483648}"},  // too many
                      BadCase{"e{Enter 2}", 2, "{Enter 2}"},     // argument to a named key
                      BadCase{"{snap}", 1, "{snap}"},            // empty name
                      BadCase{"{snap a/b}", 1, "{snap a/b}"},    // a path
                      BadCase{"{snap ../x}", 1, "{snap ../x}"},  // a path out of the directory
                      BadCase{"{snap .hidden}", 1, "{snap .hidden}"},  // hidden file
                      BadCase{"ab\tc", 3, "\t", "\\x09"},              // control character
                      BadCase{"\xC3\xA9", 1, "\xC3", "\\xC3"}));       // not ASCII

TEST(KeyScriptErrors, ShowUnprintableBytesSoTheMessageStaysOnOneLine) {
  try {
    parseKeyScript("a\nb");
    FAIL();
  } catch (const KeyScriptError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_NE(message.find("\\x0A"), std::string::npos) << message;
  }
}

TEST(KeyScriptErrors, CutAnUnterminatedBraceShortInTheMessage) {
  const std::string script = "ab{idle 5" + std::string(500, 'x');
  try {
    parseKeyScript(script);
    FAIL();
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.token(), script.substr(2));  // the whole token is kept
    const std::string message = error.what();
    EXPECT_LT(message.size(), 200u) << message;
    EXPECT_NE(message.find("\"{idle 5xxx"), std::string::npos) << message;
  }
}

TEST(KeyFile, LineEndsAreNotKeys) {
  EXPECT_EQ(parseKeyFile("{idle 5}\r\nn{Enter}\n\ne\r\n"),
            (std::vector<KeyToken>{KeyToken::makeIdle(5), key("n"), key("\r"), key("e")}));
  // A token may be wrapped across lines: the line end is simply dropped.
  EXPECT_EQ(parseKeyFile("{id\r\nle 2}"), (std::vector<KeyToken>{KeyToken::makeIdle(2)}));
}

TEST(KeyFile, ErrorsNameTheLineAndColumnInTheFile) {
  try {
    parseKeyFile("{idle 5}\r\nab\r\n  {Bogus}e\r\n");
    FAIL();
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(error.line(), 3u);
    EXPECT_EQ(error.column(), 3u);
    EXPECT_EQ(error.token(), "{Bogus}");
    EXPECT_NE(std::string(error.what()).find("line 3, column 3"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace pendula

namespace pendula {
namespace {

// The compact list gives back every kind of token exactly, at both ends of its ranges.
TEST(KeyScriptList, HoldsEveryTokenExactly) {
  const std::vector<KeyToken> tokens{
      KeyToken::makeKey(std::string(1, '\0')),
      KeyToken::makeKey("\xFF"),
      KeyToken::makeKey("a"),
      KeyToken::makeKey(std::string{'\0', 'H'}),
      KeyToken::makeKey(std::string{'\0', '\x86'}),
      KeyToken::makeIdle(0),
      KeyToken::makeIdle((1L << 30) - 1),
      KeyToken::makeIdle(1L << 30),
      KeyToken::makeIdle(kMaxIdlePolls),
      KeyToken::makeSnap("first"),
      KeyToken::makeSnap("my shot"),
      KeyToken::makeIdle(kMaxIdlePolls - 1),
      KeyToken::makeSnap("last"),
  };
  const KeyScript script(tokens);
  ASSERT_EQ(script.size(), tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script[i], tokens[i]);
  }
  EXPECT_EQ(script.tokens(), tokens);
  EXPECT_FALSE(script == KeyScript(std::vector<KeyToken>(tokens.begin(), tokens.end() - 1)));
}

TEST(KeyScriptList, RefusesKeysTheLanguageCannotMake) {
  KeyScript script;
  for (const std::string& key : {std::string(), std::string("ab"), std::string("\0ab", 3)}) {
    EXPECT_THROW(script.push(KeyToken::makeKey(key)), std::invalid_argument);
  }
  EXPECT_TRUE(script.empty());
}

}  // namespace
}  // namespace pendula

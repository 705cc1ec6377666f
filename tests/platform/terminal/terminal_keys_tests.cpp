// The terminal's key bytes decoded into the emulated keyboard's keys: characters,
// escape sequences of the common terminals, and the lone Esc that waits a moment.
#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/terminal_keys.h"

namespace pendula {
namespace {

using Clock = TerminalKeyDecoder::Clock;
using std::chrono::milliseconds;

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

const std::string kEsc = "\x1b";

// Every key the bytes give once the escape wait is over.
std::vector<std::string> decodeAll(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  const Clock::time_point start{};
  decoder.feed(bytes, start);
  std::vector<std::string> keys;
  const Clock::time_point later = start + milliseconds(100);
  for (std::string key = decoder.next(later); !key.empty(); key = decoder.next(later)) {
    keys.push_back(key);
  }
  EXPECT_FALSE(decoder.deadline()) << "bytes left over";
  return keys;
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
};

class TerminalKeysDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TerminalKeysDecode, GivesTheKeys) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TerminalKeysDecode,
    ::testing::Values(
        DecodeCase{"characters", "aZ 9.", {"a", "Z", " ", "9", "."}},
        DecodeCase{
            "Enter, Tab, Backspace as DEL and as ^H", "\r\t\x7f\b", {"\r", "\t", "\b", "\b"}},
        DecodeCase{"Ctrl-C and Ctrl-Z are keys", "\x03\x1a", {"\x03", "\x1a"}},
        DecodeCase{
            "cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
        DecodeCase{"application cursor keys", "\x1bOA\x1bOD", {scan(72), scan(75)}},
        DecodeCase{
            "Home and End in their forms",
            "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~",
            {scan(71), scan(71), scan(71), scan(71), scan(79), scan(79), scan(79), scan(79)}},
        DecodeCase{"editing keys",
                   "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                   {scan(82), scan(83), scan(73), scan(81)}},
        DecodeCase{"F1 to F4 as SS3",
                   "\x1bOP\x1bOQ\x1bOR\x1bOS",
                   {scan(59), scan(60), scan(61), scan(62)}},
        DecodeCase{"F1 to F12 as VT220 numbers",
                   "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~"
                   "\x1b[21~\x1b[23~\x1b[24~",
                   {scan(59), scan(60), scan(61), scan(62), scan(63), scan(64), scan(65), scan(66),
                    scan(67), scan(68), scan(133), scan(134)}},
        DecodeCase{"Linux console F1 and F5", "\x1b[[A\x1b[[E", {scan(59), scan(63)}},
        DecodeCase{"modifiers are ignored",
                   "\x1b[1;2A\x1b[3;5~\x1b[1;2P\x1b[15;3~",
                   {scan(72), scan(83), scan(59), scan(63)}},
        DecodeCase{"Shift+Tab", "\x1b[Z", {scan(15)}},
        DecodeCase{"Ctrl+Tab where the terminal tells it apart",
                   "\x1b[9;5u\x1b[27;5;9~\x1b[9;2u\x1b[27;2;9~",
                   {scan(148), scan(148)}},
        DecodeCase{"keypad Enter in application mode", "\x1bOM", {"\r"}},
        DecodeCase{"a lone Esc", "\x1b", {kEsc}}, DecodeCase{"Esc twice", "\x1b\x1b", {kEsc, kEsc}},
        DecodeCase{"Esc, then a key (Alt+x)", "\x1bx", {kEsc, "x"}},
        DecodeCase{"sequences without a key are swallowed",
                   "\x1b[<0;10;5M\x1b[99~\x1b[?1;2c\x1bOx\x1b[[Z\x1b[1 q",
                   {}},
        DecodeCase{"pasted text keeps its characters", "\x1b[200~hi\x1b[201~", {"h", "i"}},
        DecodeCase{"keys between sequences", "ab\x1b[Ac", {"a", "b", scan(72), "c"}},
        DecodeCase{"an Esc that breaks off a sequence", "\x1b[1\x1b[B", {kEsc, "[", "1", scan(80)}},
        DecodeCase{
            "UTF-8 in code page 437", "\xc3\xa9\xe2\x96\x91\xc3\x9f", {"\x82", "\xb0", "\xe1"}},
        DecodeCase{"characters code page 437 lacks, bad bytes, NUL",
                   std::string("\xe2\x82\xac\xff\x80\0x", 7),
                   {"x"}}));

TEST(TerminalKeys, LoneEscWaitsForTheRestOfASequence) {
  TerminalKeyDecoder decoder;
  const Clock::time_point start{};
  decoder.feed("\x1b", start);
  EXPECT_EQ(decoder.next(start + milliseconds(29)), "");
  ASSERT_TRUE(decoder.deadline());
  EXPECT_EQ(*decoder.deadline(), start + TerminalKeyDecoder::kEscapeWait);
  EXPECT_EQ(decoder.next(start + milliseconds(30)), kEsc);
  EXPECT_EQ(decoder.next(start + milliseconds(31)), "");
  EXPECT_FALSE(decoder.deadline());
}

TEST(TerminalKeys, SequenceSplitAcrossReadsIsOneKey) {
  TerminalKeyDecoder decoder;
  const Clock::time_point start{};
  decoder.feed("\x1b", start);
  EXPECT_EQ(decoder.next(start + milliseconds(5)), "");
  decoder.feed("[", start + milliseconds(10));
  EXPECT_EQ(decoder.next(start + milliseconds(12)), "");
  // The wait counts from the last bytes that came.
  decoder.feed("6~", start + milliseconds(35));
  EXPECT_EQ(decoder.next(start + milliseconds(35)), scan(81));
  EXPECT_EQ(decoder.next(start + milliseconds(100)), "");
}

TEST(TerminalKeys, UnfinishedSequenceBecomesEscAndItsBytes) {
  TerminalKeyDecoder decoder;
  const Clock::time_point start{};
  decoder.feed("\x1bO", start);
  EXPECT_EQ(decoder.next(start + milliseconds(10)), "");
  EXPECT_EQ(decoder.next(start + milliseconds(40)), kEsc);
  EXPECT_EQ(decoder.next(start + milliseconds(40)), "O");
}

TEST(TerminalKeys, CharacterSplitAcrossReads) {
  TerminalKeyDecoder decoder;
  const Clock::time_point start{};
  decoder.feed("a\xc3", start);
  EXPECT_EQ(decoder.next(start), "a");
  EXPECT_EQ(decoder.next(start + milliseconds(1)), "");
  decoder.feed("\xa4", start + milliseconds(2));
  EXPECT_EQ(decoder.next(start + milliseconds(2)), "\x84");  // ä
  // A character that never ends is dropped, the key after it kept.
  decoder.feed("\xe2\x96", start + milliseconds(3));
  EXPECT_EQ(decoder.next(start + milliseconds(50)), "");
  decoder.feed("q", start + milliseconds(60));
  EXPECT_EQ(decoder.next(start + milliseconds(60)), "q");
}

TEST(TerminalKeys, FrontEndKeepsItsOwnKeys) {
  struct Case {
    std::string key;
    TerminalAction action;
  } cases[] = {
      {"\x03", TerminalAction::End},
      {"\x1a", TerminalAction::Suspend},
      {"\x06", TerminalAction::FastForward},
      {scan(148), TerminalAction::FastForward},
      {"\t", TerminalAction::None},
      {"f", TerminalAction::None},
      {"e", TerminalAction::None},
      {scan(15), TerminalAction::None},
      {"", TerminalAction::None},
      {std::string("\0\x03", 2), TerminalAction::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalActionOf(c.key), c.action) << ::testing::PrintToString(c.key);
  }
}

}  // namespace
}  // namespace pendula

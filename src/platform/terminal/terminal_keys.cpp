// Decodes the bytes a terminal sends for keys. Cursor, editing and function keys come as
// escape sequences: CSI (ESC [ parameters final), SS3 (ESC O letter) and the Linux
// console's ESC [ [ letter for F1 to F5; modifiers in the parameters are ignored, so
// Shift+Up is Up. Sequences the keyboard has no key for (mouse reports, paste marks)
// are swallowed whole. An Esc byte followed by nothing is only known to be the Esc key
// once no more bytes came for a moment, hence the deadline.
#include "platform/terminal/terminal_keys.h"

#include "platform/shared/pc_keys.h"
#include "platform/shared/typed_characters.h"

namespace pendula {

namespace {

constexpr char kEsc = '\x1b';

// The scan code of the final letter of a CSI or SS3 sequence; 0 for none.
int scanOfFinal(char final) {
  switch (final) {
    case 'A':
      return pc::kUp;
    case 'B':
      return pc::kDown;
    case 'C':
      return pc::kRight;
    case 'D':
      return pc::kLeft;
    case 'H':
      return pc::kHome;
    case 'F':
      return pc::kEnd;
    case 'Z':
      return pc::kShiftTab;
    case 'P':
      return pc::functionKey(1);
    case 'Q':
      return pc::functionKey(2);
    case 'R':
      return pc::functionKey(3);
    case 'S':
      return pc::functionKey(4);
    default:
      return 0;
  }
}

// The scan code of a CSI "number ~" sequence (VT220 style); 0 for none.
int scanOfTildeNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return pc::kHome;
    case 2:
      return pc::kInsert;
    case 3:
      return pc::kDelete;
    case 4:
    case 8:
      return pc::kEnd;
    case 5:
      return pc::kPageUp;
    case 6:
      return pc::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return pc::functionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return pc::functionKey(number - 11);
    case 23:
      return pc::functionKey(11);
    case 24:
      return pc::functionKey(12);
    default:
      return 0;
  }
}

// The key of a CSI sequence with parameters that name a key and its modifiers; only
// Ctrl+Tab is known this way ("9;5u" in the fixed-terminal style, "27;5;9~" in xterm's
// modifyOtherKeys style). 0 for any other.
int scanOfModifiedKey(std::string_view parameters, char final) {
  if ((final == 'u' && parameters == "9;5") || (final == '~' && parameters == "27;5;9")) {
    return kCtrlTabScan;
  }
  return 0;
}

}  // namespace

TerminalAction terminalActionOf(const std::string& key) {
  if (key == "\x03") return TerminalAction::End;
  if (key == "\x1a") return TerminalAction::Suspend;
  if (key == "\x06" || key == pc::scanKey(kCtrlTabScan)) return TerminalAction::FastForward;
  return TerminalAction::None;
}

void TerminalKeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  lastFeed_ = now;
}

std::optional<TerminalKeyDecoder::Clock::time_point> TerminalKeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return lastFeed_ + kEscapeWait;
}

std::string TerminalKeyDecoder::next(Clock::time_point now) {
  while (!pending_.empty()) {
    std::string key;
    std::size_t used = 0;
    const Parse parsed = parse(key, used);
    if (parsed == Parse::Incomplete) {
      if (now - lastFeed_ < kEscapeWait) return "";
      // Nothing more came: an Esc stands for itself, the rest is read on its own; the
      // start of a character that never ended is dropped.
      const bool escape = pending_[0] == kEsc;
      pending_.erase(0, 1);
      if (escape) return std::string(1, kEsc);
      continue;
    }
    pending_.erase(0, used);
    if (parsed == Parse::Key) return key;
  }
  return "";
}

TerminalKeyDecoder::Parse TerminalKeyDecoder::parse(std::string& key, std::size_t& used) const {
  const auto byte = static_cast<unsigned char>(pending_[0]);
  used = 1;
  if (byte == static_cast<unsigned char>(kEsc)) return parseEscape(key, used);
  if (byte == 0x7F) {  // the Backspace key of most terminals
    key = "\b";
    return Parse::Key;
  }
  if (byte == 0) return Parse::Skip;  // Ctrl+Space: no key of its own
  if (byte < 0x80) {
    key = std::string(1, static_cast<char>(byte));
    return Parse::Key;
  }
  char32_t c = 0;
  switch (decodeUtf8(pending_, 0, c, used)) {
    case Utf8Step::Incomplete:
      return Parse::Incomplete;
    case Utf8Step::Invalid:
      return Parse::Skip;
    case Utf8Step::Character:
      break;
  }
  const int code = cp437OfTypedCharacter(c);
  if (code < 0) return Parse::Skip;
  key = std::string(1, static_cast<char>(code));
  return Parse::Key;
}

TerminalKeyDecoder::Parse TerminalKeyDecoder::parseEscape(std::string& key,
                                                          std::size_t& used) const {
  const std::size_t size = pending_.size();
  const auto lone = [&] {
    key = std::string(1, kEsc);
    used = 1;
    return Parse::Key;
  };
  const auto scanned = [&](int scan, std::size_t length) {
    used = length;
    if (scan == 0) return Parse::Skip;
    key = pc::scanKey(scan);
    return Parse::Key;
  };
  if (size < 2) return Parse::Incomplete;
  const char introducer = pending_[1];
  if (introducer == 'O') {  // SS3: ESC O letter
    if (size < 3) return Parse::Incomplete;
    if (pending_[2] == 'M') {  // Enter on the keypad in application mode
      key = "\r";
      used = 3;
      return Parse::Key;
    }
    return scanned(scanOfFinal(pending_[2]), 3);
  }
  if (introducer != '[') return lone();  // Esc, then the next byte as its own key
  if (size < 3) return Parse::Incomplete;
  if (pending_[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A..E
    if (size < 4) return Parse::Incomplete;
    const char letter = pending_[3];
    return scanned(letter >= 'A' && letter <= 'E' ? pc::functionKey(letter - 'A' + 1) : 0, 4);
  }
  // CSI: parameter bytes, intermediate bytes, one final byte.
  std::size_t i = 2;
  while (i < size && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
  const std::size_t parametersEnd = i;
  while (i < size && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
  if (i >= size) return Parse::Incomplete;
  const char final = pending_[i];
  if (final < 0x40 || final > 0x7E) return lone();  // not a sequence after all
  const std::size_t length = i + 1;
  const std::string_view parameters(pending_.data() + 2, parametersEnd - 2);
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
    return scanned(0, length);  // private sequences: mouse reports and the like
  }
  if (parametersEnd != i) return scanned(0, length);  // intermediates: no key
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > 1000) break;
  }
  if (const int scan = scanOfModifiedKey(parameters, final)) return scanned(scan, length);
  if (final == '~') return scanned(scanOfTildeNumber(number), length);
  return scanned(scanOfFinal(final), length);
}

}  // namespace pendula

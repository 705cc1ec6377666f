// UTF-8 decoding and the reverse of the code-page-437 table for typed characters.
#include "platform/shared/typed_characters.h"

#include <array>
#include <cstdint>

#include "services/screen/font.h"

namespace pendula {

// Turns host text into code-page-437 bytes in two independent steps: decodeUtf8 takes one
// character from a byte sequence, and cp437OfTypedCharacter finds its code. The lookup searches a
// table of the upper 128 codes, built from cp437ToUnicode on first use and kept. The decoder holds
// no state, so its caller advances the position.
int cp437OfTypedCharacter(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<int>(c);
  static const std::array<char32_t, 128> upperHalf = [] {
    std::array<char32_t, 128> table{};
    for (int code = 128; code < 256; ++code) {
      table[code - 128] = cp437ToUnicode(static_cast<std::uint8_t>(code));
    }
    return table;
  }();
  for (int code = 128; code < 256; ++code) {
    if (upperHalf[code - 128] == c) return code;
  }
  return -1;
}

// position must be below bytes.size(). c is set only for Character; otherwise length stays 1.
Utf8Step decodeUtf8(std::string_view bytes, std::size_t position, char32_t& c,
                    std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[position]);
  length = 1;
  if (lead < 0x80) {
    c = lead;
    return Utf8Step::Character;
  }
  std::size_t expected = 0;
  char32_t value = 0;
  // C0 and C1 could only begin overlong forms of ASCII.
  if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
    expected = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    expected = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
    expected = 4;
    value = lead & 0x07;
  } else {
    return Utf8Step::Invalid;
  }
  for (std::size_t k = 1; k < expected; ++k) {
    if (position + k >= bytes.size()) return Utf8Step::Incomplete;
    const auto next = static_cast<unsigned char>(bytes[position + k]);
    if ((next & 0xC0) != 0x80) return Utf8Step::Invalid;
    // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9.
    value = (value << 6) | (next & 0x3F);
  }
  length = expected;
  c = value;
  return Utf8Step::Character;
}

}  // namespace pendula

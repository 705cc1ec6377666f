// Typed characters from the host (UTF-8) as the emulated keyboard's code-page-437 bytes,
// shared by the window's text input and the terminal's byte stream.
#pragma once

#include <cstddef>
#include <string_view>

namespace pendula {

// The code-page-437 byte of a typed character: the printable ASCII characters stand for
// themselves, characters above 127 that code page 437 has map to their code; -1 for
// control characters and characters it lacks.
int cp437OfTypedCharacter(char32_t c);

enum class Utf8Step { Character, Incomplete, Invalid };

// Decodes the UTF-8 character at `position` of `bytes`. Character: `c` holds it and
// `length` its bytes. Incomplete: the bytes end inside the character. Invalid: the byte
// at `position` starts no character (`length` 1, to skip it).
Utf8Step decodeUtf8(std::string_view bytes, std::size_t position, char32_t& c, std::size_t& length);

}  // namespace pendula

// Code-page-437 glyphs for the emulated screen, from Debian's console fonts.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pendula {

// One 8-pixel-wide font of a given cell height: 256 glyphs in code-page-437 order,
// each `height` rows of 8 bits (most significant bit leftmost).
struct Glyphs {
  int height = 0;
  std::vector<std::uint8_t> rows;  // 256 * height
  const std::uint8_t* glyph(std::uint8_t code) const { return &rows[code * height]; }
};

// The fonts the screen modes need: 8, 14 and 16 pixels tall.
struct FontSet {
  Glyphs font8;
  Glyphs font14;
  Glyphs font16;
  const Glyphs& forHeight(int height) const;
};

// A font file that is missing or unreadable; the message names the package to install.
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Loads Uni2-VGA8, Uni2-VGA14 and Uni2-VGA16 (gzipped PSF) from `directory`, mapped to
// code page 437 through their Unicode tables. The 8-pixel characters above 127 that
// Debian's 8-pixel fonts lack or draw wrongly (the Greek letters) are fitted from the
// 14-pixel glyphs. Throws FontError.
FontSet loadConsoleFonts(const std::string& directory = "/usr/share/consolefonts");

// The Unicode code point of a code-page-437 character (0x2591 for 176).
char32_t cp437ToUnicode(std::uint8_t code);

// Appends `code` as UTF-8 (through code page 437) to `out`.
void appendCp437AsUtf8(std::uint8_t code, std::string& out);

}  // namespace pendula

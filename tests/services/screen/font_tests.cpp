// Tests of the console fonts: code-page-437 glyphs from Debian's PSF files, the
// fallback for symbols a font lacks, PSF2 files, and the message of a missing font.
#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "services/screen/font.h"
#include "test_support.h"

namespace pendula {
namespace {

const char* const kFontDirectory = "/usr/share/consolefonts";

bool isBlank(const Glyphs& glyphs, std::uint8_t code) {
  for (int row = 0; row < glyphs.height; ++row) {
    if (glyphs.glyph(code)[row] != 0) return false;
  }
  return true;
}

std::vector<std::uint8_t> glyphRows(const Glyphs& glyphs, std::uint8_t code) {
  return {glyphs.glyph(code), glyphs.glyph(code) + glyphs.height};
}

// The message of the FontError that loading `directory` throws ("" if none).
std::string loadError(const std::string& directory) {
  try {
    loadConsoleFonts(directory);
  } catch (const FontError& error) {
    return error.what();
  }
  return "";
}

void copyFont(const std::string& name, const std::filesystem::path& directory) {
  std::filesystem::copy_file(std::filesystem::path(kFontDirectory) / name, directory / name);
}

void writeGzip(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, data.data(), unsigned(data.size())), int(data.size()));
  gzclose(file);
}

TEST(ConsoleFonts, EveryHeightHasItsLetters) {
  const FontSet& fonts = testing::testFonts();
  for (const Glyphs* glyphs : {&fonts.font8, &fonts.font14, &fonts.font16}) {
    SCOPED_TRACE(glyphs->height);
    EXPECT_EQ(glyphs->rows.size(), 256u * glyphs->height);
    EXPECT_FALSE(isBlank(*glyphs, 'A'));
    EXPECT_NE(glyphRows(*glyphs, 'A'), glyphRows(*glyphs, 'B'));
    EXPECT_TRUE(isBlank(*glyphs, ' '));
    EXPECT_EQ(&fonts.forHeight(glyphs->height), glyphs);
  }
}

TEST(ConsoleFonts, BlockAndShadeCharactersHaveTheirPatterns) {
  const FontSet& fonts = testing::testFonts();
  for (const Glyphs* glyphs : {&fonts.font8, &fonts.font14, &fonts.font16}) {
    SCOPED_TRACE(glyphs->height);
    for (int row = 0; row < glyphs->height; ++row) {
      EXPECT_EQ(glyphs->glyph(0xDB)[row], 0xFF) << "full block row " << row;
      // Light shade: a sparse dot pattern on every row.
      const int dots = __builtin_popcount(glyphs->glyph(176)[row]);
      EXPECT_GE(dots, 1) << "row " << row;
      EXPECT_LE(dots, 4) << "row " << row;
    }
    EXPECT_NE(glyphRows(*glyphs, 176), glyphRows(*glyphs, 177));
    EXPECT_NE(glyphRows(*glyphs, 177), glyphRows(*glyphs, 178));
  }
}

// A glyph's strokes: its rows with ink from top to bottom, a row that repeats the one
// above counted once.
std::vector<std::uint8_t> strokesOf(const Glyphs& font, std::uint8_t code) {
  std::vector<std::uint8_t> strokes;
  for (int row = 0; row < font.height; ++row) {
    const std::uint8_t bits = font.glyph(code)[row];
    if (bits != 0 && (strokes.empty() || strokes.back() != bits)) strokes.push_back(bits);
  }
  return strokes;
}

bool isSubsequence(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& whole) {
  std::size_t at = 0;
  for (std::uint8_t bits : whole) {
    if (at < part.size() && part[at] == bits) ++at;
  }
  return at == part.size();
}

double inkShare(const Glyphs& font, std::uint8_t code) {
  int ink = 0;
  for (int row = 0; row < font.height; ++row) ink += std::popcount(font.glyph(code)[row]);
  return double(ink) / (8 * font.height);
}

TEST(ConsoleFonts, UpperHalfShowsTheSameCharactersAtEveryHeight) {
  // A character's 8-pixel glyph draws strokes of its 14-pixel glyph, in their order
  // (the taller one may have more); a shade or block covers as much of the cell as
  // its 16-pixel glyph. Pi and the Greek letters once showed other characters' glyphs,
  // the triple bar, infinity and intersection nothing.
  enum class Compared { Strokes, InkShare };
  const struct {
    std::uint8_t code;
    Compared compared;
  } cases[] = {{227, Compared::Strokes},  {240, Compared::Strokes},  {176, Compared::InkShare},
               {177, Compared::InkShare}, {178, Compared::InkShare}, {196, Compared::Strokes},
               {219, Compared::InkShare}, {224, Compared::Strokes},  {226, Compared::Strokes},
               {228, Compared::Strokes},  {229, Compared::Strokes},  {235, Compared::Strokes},
               {236, Compared::Strokes},  {239, Compared::Strokes},  {130, Compared::Strokes}};
  const FontSet& fonts = testing::testFonts();
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.code));
    if (c.compared == Compared::InkShare) {
      EXPECT_NEAR(inkShare(fonts.font8, c.code), inkShare(fonts.font16, c.code), 1.0 / 16);
      continue;
    }
    const std::vector<std::uint8_t> strokes = strokesOf(fonts.font8, c.code);
    EXPECT_FALSE(strokes.empty());
    EXPECT_TRUE(isSubsequence(strokes, strokesOf(fonts.font14, c.code)))
        << ::testing::PrintToString(strokes) << " against "
        << ::testing::PrintToString(strokesOf(fonts.font14, c.code));
  }
}

TEST(ConsoleFonts, SymbolsMissingFromTheMainFontComeFromAnotherOne) {
  // Uni2-VGA16 has no smiling face, dark shade or house; other 16-pixel fonts do.
  const Glyphs& font16 = testing::testFonts().font16;
  for (std::uint8_t code : {1, 127, 178}) EXPECT_FALSE(isBlank(font16, code)) << int(code);

  // With nothing to borrow from, such a symbol stays blank and the rest loads.
  testing::TempDir directory;
  for (const char* name : {"Uni2-VGA8.psf.gz", "Uni2-VGA14.psf.gz", "Uni2-VGA16.psf.gz"}) {
    copyFont(name, directory.path());
  }
  const FontSet alone = loadConsoleFonts(directory.path().string());
  EXPECT_TRUE(isBlank(alone.font16, 1));
  EXPECT_EQ(glyphRows(alone.font16, 'A'), glyphRows(font16, 'A'));
}

TEST(ConsoleFonts, Psf2FilesAreMappedThroughTheirUtf8Table) {
  testing::TempDir directory;
  copyFont("Uni2-VGA14.psf.gz", directory.path());
  copyFont("Uni2-VGA16.psf.gz", directory.path());
  // Two glyphs of 8 x 8: glyph 0 is a bar for U+2591 (light shade), glyph 1 a
  // frame for 'A' and, after a combining sequence, nothing else.
  std::vector<std::uint8_t> psf{0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
                                2,    0,    0,    0,    8, 0, 0, 0, 8,  0, 0, 0, 8, 0, 0, 0};
  const std::vector<std::uint8_t> bar{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  const std::vector<std::uint8_t> frame{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  psf.insert(psf.end(), bar.begin(), bar.end());
  psf.insert(psf.end(), frame.begin(), frame.end());
  for (int byte : {0xE2, 0x96, 0x91, 0xFF, int('A'), 0xFE, int('B'), 0xCC, 0x81, 0xFF}) {
    psf.push_back(std::uint8_t(byte));
  }
  writeGzip(directory / "Uni2-VGA8.psf.gz", psf);
  const FontSet fonts = loadConsoleFonts(directory.path().string());
  EXPECT_EQ(glyphRows(fonts.font8, 176), bar);
  EXPECT_EQ(glyphRows(fonts.font8, 'A'), frame);
  EXPECT_TRUE(isBlank(fonts.font8, 'B'));  // only part of a sequence
}

TEST(ConsoleFonts, MissingOrBrokenFontsNameThePackage) {
  EXPECT_NE(loadError("/nonexistent/consolefonts").find("console-setup-linux"), std::string::npos);

  testing::TempDir empty;
  const std::string missing = loadError(empty.path().string());
  EXPECT_NE(missing.find("Uni2-VGA8.psf.gz"), std::string::npos) << missing;
  EXPECT_NE(missing.find("console-setup-linux"), std::string::npos) << missing;

  testing::TempDir broken;
  copyFont("Uni2-VGA8.psf.gz", broken.path());
  copyFont("Uni2-VGA16.psf.gz", broken.path());
  testing::writeFile(broken / "Uni2-VGA14.psf.gz", "not a font at all");
  const std::string unreadable = loadError(broken.path().string());
  EXPECT_NE(unreadable.find("Uni2-VGA14.psf.gz"), std::string::npos) << unreadable;
  EXPECT_NE(unreadable.find("console-setup-linux"), std::string::npos) << unreadable;

  // A font cut short after its header.
  testing::TempDir cut;
  copyFont("Uni2-VGA8.psf.gz", cut.path());
  copyFont("Uni2-VGA14.psf.gz", cut.path());
  writeGzip(cut / "Uni2-VGA16.psf.gz", {0x36, 0x04, 0x02, 0x10, 0x00, 0x00});
  EXPECT_NE(loadError(cut.path().string()).find("Uni2-VGA16.psf.gz"), std::string::npos);
}

TEST(CodePage437, TranslatesToUnicodeAndUtf8) {
  struct Case {
    std::uint8_t code;
    char32_t unicode;
    const char* utf8;
  };
  const Case cases[] = {{'A', U'A', "A"},        {176, 0x2591, "\u2591"}, {1, 0x263A, "\u263A"},
                        {127, 0x2302, "\u2302"}, {130, 0xE9, "\u00E9"},   {0xC4, 0x2500, "\u2500"},
                        {0xE3, 0x3C0, "\u03C0"}, {0xFE, 0x25A0, "\u25A0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.code), c.unicode) << int(c.code);
    std::string out = "<";
    appendCp437AsUtf8(c.code, out);
    EXPECT_EQ(out, std::string("<") + c.utf8) << int(c.code);
  }
}

}  // namespace
}  // namespace pendula

// Loads Debian's gzipped PSF console fonts and arranges their glyphs in
// code-page-437 order through each font's Unicode table.
#include "services/screen/font.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

namespace pendula {
namespace {

// Code page 437 as Unicode: 0 ... 31 and 127 are the PC's graphic symbols. Code 0
// shows as a blank cell, so it maps to the blank.
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

constexpr const char* kPackageHint =
    " (the console fonts come with the Debian package console-setup-linux:"
    " apt-get install console-setup-linux)";

// One font file: its glyph bitmaps and which glyph shows which code point.
struct PsfFont {
  int height = 0;
  int width = 0;
  int bytesPerGlyph = 0;
  std::vector<std::uint8_t> bitmaps;
  std::map<char32_t, int> glyphOf;  // code point -> glyph index

  const std::uint8_t* find(char32_t codePoint) const {
    const auto it = glyphOf.find(codePoint);
    return it == glyphOf.end() ? nullptr : &bitmaps[it->second * bytesPerGlyph];
  }
};

// The whole decompressed file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readGzipFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[16384];
  for (;;) {
    const int count = gzread(file, buffer, sizeof buffer);
    if (count < 0) {
      gzclose(file);
      return std::nullopt;
    }
    if (count == 0) break;
    data.insert(data.end(), buffer, buffer + count);
    if (data.size() > (1u << 24)) {  // no console font is anywhere near this large
      gzclose(file);
      return std::nullopt;
    }
  }
  gzclose(file);
  return data;
}

// Decodes one UTF-8 character of a PSF2 Unicode table; false at a malformed byte.
bool decodeUtf8(const std::vector<std::uint8_t>& data, std::size_t& at, char32_t& codePoint) {
  const std::uint8_t lead = data[at];
  int extra = 0;
  if (lead < 0x80) {
    codePoint = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    codePoint = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    codePoint = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    codePoint = lead & 0x07;
    extra = 3;
  } else {
    return false;
  }
  ++at;
  for (int i = 0; i < extra; ++i, ++at) {
    if (at >= data.size() || (data[at] & 0xC0) != 0x80) return false;
    codePoint = (codePoint << 6) | (data[at] & 0x3F);
  }
  return true;
}

// Parses a PSF1 or PSF2 file; nothing when it is not one or is cut short.
std::optional<PsfFont> parsePsf(const std::vector<std::uint8_t>& data) {
  PsfFont font;
  std::size_t glyphCount = 0;
  std::size_t tableStart = 0;
  bool hasTable = false;
  bool psf2 = false;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    const std::uint8_t mode = data[2];
    font.height = data[3];
    font.width = 8;
    font.bytesPerGlyph = font.height;
    glyphCount = (mode & 0x01) ? 512 : 256;
    hasTable = (mode & 0x06) != 0;
    tableStart = 4 + glyphCount * font.bytesPerGlyph;
  } else if (data.size() >= 32 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
             data[3] == 0x86) {
    auto word = [&data](std::size_t at) {
      return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
             std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
    };
    psf2 = true;
    const std::uint32_t headerSize = word(8);
    hasTable = (word(12) & 0x01) != 0;
    glyphCount = word(16);
    font.bytesPerGlyph = static_cast<int>(word(20));
    font.height = static_cast<int>(word(24));
    font.width = static_cast<int>(word(28));
    if (glyphCount > 65536 || font.height <= 0 || font.height > 64 || font.width <= 0 ||
        font.bytesPerGlyph != font.height * ((font.width + 7) / 8)) {
      return std::nullopt;
    }
    tableStart = headerSize + glyphCount * font.bytesPerGlyph;
    if (headerSize < 32) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (font.height <= 0 || tableStart > data.size()) return std::nullopt;
  const std::size_t bitmapStart = tableStart - glyphCount * font.bytesPerGlyph;
  font.bitmaps.assign(data.begin() + bitmapStart, data.begin() + tableStart);

  if (!hasTable) {
    // Without a table the glyphs stand in code-page-437 order.
    for (int code = 0; code < 256 && code < int(glyphCount); ++code) {
      font.glyphOf.emplace(kCp437[code], code);
    }
    return font;
  }
  std::size_t at = tableStart;
  for (std::size_t glyph = 0; glyph < glyphCount && at < data.size(); ++glyph) {
    bool inSequence = false;  // combining sequences name no single character
    if (psf2) {
      while (at < data.size() && data[at] != 0xFF) {
        if (data[at] == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        char32_t codePoint = 0;
        if (!decodeUtf8(data, at, codePoint)) return std::nullopt;
        if (!inSequence) font.glyphOf.emplace(codePoint, int(glyph));
      }
      ++at;
    } else {
      while (at + 1 < data.size()) {
        const std::uint16_t value = std::uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (value == 0xFFFF) break;
        if (value == 0xFFFE) {
          inSequence = true;
          continue;
        }
        if (!inSequence) font.glyphOf.emplace(value, int(glyph));
      }
    }
  }
  return font;
}

std::optional<PsfFont> loadPsf(const std::string& path) {
  const auto data = readGzipFile(path);
  if (!data) return std::nullopt;
  return parsePsf(*data);
}

// Copies one font glyph (`width` may exceed 8: the left 8 columns are kept).
void copyGlyph(const PsfFont& font, const std::uint8_t* source, std::uint8_t* target) {
  const int bytesPerRow = (font.width + 7) / 8;
  for (int row = 0; row < font.height; ++row) target[row] = source[row * bytesPerRow];
}

// Other fonts of the same height that may hold what the main font lacks: the VGA
// fonts of other code sets first (they share the main font's look), then the
// TerminusBoldVGA ones, then any other font file named for that height.
std::vector<std::string> fallbackCandidates(const std::string& directory, int height,
                                            const std::string& mainName) {
  const std::string heightSuffix = std::to_string(height) + ".psf.gz";
  auto rank = [&heightSuffix](const std::string& name) {
    if (name.ends_with("-VGA" + heightSuffix)) return 0;
    if (name.ends_with("VGA" + heightSuffix)) return 1;
    return 2;
  };
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    // "Terminus28x14" is 28 pixels tall: the height must follow a letter.
    if (name == mainName || !name.ends_with(heightSuffix) || name.size() <= heightSuffix.size()) {
      continue;
    }
    const char before = name[name.size() - heightSuffix.size() - 1];
    if (std::isalpha(static_cast<unsigned char>(before)) && before != 'x') names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [&rank](const std::string& a, const std::string& b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
  });
  return names;
}

// Debian's 8-pixel VGA fonts give the Greek letters of code page 437 the glyphs of
// other characters (pi shows the triple bar, sigma less-or-equal).
bool eightPixelFontsDrawWrongly(char32_t codePoint) {
  return codePoint >= 0x0370 && codePoint <= 0x03FF;
}

// An 8-pixel glyph made from a 14-pixel one: the rows from its first to its last with
// ink, less (while more than 8) the inner row most like the one above it, so that no
// thin stroke is lost; placed at the height its bottom has in the 14-pixel cell.
void copyFittedGlyph(const Glyphs& from14, int code, std::uint8_t* target) {
  const std::uint8_t* source = from14.glyph(std::uint8_t(code));
  int top = 0, bottom = from14.height - 1;
  while (top <= bottom && source[top] == 0) ++top;
  while (bottom >= top && source[bottom] == 0) --bottom;
  std::fill(target, target + 8, 0);
  if (top > bottom) return;
  std::vector<std::uint8_t> body(source + top, source + bottom + 1);
  while (body.size() > 8) {
    std::size_t likest = 1;
    for (std::size_t row = 2; row + 1 < body.size(); ++row) {
      if (std::popcount(std::uint8_t(body[row] ^ body[row - 1])) <
          std::popcount(std::uint8_t(body[likest] ^ body[likest - 1]))) {
        likest = row;
      }
    }
    body.erase(body.begin() + long(likest));
  }
  const int rows = int(body.size());
  const int scaledBottom = (16 * (bottom + 1) + from14.height) / (2 * from14.height) - 1;
  const int last = std::min(7, std::max(rows - 1, scaledBottom));
  std::copy(body.begin(), body.end(), target + last - rows + 1);
}

// The glyphs of one height; `unfound` receives the codes that no font of that height has.
Glyphs loadGlyphs(const std::string& directory, int height, std::vector<int>& unfound) {
  const std::string name = "Uni2-VGA" + std::to_string(height) + ".psf.gz";
  const std::string path = (std::filesystem::path(directory) / name).string();
  const auto font = loadPsf(path);
  if (!font) {
    throw FontError("Pendula: cannot read the console font " + path + kPackageHint);
  }
  if (font->height != height) {
    throw FontError("Pendula: the console font " + path + " is not " + std::to_string(height) +
                    " pixels tall" + kPackageHint);
  }
  Glyphs glyphs;
  glyphs.height = height;
  glyphs.rows.assign(256 * std::size_t(height), 0);
  // A glyph counts as found when the font maps the character to a glyph with ink;
  // only the blanks (0, 32 and 255) are meant to be empty.
  auto take = [&glyphs, height](const PsfFont& from, int code) {
    const std::uint8_t* source = from.find(kCp437[code]);
    if (source == nullptr) return false;
    std::uint8_t* target = &glyphs.rows[code * height];
    copyGlyph(from, source, target);
    const bool blankCode = kCp437[code] == ' ' || kCp437[code] == 0xA0;
    return blankCode || std::any_of(target, target + height, [](std::uint8_t row) { return row; });
  };
  std::vector<int> missing;
  for (int code = 0; code < 256; ++code) {
    if (!take(*font, code)) missing.push_back(code);
  }
  // A few symbols are not in every font: borrow them from a font of the same
  // height, or leave them blank when none has them.
  if (!missing.empty()) {
    for (const auto& candidate : fallbackCandidates(directory, height, name)) {
      const auto other = loadPsf((std::filesystem::path(directory) / candidate).string());
      if (!other || other->height != height || other->width != 8) continue;
      std::erase_if(missing, [&](int code) { return take(*other, code); });
      if (missing.empty()) break;
    }
  }
  unfound = std::move(missing);
  return glyphs;
}

}  // namespace

const Glyphs& FontSet::forHeight(int height) const {
  if (height <= 8) return font8;
  if (height <= 14) return font14;
  return font16;
}

FontSet loadConsoleFonts(const std::string& directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw FontError("Pendula: the console font directory " + directory + " is missing" +
                    kPackageHint);
  }
  FontSet fonts;
  std::vector<int> unfound8, unfound14, unfound16;
  fonts.font8 = loadGlyphs(directory, 8, unfound8);
  fonts.font14 = loadGlyphs(directory, 14, unfound14);
  fonts.font16 = loadGlyphs(directory, 16, unfound16);
  // The 8-pixel characters of the upper half that no 8-pixel font has (the infinity,
  // the triple bar, the intersection) or draws rightly come from the 14-pixel font.
  for (int code = 128; code < 256; ++code) {
    const bool unfound = std::find(unfound8.begin(), unfound8.end(), code) != unfound8.end();
    if (unfound || eightPixelFontsDrawWrongly(kCp437[code])) {
      copyFittedGlyph(fonts.font14, code, &fonts.font8.rows[code * 8]);
    }
  }
  return fonts;
}

char32_t cp437ToUnicode(std::uint8_t code) { return kCp437[code]; }

void appendCp437AsUtf8(std::uint8_t code, std::string& out) {
  const char32_t c = kCp437[code];
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace pendula

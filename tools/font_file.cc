/*
 * Builds the four glyph tables of the font file from console fonts. BuildFontFile calls
 * BuildGlyphTable once per source face, which looks up each code through FindFor, first in the
 * face and then in the fallback if there is one. One base face gives both 8x8 tables, through
 * Embolden and Lighten; the regular 8x14 table is copied unchanged and the bold one is widened.
 * The calls share one list of missing codes, so each report line must be added before the next
 * table is built.
 */
#include "font_file.h"

#include <cstdio>

#include "cp437.h"

namespace kova::tools {

namespace {

// Tries the look-alikes before giving up on a font, so a look-alike in the main face wins over the
// exact character in the fallback.
const std::vector<uint8_t>* FindFor(const PsfFont& font, uint8_t code) {
  if (const auto* g = font.Find(Cp437ToUnicode(code))) return g;
  for (char32_t alt : Cp437Alternatives(code)) {
    if (const auto* g = font.Find(alt)) return g;
  }
  return nullptr;
}

bool IsBoxOrBlock(int code) {
  return code >= 0xB0 && code <= 0xDF;
}

// Glyphs drawn here for the 8x8 table where the console font has none: infinity, intersection and
// identical-to.
const std::vector<uint8_t>* Drawn8x8(int code) {
  static const std::vector<uint8_t> kInfinity{0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00};
  static const std::vector<uint8_t> kIntersection{0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00};
  static const std::vector<uint8_t> kIdentical{0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00};
  switch (code) {
    case 0xEC:
      return &kInfinity;
    case 0xEF:
      return &kIntersection;
    case 0xF0:
      return &kIdentical;
    default:
      return nullptr;
  }
}

std::string Missing(const std::vector<int>& codes) {
  std::string s = std::to_string(codes.size()) + " codes missing";
  for (int code : codes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %02Xh", code);
    s += hex;
  }
  return s;
}

}  // namespace

// A run grows by one pixel to the right: 18h becomes 18h | 0Ch = 1Ch. At the right edge of the
// cell the extra pixel is lost.
uint8_t Embolden(uint8_t row) {
  return static_cast<uint8_t>(row | row >> 1);
}

// Takes off the rightmost pixel of every run of two or more, so two-pixel strokes become one pixel and
// single pixels stay.
uint8_t Lighten(uint8_t row) {
  const uint8_t right_end = static_cast<uint8_t>(row & ~(row << 1));  // no pixel to the right
  const uint8_t has_left = static_cast<uint8_t>(row >> 1);            // a pixel to the left
  // Only a pixel that ends a run and has a left neighbour goes: 6Eh, runs of two and three,
  // becomes 4Ch, runs of one and two, while 10h stays 10h.
  return static_cast<uint8_t>(row & ~(right_end & has_left));
}

std::vector<uint8_t> BuildGlyphTable(const PsfFont& face, const PsfFont* fallback, int height,
                                     std::vector<int>& missing) {
  std::vector<uint8_t> table(static_cast<size_t>(256 * height), 0);
  missing.clear();
  // Starts at 1, so the glyph of code 0 stays blank and is not reported.
  for (int code = 1; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    const std::vector<uint8_t>* g = FindFor(face, c);
    if (g == nullptr && fallback != nullptr) g = FindFor(*fallback, c);
    if (g == nullptr && height == 8) g = Drawn8x8(code);
    // A glyph of another height counts as missing, since copying a taller one would run into the
    // rows of the next code.
    if (g == nullptr || static_cast<int>(g->size()) != height) {
      if (code != 0x20 && code != 0xFF) missing.push_back(code);
      continue;
    }
    std::copy(g->begin(), g->end(), table.begin() + code * height);
  }
  return table;
}

std::vector<uint8_t> BuildFontFile(const FontSources& s, std::string& report) {
  // The last table ends at 7680 + 256 * 14 = 11264, exactly the size of the file.
  std::vector<uint8_t> file(kFontFileBytes, 0);
  std::vector<int> missing;
  const std::vector<uint8_t> base8 = BuildGlyphTable(s.vga8, nullptr, 8, missing);
  report += "8x8 base face: " + Missing(missing) + "\n";
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 8; ++row) {
      const uint8_t v = base8[static_cast<size_t>(code * 8 + row)];
      const bool keep = IsBoxOrBlock(code);
      file[kFontTables[0].offset + static_cast<size_t>(code * 8 + row)] = keep ? v : Embolden(v);
      file[kFontTables[1].offset + static_cast<size_t>(code * 8 + row)] = keep ? v : Lighten(v);
    }
  }
  const std::vector<uint8_t> regular = BuildGlyphTable(s.regular14, &s.vga14, 14, missing);
  report += "8x14 regular face: " + Missing(missing) + "\n";
  std::copy(regular.begin(), regular.end(),
            file.begin() + static_cast<std::ptrdiff_t>(kFontTables[2].offset));
  const std::vector<uint8_t> bold = BuildGlyphTable(s.bold14, &s.vga14, 14, missing);
  report += "8x14 bold face: " + Missing(missing) + "\n";
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 14; ++row) {
      const uint8_t v = bold[static_cast<size_t>(code * 14 + row)];
      file[kFontTables[3].offset + static_cast<size_t>(code * 14 + row)] =
          IsBoxOrBlock(code) ? v : Embolden(v);
    }
  }
  return file;
}

}  // namespace kova::tools

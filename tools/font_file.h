// The kernel's font file "KVSYS.FNT": 11264 bytes, no header, four glyph tables of 256 code page 437
// characters, one byte per pixel row, top row first, most significant bit = leftmost pixel.
//
//   OFFSET  SIZE  CELL  FONT NUMBER  FACE WRITTEN HERE
//        0  2048  8x8   5            bold: the 8x8 VGA face with every row widened one pixel right
//     2048  2048  8x8   6            light: the same face with the right pixel of each run taken off
//     4096  3584  8x14  2            Terminus 14, regular
//     7680  3584  8x14  3            bold: the X fixed 14 face with every row widened one pixel right
//
// Box-drawing and block characters (B0h-DFh) are kept as drawn in every face so that frames join.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "psf_font.h"

namespace kova::tools {

inline constexpr size_t kFontFileBytes = 11264;

struct FontTableSpec {
  size_t offset;
  int height;
};
inline constexpr std::array<FontTableSpec, 4> kFontTables{{{0, 8}, {2048, 8}, {4096, 14}, {7680, 14}}};

// The console fonts the file is made from (all 8 pixels wide).
struct FontSources {
  PsfFont vga8;       // 8x8 face, the base of the two 8x8 tables
  PsfFont regular14;  // 8x14, table at 4096
  PsfFont bold14;     // 8x14, table at 7680
  PsfFont vga14;      // 8x14, for characters the two faces above lack
};

// The 256 glyphs of one table, code page 437 order, each `height` rows. `missing` lists the codes (other
// than 0, 20h and FFh) that no source font had; they are left blank.
std::vector<uint8_t> BuildGlyphTable(const PsfFont& face, const PsfFont* fallback, int height,
                                     std::vector<int>& missing);

uint8_t Embolden(uint8_t row);
uint8_t Lighten(uint8_t row);

// The whole file; `report` collects one line per table.
std::vector<uint8_t> BuildFontFile(const FontSources& sources, std::string& report);

}  // namespace kova::tools

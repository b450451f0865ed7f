// Bitmap text in the current graphics font: the glyph table that vector 43h points at, character height
// (0040:0085) rows of one byte per glyph, bit 7 leftmost, 8 pixels wide.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// Text with its first cell's top-left pixel at (x, y), any x. The low bytes of fore and back are the
// colours; FFh in one of them leaves that part undrawn (so -1 and -1 draw nothing). Cells advance by 8
// pixels; the row stride is the BIOS column count (0040:004A).
void VgaDrawText(const std::string& text, const int16_t& x, const int16_t& y, const int16_t& fore,
                 const int16_t& back);

// Opaque text at pixel row `row` and byte column `column` (1-based; x = (column - 1) * 8). Low byte of
// colours = foreground, high byte = background. Text that reaches the end of the scan line goes on at
// column 1 of the character line below (character height scan lines lower).
void VgaTextCell(int16_t row, int16_t column, const std::string& text, int16_t colours);

// As VgaTextCell, but only the glyph pixels are written (in the foreground); the background byte is
// ignored.
void VgaTextCellTransparent(int16_t row, int16_t column, const std::string& text, int16_t colours);

}  // namespace kova

// Copies of screen blocks through the VGA latches (write mode 1): each byte read and written moves all four
// planes. The partner area of a save must lie in video memory, for example at segment AA00h (offset 40960
// of segment A000h, the memory beyond the visible page).
#pragma once

#include <cstdint>

namespace kova {

// direction 0: copies the rectangle of width_bytes bytes x height rows at byte column `column` (0-based)
// and pixel row `row` to offset 0 of `segment`, rows packed one after the other; any other direction:
// copies it back from there to the screen.
void VgaSaveRestoreRect(int16_t column, int16_t row, int16_t width_bytes, int16_t height, uint16_t segment,
                        int16_t direction);

// Moves the contents of the rectangle by dx bytes (positive: right) and dy rows (positive: down) inside
// itself: (width_bytes - |dx|) bytes of (height - |dy|) rows are copied, in an order that is safe for the
// overlap. What moves out of the rectangle is lost; the uncovered strip keeps its old pixels.
void VgaMoveRect(int16_t column, int16_t row, int16_t width_bytes, int16_t height, int16_t dx, int16_t dy);

}  // namespace kova

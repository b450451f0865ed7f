#include "gui/hw/vga_block.h"

#include <cstdlib>

#include "vga_registers.h"

namespace kova {
namespace {

using namespace vga;

// Write mode 1: the write stores the four latches that the read loaded, whatever the written value.
void CopyByte(uint16_t from_segment, int from_offset, uint16_t to_segment, int to_offset) {
  const uint8_t latched = pc::MemRead8(from_segment, static_cast<uint16_t>(from_offset));
  pc::MemWrite8(to_segment, static_cast<uint16_t>(to_offset), latched);
}

}  // namespace

void VgaSaveRestoreRect(int16_t column, int16_t row, int16_t width_bytes, int16_t height, uint16_t segment,
                        int16_t direction) {
  SetGraphics(kGraphicsMode, kWriteMode1);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width_bytes; ++c) {
      const int screen = (row + r) * kBytesPerLine + column + c;
      const int packed = r * width_bytes + c;
      if (direction == 0) {
        CopyByte(kVideoSegment, screen, segment, packed);
      } else {
        CopyByte(segment, packed, kVideoSegment, screen);
      }
    }
  }
  SetGraphics(kGraphicsMode, kWriteMode0);
}

void VgaMoveRect(int16_t column, int16_t row, int16_t width_bytes, int16_t height, int16_t dx, int16_t dy) {
  const int bytes = width_bytes - std::abs(dx);
  const int rows = height - std::abs(dy);
  if (bytes <= 0 || rows <= 0) return;
  SetGraphics(kGraphicsMode, kWriteMode1);
  // Source and target corners of the part that moves.
  const int source_column = column + (dx < 0 ? -dx : 0);
  const int source_row = row + (dy < 0 ? -dy : 0);
  const int target_column = column + (dx > 0 ? dx : 0);
  const int target_row = row + (dy > 0 ? dy : 0);
  // Moving down: bottom row first; moving right: rightmost byte first, so no byte is read after it has
  // been overwritten.
  for (int i = 0; i < rows; ++i) {
    const int r = dy >= 0 ? rows - 1 - i : i;
    for (int j = 0; j < bytes; ++j) {
      const int c = dx >= 0 ? bytes - 1 - j : j;
      CopyByte(kVideoSegment, (source_row + r) * kBytesPerLine + source_column + c, kVideoSegment,
               (target_row + r) * kBytesPerLine + target_column + c);
    }
  }
  SetGraphics(kGraphicsMode, kWriteMode0);
}

}  // namespace kova

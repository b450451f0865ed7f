#include "pointer_overlay.h"

namespace host {

void DrawPointer(const pc::PointerView& pointer, int width, int height, const PixelValueAt& value_at,
                 const std::array<uint32_t, 16>& colours, std::vector<uint32_t>& frame) {
  if (!pointer.visible || frame.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  for (int row = 0; row < 16; ++row) {
    const int y = pointer.y - pointer.hot_y + row;
    if (y < 0 || y >= height) continue;
    for (int column = 0; column < 16; ++column) {
      const int x = pointer.x - pointer.hot_x + column;
      if (x < 0 || x >= width) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> column);
      const bool keep = (pointer.screen_mask[row] & bit) != 0;
      const bool flip = (pointer.cursor_mask[row] & bit) != 0;
      if (keep && !flip) continue;  // transparent
      uint8_t value = keep ? static_cast<uint8_t>(value_at(x, y) & 0x0F) : 0;
      if (flip) value ^= 0x0F;
      frame[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = colours[value];
    }
  }
}

}  // namespace host

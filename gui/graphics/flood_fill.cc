// Flood fill of the general graphics services.
#include <vector>

#include "gui/graphics/graphics_services.h"
#include "plane_access.h"

namespace kova::gfx {

void Paint(int x, int y, int fill, int border) {
  const int height = VisibleHeight();
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= height) return;
  border &= 0x0F;
  // The screen is read once into a table of attributes; the fill is worked out there and written after.
  std::vector<uint8_t> screen(static_cast<size_t>(kScreenWidth * height));
  for (int row = 0; row < height; ++row)
    ReadRow(row, 0, kScreenWidth, &screen[static_cast<size_t>(row * kScreenWidth)]);
  auto at = [&](int px, int py) -> uint8_t& { return screen[static_cast<size_t>(py * kScreenWidth + px)]; };
  if (at(x, y) == border) return;

  // Scan-line fill: each span is taken whole, and the rows above and below are searched for new spans.
  std::vector<bool> filled(screen.size(), false);
  auto open = [&](int px, int py) {
    return at(px, py) != border && !filled[static_cast<size_t>(py * kScreenWidth + px)];
  };
  std::vector<std::pair<int, int>> seeds{{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy))
      --left;
    while (right < kScreenWidth - 1 && open(right + 1, sy))
      ++right;
    for (int px = left; px <= right; ++px)
      filled[static_cast<size_t>(sy * kScreenWidth + px)] = true;
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height) continue;
      bool in_span = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(px, ny);
        if (o && !in_span) seeds.emplace_back(px, ny);
        in_span = o;
      }
    }
  }
  MaskedWriter writer(static_cast<uint8_t>(fill));
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < kScreenWidth; ++px) {
      if (filled[static_cast<size_t>(py * kScreenWidth + px)]) writer.Add(px, py);
    }
  }
}

}  // namespace kova::gfx

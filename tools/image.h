// In-memory pictures of the generator: 16-colour images whose pixels are the attribute numbers the
// kernel draws (shown through the kernel palette), with an opacity mask for icons, and the RGB(A) images
// they are made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::tools {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The kernel palette on the 0-255 scale (VGA 0-63 values scaled).
const std::array<Rgb, 16>& KernelPaletteRgb();

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> colour;  // attribute 0-15, row by row from the top
  std::vector<uint8_t> opaque;  // 1 = drawn, 0 = transparent (icons); pictures are opaque everywhere

  IndexedImage() = default;
  IndexedImage(int w, int h, uint8_t fill = 0)
      : width(w),
        height(h),
        colour(static_cast<size_t>(w * h), fill),
        opaque(static_cast<size_t>(w * h), 1) {}
  size_t Index(int x, int y) const { return static_cast<size_t>(y * width + x); }
  uint8_t At(int x, int y) const { return colour[Index(x, y)]; }
  bool Opaque(int x, int y) const { return opaque[Index(x, y)] != 0; }
  void Set(int x, int y, uint8_t c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    colour[Index(x, y)] = c;
    opaque[Index(x, y)] = 1;
  }
  void SetTransparent(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    colour[Index(x, y)] = 0;
    opaque[Index(x, y)] = 0;
  }
};

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, row by row from the top
};

// The palette colour nearest to c (weighted RGB distance).
uint8_t NearestAttribute(Rgb c);

// Quantizes to the kernel palette with a 4x4 ordered dither of the given strength (0 = nearest colour
// only); pixels with alpha below 128 become transparent. saturation > 1 pushes each colour away from its
// grey first, so that the soft tints of modern icons land on the palette's strong colours, not on grey.
IndexedImage Quantize(const RgbaImage& image, int dither_strength, double saturation = 1.0);

}  // namespace kova::tools

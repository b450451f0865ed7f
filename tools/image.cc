/*
 * Turns full-colour pictures into attribute images. The kernel palette is widened once to 0-255
 * and kept; Quantize then shifts each opaque pixel by a dither offset before NearestAttribute
 * picks its entry, so tones between two palette colours come out as a pattern of both.
 */
#include "image.h"

#include <algorithm>

#include "gui/config/palette.h"

namespace kova::tools {

const std::array<Rgb, 16>& KernelPaletteRgb() {
  static const std::array<Rgb, 16> palette = [] {
    std::array<Rgb, 16> p{};
    for (int i = 0; i < 16; ++i) {
      const PaletteRgb e = KernelPaletteEntry(i);
      // Adding 31, about half the divisor, rounds to nearest: 63 gives 255 and 32 gives 8191 / 63
      // = 130.
      const auto scale = [](uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); };
      p[static_cast<size_t>(i)] = {scale(e.red), scale(e.green), scale(e.blue)};
    }
    return p;
  }();
  return palette;
}

uint8_t NearestAttribute(Rgb c) {
  const auto& palette = KernelPaletteRgb();
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const Rgb& p = palette[static_cast<size_t>(i)];
    const long dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
    const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    // The strict comparison keeps the lower attribute on a tie.
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

IndexedImage Quantize(const RgbaImage& image, int dither_strength, double saturation) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  IndexedImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[static_cast<size_t>((y * image.width + x) * 4)];
      if (p[3] < 128) {
        out.SetTransparent(x, y);
        continue;
      }
      // The matrix term runs from -15 to 15, so strength 72 shifts all three channels by at most
      // 33 either way.
      const int offset = (kBayer[y & 3][x & 3] * 2 - 15) * dither_strength / 32;
      const double grey = (p[0] + p[1] + p[2]) / 3.0;
      const auto add = [offset, grey, saturation](uint8_t v) {
        const double boosted = grey + (v - grey) * saturation + offset;
        // Clamped first because converting an out-of-range double to uint8_t is undefined.
        return static_cast<uint8_t>(std::clamp(boosted, 0.0, 255.0));
      };
      out.Set(x, y, NearestAttribute({add(p[0]), add(p[1]), add(p[2])}));
    }
  }
  return out;
}

}  // namespace kova::tools

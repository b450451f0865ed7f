// A small RGBA painter for the pictures and icons the generator draws itself: filled shapes tested at
// pixel centres, lines of a given width, and text in a console font scaled by whole pixels.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "image.h"
#include "psf_font.h"

namespace kova::tools {

struct Colour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Canvas {
 public:
  Canvas(int width, int height, Colour fill = {0, 0, 0, 0});

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const RgbaImage& image() const { return image_; }

  void Put(int x, int y, Colour c);
  Colour Get(int x, int y) const;
  // Every pixel from a function of its position (gradients, rendered scenes).
  template <typename F>
  void Shade(F&& f) {
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        Put(x, y, f(x, y));
  }
  void FillRect(int x, int y, int w, int h, Colour c);
  void FrameRect(int x, int y, int w, int h, Colour c);
  void FillEllipse(double cx, double cy, double rx, double ry, Colour c);
  void FillPolygon(const std::vector<std::pair<double, double>>& points, Colour c);
  void Line(double x0, double y0, double x1, double y1, double width, Colour c);
  // Text with its top-left corner at (x, y), each font pixel drawn as scale x scale pixels.
  void Text(const PsfFont& font, int x, int y, std::string_view text, int scale, Colour c);
  static int TextWidth(std::string_view text, int scale) { return static_cast<int>(text.size()) * 8 * scale; }

 private:
  RgbaImage image_;
};

Colour Mix(Colour a, Colour b, double t);

}  // namespace kova::tools

/*
 * Paints shapes into an RGBA buffer of four bytes per pixel. The shape methods loop over candidate
 * pixels and pass them to Put, directly or through FillRect. Put drops whatever falls outside the
 * picture, so a shape may hang over an edge without clipping itself. Put also overwrites all four
 * channels without blending, so the order of calls decides what stays visible.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace kova::tools {

Canvas::Canvas(int width, int height, Colour fill) {
  image_.width = width;
  image_.height = height;
  image_.rgba.resize(static_cast<size_t>(width * height * 4));
  FillRect(0, 0, width, height, fill);
}

void Canvas::Put(int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  uint8_t* p = &image_.rgba[static_cast<size_t>((y * width() + x) * 4)];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

Colour Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  const uint8_t* p = &image_.rgba[static_cast<size_t>((y * width() + x) * 4)];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::FillRect(int x, int y, int w, int h, Colour c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      Put(i, j, c);
}

void Canvas::FrameRect(int x, int y, int w, int h, Colour c) {
  FillRect(x, y, w, 1, c);
  FillRect(x, y + h - 1, w, 1, c);
  FillRect(x, y, 1, h, c);
  FillRect(x + w - 1, y, 1, h, c);
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Colour c) {
  for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
    for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
      // Scales the offset of the pixel centre so that the ellipse becomes a circle of radius 1.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) Put(x, y, c);
    }
  }
}

void Canvas::FillPolygon(const std::vector<std::pair<double, double>>& pts, Colour c) {
  if (pts.size() < 3) return;
  double min_y = pts[0].second, max_y = pts[0].second;
  for (const auto& p : pts) {
    min_y = std::min(min_y, p.second);
    max_y = std::max(max_y, p.second);
  }
  for (int y = std::max(0, static_cast<int>(min_y)); y <= std::min(height() - 1, static_cast<int>(max_y));
       ++y) {
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto& a = pts[i];
      const auto& b = pts[(i + 1) % pts.size()];
      // An end exactly on the scan line counts as above it, so a corner where the outline passes
      // through gives one crossing, not two. Horizontal edges never match, which keeps the
      // division below from dividing by zero.
      if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
        xs.push_back(a.first + (sy - a.second) * (b.first - a.first) / (b.second - a.second));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as entry and exit, so areas the outline encloses twice stay
    // unpainted.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Starts at the first pixel centre not left of the crossing: 2.3 gives ceil(1.8) = 2, whose
      // centre is 2.5.
      for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x)
        Put(x, y, c);
    }
  }
}

void Canvas::Line(double x0, double y0, double x1, double y1, double w, Colour c) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  const int lo_x = static_cast<int>(std::min(x0, x1) - w) - 1,
            hi_x = static_cast<int>(std::max(x0, x1) + w) + 1;
  const int lo_y = static_cast<int>(std::min(y0, y1) - w) - 1,
            hi_y = static_cast<int>(std::max(y0, y1) + w) + 1;
  for (int y = lo_y; y <= hi_y; ++y) {
    for (int x = lo_x; x <= hi_x; ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      // The clamp holds the nearest point within the segment, which gives round ends. A line of
      // zero length takes t = 0 and becomes a dot.
      const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
      const double ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= w * w / 4) Put(x, y, c);
    }
  }
}

void Canvas::Text(const PsfFont& font, int x, int y, std::string_view text, int scale, Colour c) {
  for (size_t i = 0; i < text.size(); ++i) {
    const std::vector<uint8_t>* glyph = font.Find(static_cast<unsigned char>(text[i]));
    // Skipping leaves a blank cell, because the position comes from i and not from the glyphs
    // drawn.
    if (glyph == nullptr) continue;
    for (size_t row = 0; row < glyph->size(); ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        if (((*glyph)[row] >> (7 - bit) & 1) == 0) continue;
        FillRect(x + (static_cast<int>(i) * 8 + bit) * scale, y + static_cast<int>(row) * scale, scale, scale,
                 c);
      }
    }
  }
}

Colour Mix(Colour a, Colour b, double t) {
  // The difference is an int and may be negative: from 200 to 100 at t = 0.25 gives 175. With t
  // from 0 to 1 the result stays within a byte.
  const auto m = [t](uint8_t u, uint8_t v) { return static_cast<uint8_t>(std::lround(u + (v - u) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace kova::tools

// The demo's pictures, all drawn by the generator: the start-up picture and the pictures of the picture
// box (216 x 240, the size of the demo's picture box).
#include <algorithm>
#include <array>
#include <cmath>

#include "canvas.h"
#include "data_set.h"

namespace kova::tools {

namespace {

constexpr int kBoxWidth = 216;
constexpr int kBoxHeight = 240;
// Dither strength of the picture-box scenes: Quantize then shifts channels by -33 to 33, since 15
// * 72 / 32 is 33.
constexpr int kDither = 72;

struct Vec {
  double x, y, z;
  Vec operator+(Vec o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(Vec o) const { return x * o.x + y * o.y + z * o.z; }
  // The length is a divisor, so the vector must not be zero.
  Vec Unit() const { return *this * (1.0 / std::sqrt(Dot(*this))); }
};

Colour Scale(Colour c, double f) {
  // Clamped before the cast, so a factor above 1 saturates at 255 instead of overflowing.
  const auto s = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * f, 0.0, 255.0)); };
  return {s(c.r), s(c.g), s(c.b), 255};
}

Colour Add(Colour a, Colour b) {
  // Takes an int because two channels can add up to 510, which a uint8_t would cut off before the
  // limit applies.
  const auto s = [](int v) { return static_cast<uint8_t>(std::min(v, 255)); };
  return {s(a.r + b.r), s(a.g + b.g), s(a.b + b.b), 255};
}

// Evening over mountains and a lake.
IndexedImage Sunset() {
  Canvas c(kBoxWidth, kBoxHeight);
  const int horizon = 158;
  c.Shade([&](int, int y) {
    // The exponent keeps the mixing fraction low in the upper sky: halfway down, at y = 79, it is
    // 0.38 instead of 0.5.
    if (y < horizon) return Mix({70, 0, 110}, {255, 150, 0}, std::pow(y / double(horizon), 1.4));
    return Mix({150, 60, 40}, {10, 0, 60}, (y - horizon) / double(kBoxHeight - horizon));
  });
  // Painted before the ridges so that they cover most of the disc; a part stays visible in the
  // notch near x = 118. Both ridges end at y = 158, the horizon, so no sky shows between them and
  // the water.
  c.FillEllipse(108, 132, 30, 30, {255, 255, 40});
  c.FillPolygon({{0, 120},
                 {30, 92},
                 {52, 108},
                 {84, 70},
                 {118, 112},
                 {140, 96},
                 {170, 120},
                 {196, 86},
                 {216, 104},
                 {216, 158},
                 {0, 158}},
                {90, 0, 90});
  c.FillPolygon(
      {{0, 140}, {40, 118}, {70, 134}, {104, 124}, {150, 146}, {180, 128}, {216, 140}, {216, 158}, {0, 158}},
      {20, 0, 40});
  // The sun's path on the water, broken by ripples.
  for (int y = horizon + 2; y < kBoxHeight; y += 5) {
    // The stripes narrow on the way down, from a half width of 29.8 at y = 160 to 22.3 at y = 235.
    // The shift drops by one pixel per stripe and wraps from -4 back to 4.
    const double half = 30 - (y - horizon) * 0.1;
    const int shift = (y * 7) % 9 - 4;
    c.FillRect(static_cast<int>(108 - half) + shift, y, static_cast<int>(2 * half), 2, {255, 230, 0});
  }
  for (int i = 0; i < 6; ++i) {
    const double x = 28 + i * 30, y = 40 + (i % 3) * 9;
    c.Line(x - 4, y - 2, x, y, 1.2, {0, 0, 0});
    c.Line(x, y, x + 4, y - 2, 1.2, {0, 0, 0});
  }
  return Quantize(c.image(), kDither);
}

// The Mandelbrot set in banded colours.
IndexedImage Mandelbrot() {
  // These attribute numbers go straight into the image, so this picture skips Quantize and has no
  // dither. Attribute 0 is left out because it marks the points that do not escape.
  static constexpr std::array<uint8_t, 12> kBands{4, 12, 6, 14, 2, 10, 3, 11, 9, 1, 5, 13};
  IndexedImage img(kBoxWidth, kBoxHeight);
  for (int y = 0; y < kBoxHeight; ++y) {
    for (int x = 0; x < kBoxWidth; ++x) {
      // Both axes use the step 2.5 / 216, so the set keeps its proportions; the real part starts
      // at -1.87.
      const double cr = -0.62 + (x - kBoxWidth / 2.0) * (2.5 / kBoxWidth);
      const double ci = (y - kBoxHeight / 2.0) * (2.5 / kBoxWidth);
      double zr = 0, zi = 0;
      int n = 0;
      while (n < 96 && zr * zr + zi * zi < 4) {
        // The new real part waits in t because the imaginary part still needs the old one.
        const double t = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = t;
        ++n;
      }
      // n counts the steps until the squared magnitude reaches 4. The top left pixel, about -1.87
      // - 1.39i, stops after one step and gets kBands[1], attribute 12.
      img.Set(x, y, n == 96 ? 0 : kBands[static_cast<size_t>(n % 12)]);
    }
  }
  return img;
}

// A sailing boat on a blue sea.
IndexedImage Sailboat() {
  Canvas c(kBoxWidth, kBoxHeight);
  const int sea = 150;
  c.Shade([&](int, int y) {
    if (y < sea) return Mix({0, 50, 220}, {70, 190, 255}, y / double(sea));
    return Mix({0, 110, 170}, {0, 0, 110}, (y - sea) / double(kBoxHeight - sea));
  });
  c.FillEllipse(176, 34, 16, 16, {255, 255, 0});
  // The first three ellipses overlap into one cloud, the last two into another.
  for (const auto& [x, y, r] : std::array<std::array<double, 3>, 5>{
           {{40, 48, 14}, {58, 42, 18}, {78, 50, 13}, {128, 78, 10}, {144, 74, 14}}}) {
    c.FillEllipse(x, y, r * 1.4, r, {255, 255, 255});
  }
  for (int y = sea + 6; y < kBoxHeight; y += 9) {
    // The remainder staggers the rows: the first dash starts between -20 and 2, for example at -16
    // for y = 156, so a row may begin beyond the left edge.
    for (int x = (y * 13) % 23 - 20; x < kBoxWidth; x += 34)
      c.Line(x, y, x + 12, y, 1.4, {0, 220, 255});
  }
  // Sails, mast and hull.
  c.FillPolygon({{104, 44}, {104, 150}, {40, 150}}, {255, 255, 255});
  // Shades the part of the white sail next to the mast, so it must follow the full sail; the red
  // strip on the other sail works the same way.
  c.FillPolygon({{104, 44}, {104, 150}, {74, 150}}, {205, 205, 205});
  c.FillPolygon({{110, 60}, {110, 150}, {160, 150}}, {255, 240, 240});
  c.FillPolygon({{110, 60}, {150, 150}, {160, 150}}, {220, 30, 30});
  c.Line(107, 40, 107, 156, 3, {60, 30, 0});
  // Drawn after the mast so that the hull hides its foot, which reaches down to y = 156.
  c.FillPolygon({{30, 154}, {180, 154}, {160, 176}, {48, 176}}, {130, 60, 0});
  c.FillRect(30, 154, 150, 4, {255, 255, 255});
  c.FillRect(20, 176, 176, 3, {0, 40, 120});
  for (int i = 0; i < 3; ++i) {
    const double x = 150 + i * 16, y = 100 + i * 6;
    c.Line(x - 5, y - 3, x, y, 1.3, {0, 0, 0});
    c.Line(x, y, x + 5, y - 3, 1.3, {0, 0, 0});
  }
  return Quantize(c.image(), kDither);
}

// Three shaded balls on a chequered floor, traced ray by ray.
IndexedImage Spheres() {
  struct Ball {
    Vec centre;
    double radius;
    Colour colour;
  };
  // Each centre is as high as its ball's radius, so the balls rest on the floor plane y = 0;
  // change both together.
  const std::array<Ball, 3> balls{{{{-1.1, 0.6, 1.2}, 0.6, {255, 30, 30}},
                                   {{0.35, 0.85, 2.2}, 0.85, {40, 255, 40}},
                                   {{1.25, 0.45, 0.6}, 0.45, {255, 255, 40}}}};
  const Vec eye{0, 1.3, -3.6};
  const Vec light = Vec{-1.0, 2.2, -1.6}.Unit();
  // Returns the index of the nearest ball along the ray and its distance in t_hit, or -1 and 1e9.
  // The quadratic is simplified for a d of unit length, so callers must pass unit directions. Only
  // the nearer root is tried, which suits origins outside the balls.
  const auto hit_ball = [&](Vec o, Vec d, double& t_hit) {
    int found = -1;
    t_hit = 1e9;
    for (size_t i = 0; i < balls.size(); ++i) {
      const Vec oc = o - balls[i].centre;
      const double b = oc.Dot(d), cc = oc.Dot(oc) - balls[i].radius * balls[i].radius;
      const double disc = b * b - cc;
      if (disc < 0) continue;
      const double t = -b - std::sqrt(disc);
      if (t > 1e-4 && t < t_hit) {
        t_hit = t;
        found = static_cast<int>(i);
      }
    }
    return found;
  };
  Canvas c(kBoxWidth, kBoxHeight);
  c.Shade([&](int x, int y) {
    // Rays pass through pixel centres; y is negated because rows count downwards while the scene's
    // y points up.
    const Vec d = Vec{(x + 0.5 - kBoxWidth / 2.0) / 120.0, -(y + 0.5 - kBoxHeight / 2.0) / 120.0, 1.5}.Unit();
    double t = 0;
    const int ball = hit_ball(eye, d, t);
    // Only a descending ray meets the floor, at the t where eye.y + t * d.y = 0; 1e9 stands for no
    // hit.
    const double floor_t = d.y < 0 ? -eye.y / d.y : 1e9;
    if (ball >= 0 && t < floor_t) {
      const Vec p = eye + d * t;
      const Vec n = (p - balls[static_cast<size_t>(ball)].centre).Unit();
      const double diffuse = std::max(0.0, n.Dot(light));
      const Vec r = d - n * (2 * d.Dot(n));
      // The high power keeps the highlight small: a cosine of 0.9 leaves only 0.08.
      const double specular = std::pow(std::max(0.0, r.Dot(light)), 24);
      // The side turned away from the light keeps 0.18 of its colour; facing the light, 0.18 +
      // 0.82 gives all of it.
      const Colour base = Scale(balls[static_cast<size_t>(ball)].colour, 0.18 + 0.82 * diffuse);
      return Add(base, Scale({255, 255, 255}, specular));
    }
    if (floor_t < 1e9) {
      const Vec p = eye + d * floor_t;
      // A plain cast rounds toward zero and would merge the squares on both sides of 0 into one of
      // double width, hence std::floor.
      const bool white =
          (static_cast<int>(std::floor(p.x * 1.2)) + static_cast<int>(std::floor(p.z * 1.2))) & 1;
      double shade = 1.0;
      double s = 0;
      if (hit_ball(p, light, s) >= 0) shade = 0.35;
      // Full brightness up to a distance of 2.8, falling to 0.3 at 12.6 and beyond.
      const double fade = std::clamp(1.2 - floor_t / 14.0, 0.3, 1.0);
      return Scale(white ? Colour{255, 255, 255} : Colour{40, 40, 255}, shade * fade);
    }
    return Mix({0, 0, 40}, {0, 120, 200}, std::clamp(d.y * 3.0, 0.0, 1.0));
  });
  return Quantize(c.image(), kDither);
}

// A garden: flowers on a meadow under a blue sky.
IndexedImage Flowers() {
  Canvas c(kBoxWidth, kBoxHeight);
  c.Shade([&](int, int y) {
    if (y < 96) return Mix({0, 70, 255}, {60, 170, 255}, y / 96.0);
    return Mix({60, 200, 30}, {0, 90, 0}, (y - 96) / double(kBoxHeight - 96));
  });
  struct Flower {
    double x, y, r;
    Colour petal;
  };
  const Flower flowers[] = {{40, 150, 16, {255, 40, 40}},   {110, 128, 20, {255, 255, 40}},
                            {176, 160, 17, {255, 40, 255}}, {70, 200, 19, {255, 255, 255}},
                            {150, 214, 16, {40, 120, 255}}, {196, 112, 11, {255, 120, 0}},
                            {18, 104, 10, {255, 255, 255}}};
  // The stems and leaves of all flowers come first, so that none of them crosses a blossom from
  // the second loop.
  for (const Flower& f : flowers) {
    c.Line(f.x, f.y, f.x + 3, kBoxHeight, 3, {0, 100, 0});
    c.FillEllipse(f.x + 7, f.y + f.r * 1.6, f.r * 0.5, f.r * 0.22, {40, 180, 40});
  }
  for (const Flower& f : flowers) {
    for (int k = 0; k < 6; ++k) {
      const double a = k * M_PI / 3;
      // Neighbouring petal centres lie 0.7 r apart and a petal is 0.9 r across, so the six overlap
      // into a closed ring.
      c.FillEllipse(f.x + std::cos(a) * f.r * 0.7, f.y + std::sin(a) * f.r * 0.7, f.r * 0.45, f.r * 0.45,
                    f.petal);
    }
    c.FillEllipse(f.x, f.y, f.r * 0.38, f.r * 0.38, {255, 200, 0});
    c.FillEllipse(f.x, f.y, f.r * 0.2, f.r * 0.2, {140, 70, 0});
  }
  c.FillEllipse(30, 30, 18, 18, {255, 255, 60});
  return Quantize(c.image(), kDither);
}

// The start-up picture, 352 x 454, shown centred on the 640 x 480 screen at (144, 13).
IndexedImage StartupPicture(const Fonts& fonts) {
  const int w = 352, h = 454;
  Canvas c(w, h);
  c.Shade([&](int, int y) { return Mix({0, 0, 110}, {0, 0, 20}, y / double(h)); });
  c.FrameRect(0, 0, w, h, {255, 255, 255});
  c.FrameRect(3, 3, w - 6, h - 6, {0, 255, 255});
  const auto centred = [&](const PsfFont& font, int y, std::string_view text, int scale, Colour colour,
                           Colour shadow) {
    const int x = (w - Canvas::TextWidth(text, scale)) / 2;
    // The shadow goes first so that the text covers it. Its offset grows with the scale: 1 pixel
    // at scale 1, 2 at scale 2 and 4 at scale 6.
    c.Text(font, x + scale / 2 + 1, y + scale / 2 + 1, text, scale, shadow);
    c.Text(font, x, y, text, scale, colour);
  };
  centred(fonts.terminus_bold14, 28, "KOVA", 6, {255, 255, 0}, {125, 0, 0});
  centred(fonts.terminus_bold14, 126, "GUI Toolkit", 2, {255, 255, 255}, {0, 0, 0});
  centred(fonts.vga16, 164, "Demonstration", 1, {0, 255, 255}, {0, 0, 0});

  // A small window with a title bar, a few controls and an icon, as the toolkit draws them.
  const int wx = 56, wy = 204, ww = 240, wh = 168;
  // The window is layered from the back: drop shadow, border, work area, title bar. The inset of 3
  // leaves the border colour visible all round.
  c.FillRect(wx + 6, wy + 6, ww, wh, {0, 0, 0});
  c.FillRect(wx, wy, ww, wh, {255, 0, 0});
  c.FillRect(wx + 3, wy + 3, ww - 6, wh - 6, {190, 190, 190});
  c.FillRect(wx + 3, wy + 3, ww - 6, 18, {0, 0, 255});
  c.Text(fonts.vga14, wx + 30, wy + 5, "Kova Demo", 1, {255, 255, 255});
  c.FillRect(wx + 6, wy + 5, 14, 14, {190, 190, 190});
  c.FillRect(wx + 9, wy + 11, 8, 2, {0, 0, 0});
  // Each rectangle leaves an edge of the one before: a black outline, a white line at the top and
  // left, a dark line at the bottom and right. This makes the face look raised.
  const auto button = [&](int x, int y, int bw, int bh, std::string_view caption) {
    c.FillRect(x, y, bw, bh, {0, 0, 0});
    c.FillRect(x + 1, y + 1, bw - 2, bh - 2, {255, 255, 255});
    c.FillRect(x + 2, y + 2, bw - 3, bh - 3, {125, 125, 125});
    c.FillRect(x + 2, y + 2, bw - 4, bh - 4, {190, 190, 190});
    c.Text(fonts.vga14, x + (bw - Canvas::TextWidth(caption, 1)) / 2, y + (bh - 14) / 2, caption, 1,
           {0, 0, 0});
  };
  button(wx + 20, wy + 122, 80, 30, "OK");
  button(wx + 140, wy + 122, 80, 30, "Cancel");
  c.FillRect(wx + 20, wy + 34, 13, 13, {255, 255, 255});
  c.FrameRect(wx + 20, wy + 34, 13, 13, {0, 0, 0});
  c.Line(wx + 23, wy + 40, wx + 26, wy + 44, 2, {0, 0, 0});
  c.Line(wx + 26, wy + 44, wx + 31, wy + 36, 2, {0, 0, 0});
  c.Text(fonts.vga14, wx + 40, wy + 34, "Check boxes", 1, {0, 0, 0});
  // Centre 26.5 and radius 6.5 span 20 to 33, the same columns as the check box above.
  c.FillEllipse(wx + 26.5, wy + 64.5, 6.5, 6.5, {255, 255, 255});
  c.FillEllipse(wx + 26.5, wy + 64.5, 3, 3, {0, 0, 0});
  c.Text(fonts.vga14, wx + 40, wy + 58, "Option buttons", 1, {0, 0, 0});
  c.FillRect(wx + 20, wy + 84, 200, 22, {125, 125, 125});
  // Leaves one grey pixel at the top and left only, so the field looks sunken.
  c.FillRect(wx + 21, wy + 85, 199, 21, {255, 255, 255});
  c.Text(fonts.vga14, wx + 26, wy + 88, "Edit fields", 1, {0, 0, 0});
  c.FillEllipse(wx + 196, wy + 50, 16, 16, {0, 0, 125});
  c.FillEllipse(wx + 196, wy + 50, 14, 14, {0, 0, 255});
  c.Text(fonts.terminus_bold14, wx + 192, wy + 43, "i", 1, {255, 255, 255});

  centred(fonts.vga16, 392, "Windows, controls, fonts, icons", 1, {255, 255, 255}, {0, 0, 0});
  centred(fonts.vga16, 412, "and pictures in 16 colours", 1, {255, 255, 255}, {0, 0, 0});
  // Weaker than kDither: the shifts stay within 18 either way, since 15 * 40 / 32 is 18.
  return Quantize(c.image(), 40);
}

}  // namespace

// Draws every picture anew on each call; only the start-up picture needs the fonts. The main
// program passes each entry through EncodePcx, so KOVADEMO.PX holds PCX data too.
std::vector<PictureSpec> MakePictures(const Fonts& fonts) {
  const std::string drawn = "drawn by the generator";
  return {
      {"KOVADEMO.PX", StartupPicture(fonts), drawn + " (text in the Terminus and VGA console fonts)"},
      {"sunset.pcx", Sunset(), drawn},
      {"mandel.pcx", Mandelbrot(), drawn},
      {"sailboat.pcx", Sailboat(), drawn},
      {"spheres.pcx", Spheres(), drawn},
      {"flowers.pcx", Flowers(), drawn},
  };
}

}  // namespace kova::tools

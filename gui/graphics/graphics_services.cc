// Mode switching, lines, boxes and ellipses of the general graphics services.
#include "gui/graphics/graphics_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "gui/hw/bios_services.h"
#include "gui/hw/vga_draw.h"
#include "plane_access.h"
#include "platform/pc/bus.h"

namespace kova::gfx {
namespace {

constexpr uint16_t kBiosVideoMode = 0x0049;  // byte: the BIOS mode number in use

// Outside the two graphics modes VisibleHeight is 0, so no point counts as visible.
bool Visible(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < VisibleHeight();
}

// The pixels of a line in drawing order, the same ones VgaLine draws.
template <typename Plot>
void LinePixels(int x1, int y1, int x2, int y2, Plot plot) {
  // Horizontal lines run left to right whatever the order of their ends, which matters to a
  // pattern pen. Other lines run from the first point to the second.
  if (y1 == y2) {
    if (x1 > x2) std::swap(x1, x2);
    for (int x = x1; x <= x2; ++x)
      plot(x, y1);
    return;
  }
  const int dx = x2 - x1, dy = y2 - y1;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const bool x_major = std::abs(dx) >= std::abs(dy);
  const int dmaj = x_major ? std::abs(dx) : std::abs(dy);
  const int dmin = x_major ? std::abs(dy) : std::abs(dx);
  // The error term decides when to step along the shorter axis. From (0, 0) to (4, 2) it starts at
  // 2 * 2 - 4 = 0 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
  int e = 2 * dmin - dmaj;
  int x = x1, y = y1;
  plot(x, y);
  for (int i = 0; i < dmaj; ++i) {
    if (e >= 0) {
      (x_major ? y : x) += x_major ? sy : sx;
      e += 2 * (dmin - dmaj);
    } else {
      e += 2 * dmin;
    }
    (x_major ? x : y) += x_major ? sx : sy;
    plot(x, y);
  }
}

// Draws pixels one by one through the pattern: bit 15 first, then round again.
class PatternPen {
 public:
  PatternPen(int colour, uint16_t style) : colour_(static_cast<int16_t>(colour & 0x0F)), style_(style) {}
  void operator()(int x, int y) {
    const bool on = (style_ & (0x8000u >> (step_ % 16))) != 0;
    // The step advances for gaps and off-screen pixels too, so clipping does not shift the pattern
    // on the visible part.
    ++step_;
    if (on && Visible(x, y)) VgaPutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour_);
  }

 private:
  int16_t colour_;
  uint16_t style_;
  unsigned step_ = 0;
};

// Passes the operation now in the hardware along with the colour: attribute 7 under operation 1
// gives 7 + 2048 = 2055.
int16_t ColourOp(int colour) {
  return static_cast<int16_t>((colour & 0x0F) + 2048 * CurrentWriteOp());
}

}  // namespace

// Mode 12 without clearing asks the BIOS for 0x12 | 0x80 = 0x92. An unknown mode returns false
// before any call, leaving the screen alone.
bool SwitchScreenMode(int16_t mode, bool clear) {
  uint16_t bios_mode;
  switch (mode) {
    case 0:
      bios_mode = 0x03;
      break;
    case 9:
      bios_mode = 0x10;
      break;
    case 12:
      bios_mode = 0x12;
      break;
    default:
      return false;
  }
  pc::Registers r;
  r.ax = static_cast<uint16_t>(bios_mode | (clear ? 0 : 0x80));  // bit 7: keep video memory
  pc::CallInterrupt(0x10, r);
  return true;
}

// Read from the BIOS data on each call, so it follows mode changes. The 0 for other modes makes
// the clipping here reject everything.
int VisibleHeight() {
  switch (pc::MemRead8(kBiosDataSegment, kBiosVideoMode)) {
    case 0x12:
      return 480;
    case 0x10:
      return 350;
    default:
      return 0;
  }
}

int ReadPixel(int x, int y) {
  if (!Visible(x, y)) return -1;
  uint8_t attribute = 0;
  ReadRow(y, x, 1, &attribute);
  return attribute;
}

// Bits 3 and 4 of graphics controller register 3 hold the operation: 0 replace, 1 and, 2 or, 3
// xor. A register value of 0x18 gives 3.
int16_t CurrentWriteOp() {
  return static_cast<int16_t>((GraphicsRegister(3) >> 3) & 3);
}

namespace {

// True when the segments from (x1, y1) to (x2, y2) lie wholly on the visible screen.
bool Inside(int x1, int y1, int x2, int y2) {
  return std::min(x1, x2) >= 0 && std::max(x1, x2) < kScreenWidth && std::min(y1, y2) >= 0 &&
         std::max(y1, y2) < VisibleHeight();
}

// A solid line wholly on the screen: the direct routine draws the same pixels at once. It ends with the
// function replace, so the operation in force is set again.
void DirectLine(int x1, int y1, int x2, int y2, int colour) {
  const int16_t op = CurrentWriteOp();
  VgaLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
          static_cast<int16_t>(y2), ColourOp(colour));
  VgaSetWriteOp(op);
}

}  // namespace

void PatternLine(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  // Only a solid line that needs no clipping may go the direct way; the pen handles patterns and
  // drops off-screen pixels. Inside also ensures the coordinates fit the 16-bit casts.
  if (style == 0xFFFF && Inside(x1, y1, x2, y2)) {
    DirectLine(x1, y1, x2, y2, colour);
    return;
  }
  LinePixels(x1, y1, x2, y2, PatternPen(colour, style));
}

void PatternBox(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (style == 0xFFFF && Inside(x1, y1, x2, y2)) {
    // The same sides as below, each pixel once (the corners with the top and bottom lines).
    DirectLine(x1, y1, x2, y1, colour);
    // A box one row high has the same top and bottom; drawing it twice under xor would erase it.
    if (y2 != y1) DirectLine(x1, y2, x2, y2, colour);
    if (y2 - y1 >= 2) {
      DirectLine(x1, y1 + 1, x1, y2 - 1, colour);
      if (x2 != x1) DirectLine(x2, y1 + 1, x2, y2 - 1, colour);
    }
    return;
  }
  PatternPen pen(colour, style);
  // LinePixels takes its plotter by value. The reference wrapper shares one pen, so the pattern
  // runs on from side to side: after a top side of 10 pixels the bottom starts at step 10.
  LinePixels(x1, y1, x2, y1, std::ref(pen));
  if (y2 != y1) LinePixels(x1, y2, x2, y2, std::ref(pen));
  // With only two rows, y1 + 1 lies below y2 - 1, and the line would run backwards over the
  // corners again.
  if (y2 - y1 >= 2) {
    LinePixels(x1, y1 + 1, x1, y2 - 1, std::ref(pen));
    if (x2 != x1) LinePixels(x2, y1 + 1, x2, y2 - 1, std::ref(pen));
  }
}

void FilledBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, VisibleHeight() - 1);
  if (x1 > x2 || y1 > y2) return;
  // Read before the fill and set again after it, so the caller's operation survives.
  const int16_t op = CurrentWriteOp();
  VgaFillBox(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
             static_cast<int16_t>(y2), ColourOp(colour));
  VgaSetWriteOp(op);
}

// In the 350-row mode the vertical radius shrinks to look round: 48 across becomes 35 down.
double DefaultAspect() {
  return VisibleHeight() == 350 ? 350.0 / 480.0 : 1.0;
}

void Ellipse(double cx, double cy, double radius, int colour, double start, double end, double aspect,
             bool whole) {
  radius = std::abs(radius);
  // Written as a negation so that a NaN aspect also falls back to the default.
  if (!(aspect > 0)) aspect = DefaultAspect();
  // The radius is always the longer half-axis: radius 100 gives 100 by 50 at aspect 0.5 and 50 by
  // 100 at aspect 2.
  const double rx_real = aspect <= 1 ? radius : radius / aspect;
  const double ry_real = aspect <= 1 ? radius * aspect : radius;
  const int rx = static_cast<int>(std::lround(rx_real));
  const int ry = static_cast<int>(std::lround(ry_real));
  const int x0 = static_cast<int>(std::lround(cx));
  const int y0 = static_cast<int>(std::lround(cy));

  // One quadrant of offsets (dx, dy >= 0) by the midpoint algorithm; the others are its mirror images.
  std::vector<std::pair<int, int>> quadrant;
  // With a half-axis of zero the ellipse is a straight run of pixels, or a single point when both
  // are zero.
  if (rx == 0 || ry == 0) {
    for (int d = 0; d <= std::max(rx, ry); ++d)
      quadrant.emplace_back(rx == 0 ? 0 : d, rx == 0 ? d : 0);
  } else {
    const double a2 = static_cast<double>(rx) * rx, b2 = static_cast<double>(ry) * ry;
    int x = 0, y = ry;
    double d1 = b2 - a2 * ry + 0.25 * a2;
    // The flat part steps x each time and y only when the midpoint falls outside. Half-axes 4 and
    // 2 give (0,2), (1,2), (2,2), (3,1) here, and the steep part adds (4,0).
    while (b2 * x < a2 * y) {
      quadrant.emplace_back(x, y);
      if (d1 < 0) {
        d1 += b2 * (2 * x + 3);
      } else {
        d1 += b2 * (2 * x + 3) + a2 * (-2 * y + 2);
        --y;
      }
      ++x;
    }
    // From here y steps each time. The decision value is computed afresh from the point reached,
    // and the loop includes y = 0 so the curve closes at the axis.
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
    while (y >= 0) {
      quadrant.emplace_back(x, y);
      if (d2 > 0) {
        d2 += a2 * (-2 * y + 3);
      } else {
        d2 += b2 * (2 * x + 2) + a2 * (-2 * y + 3);
        ++x;
      }
      --y;
    }
  }

  constexpr double kTwoPi = 2 * std::numbers::pi;
  // The signs must be read before the next lines take the absolute values.
  const bool radius_to_start = !whole && start < 0;
  const bool radius_to_end = !whole && end < 0;
  // The divisor is slightly over a full turn, so an angle of exactly two pi stays as it is instead
  // of becoming 0; an arc from 0 to two pi remains complete.
  start = std::fmod(std::abs(start), kTwoPi + 1e-9);
  end = std::fmod(std::abs(end), kTwoPi + 1e-9);
  auto on_arc = [&](int dx, int dy) {
    if (whole) return true;
    // The point's angle on the ellipse, counter-clockwise from the right (screen y grows downwards).
    double t = std::atan2(rx == 0 ? -dy : -static_cast<double>(dy) / std::max(ry, 1),
                          ry == 0 ? dx : static_cast<double>(dx) / std::max(rx, 1));
    if (t < 0) t += kTwoPi;
    constexpr double kSlack = 1e-9;
    if (start <= end) return t >= start - kSlack && t <= end + kSlack;
    // A start beyond the end means the arc passes through angle 0: from 270 to 90 degrees is the
    // right half.
    return t >= start - kSlack || t <= end + kSlack;
  };

  std::vector<std::pair<int, int>> points;
  for (const auto& [dx, dy] : quadrant) {
    for (const auto& [mx, my] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
      if (on_arc(mx * dx, my * dy)) points.emplace_back(x0 + mx * dx, y0 + my * dy);
    }
  }
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  // Mirroring a point on an axis yields it twice, for example when dx is 0. Under xor a second
  // write would undo the first, so duplicates go; unique needs the sorted order.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  {
    // The block ends the writer's life before the radius lines start plotting pixels.
    MaskedWriter writer(static_cast<uint8_t>(colour));
    for (const auto& [x, y] : points) {
      if (Visible(x, y)) writer.Add(x, y);
    }
  }
  auto radius_line = [&](double angle) {
    const int ex = x0 + static_cast<int>(std::lround(rx * std::cos(angle)));
    // Subtracted because screen y grows downwards: 90 degrees ends at y0 - ry.
    const int ey = y0 - static_cast<int>(std::lround(ry * std::sin(angle)));
    LinePixels(x0, y0, ex, ey, PatternPen(colour, 0xFFFF));
  };
  if (radius_to_start) radius_line(start);
  if (radius_to_end) radius_line(end);
}

}  // namespace kova::gfx

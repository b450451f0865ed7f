/*
 * Offers the drawing calls of the kernel on top of the general graphics services and the direct
 * VGA routines. Lines and boxes first take the one-shot style and write operation from the shared
 * graphics state; an operation from 1 to 3 sends them to the direct routines, otherwise they go to
 * the pattern routines. Arcs, circles, fills and images leave those modifiers alone, so a pending
 * one waits for the next line or box. Drawing runs with the pointer hidden unless HideMouseHeld
 * says the caller already manages it. Pictures are opened first, then placed from their header
 * fields.
 */
#include "gui/graphics/drawing.h"

#include <algorithm>
#include <numbers>

#include "gui/config/kernel_config.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/pcx_reader.h"
#include "gui/hw/vga_draw.h"

namespace kova {
namespace {

// Hides the pointer for one drawing call unless the caller holds it hidden.
class PointerHidden {
 public:
  // The decision is made once and kept, so the destructor matches it even if HideMouseHeld changes
  // in between.
  PointerHidden() : hide_(Graphics().HideMouseHeld == 0) {
    if (hide_) HideMouse();
  }
  ~PointerHidden() {
    if (hide_) ShowMouse();
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  bool hide_;
};

int Attribute(int32_t colour) {
  return static_cast<int>(colour & 0x0F);
}

// Packs the attribute into the low four bits and the operation from bit 11 up: colour 5 with
// operation 3 gives 5 + 6144 = 6149.
int16_t ColourOp(int32_t colour, int16_t op) {
  return static_cast<int16_t>(Attribute(colour) + 2048 * op);
}

// The one-shot modifiers are taken and reset together.
struct OneShot {
  uint16_t style;
  int16_t op;
  // Resetting here, before any drawing, means a modifier affects one call only. The style -1
  // becomes 0xFFFF as unsigned, a solid line.
  static OneShot Take() {
    GraphicsState& g = Graphics();
    OneShot taken{static_cast<uint16_t>(g.LineStyle), g.WriteOp};
    g.LineStyle = -1;
    g.WriteOp = 0;
    return taken;
  }
  // Operation 0 is plain replace and takes the general path, the only one that honours the line
  // style.
  bool direct() const { return op >= 1 && op <= 3; }
};

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

int16_t DrawLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour) {
  const OneShot modifiers = OneShot::Take();
  PointerHidden hidden;
  if (modifiers.direct()) {
    VgaLine(x1, y1, x2, y2, ColourOp(colour, modifiers.op));
  } else {
    gfx::PatternLine(x1, y1, x2, y2, Attribute(colour), modifiers.style);
  }
  return 0;
}

void Line(int x1, int y1, int x2, int y2, int32_t colour, int16_t style) {
  int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1);
  int16_t c = static_cast<int16_t>(x2), d = static_cast<int16_t>(y2);
  // DrawLine takes the style from the shared state, so it must be set just before the call. A
  // pending WriteOp still applies.
  Graphics().LineStyle = style;
  DrawLine(a, b, c, d, colour);
}

void Box(int x1, int y1, int x2, int y2, int32_t colour, bool filled, int16_t style) {
  int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1);
  int16_t c = static_cast<int16_t>(x2), d = static_cast<int16_t>(y2);
  int16_t fill = filled ? -1 : 0;
  Graphics().LineStyle = style;
  DrawBox(a, b, c, d, colour, fill);
}

// A filled box uses no line style, yet the pending style is consumed all the same.
int16_t DrawBox(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour, int16_t& fill) {
  const OneShot modifiers = OneShot::Take();
  const bool filled = fill == -1;
  // Clears the caller's variable too, so the fill request has to be made anew for each box.
  fill = 0;
  PointerHidden hidden;
  if (modifiers.direct()) {
    if (filled) {
      VgaFillBox(x1, y1, x2, y2, ColourOp(colour, modifiers.op));
    } else {
      VgaFrameBox(x1, y1, x2, y2, ColourOp(colour, modifiers.op));
    }
  } else if (filled) {
    gfx::FilledBox(x1, y1, x2, y2, Attribute(colour));
  } else {
    gfx::PatternBox(x1, y1, x2, y2, Attribute(colour), modifiers.style);
  }
  return 0;
}

// The conversion keeps the sign, and a negative angle makes Ellipse draw the radius to that end as
// well: -90 draws the arc end at 90 degrees plus its radius.
int16_t DrawArc(double& cx, double& cy, double& radius, int32_t& colour, double& start, double& end) {
  PointerHidden hidden;
  gfx::Ellipse(cx, cy, radius, Attribute(colour), start * kRadiansPerDegree, end * kRadiansPerDegree,
               gfx::DefaultAspect(), false);
  return 0;
}

int16_t DrawCircle(double& cx, double& cy, double& radius, int32_t& colour) {
  PointerHidden hidden;
  // With the last argument true the two angles are ignored.
  gfx::Ellipse(cx, cy, radius, Attribute(colour), 0, 0, gfx::DefaultAspect(), true);
  return 0;
}

int16_t DrawEllipse(double& cx, double& cy, double& radius, double& aspect, int32_t& colour) {
  PointerHidden hidden;
  gfx::Ellipse(cx, cy, radius, Attribute(colour), 0, 0, aspect, true);
  return 0;
}

int16_t FloodFill(int16_t& x, int16_t& y, int32_t& colour) {
  PointerHidden hidden;
  // Fill and border are the same attribute, so the fill spreads over other colours until it meets
  // pixels already in its own.
  gfx::Paint(x, y, Attribute(colour), Attribute(colour));
  return 0;
}

int16_t SaveImage(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, std::vector<int16_t>& image) {
  PointerHidden hidden;
  gfx::GetImage(x1, y1, x2, y2, image);
  return 0;
}

int16_t PutImage(int16_t& x, int16_t& y, const std::vector<int16_t>& image, int16_t& mode) {
  // Checked before the cast, so only the values 0 to 4 reach PutMode.
  if (mode < 0 || mode > 4) return 0;
  PointerHidden hidden;
  gfx::PutImage(x, y, image, static_cast<gfx::PutMode>(mode));
  return 0;
}

int16_t ShowPicture(std::string& file, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& border,
                    int32_t& colour) {
  // FileExists answers -1 for a file that is there.
  if (file.empty() || FileExists(file) != -1) return kPictureNotFound;
  std::string header(kPcxCallerBufferSize, '\0');
  if (PcxOpen(file, header) == 0) return kPictureCannotOpen;
  // Columns count from 1 in steps of eight pixels, so the left edge moves down to a multiple of 8:
  // x1 = 20 gives column 3, which starts at pixel 16.
  const int column = std::max(x1 / 8, 0) + 1;
  const int picture_width = PcxHeaderWord(header, kPcxXmax) - PcxHeaderWord(header, kPcxXmin) + 1;
  const int picture_height = PcxHeaderWord(header, kPcxYmax) - PcxHeaderWord(header, kPcxYmin) + 1;
  const int screen_height = gfx::VisibleHeight();
  // The place is cut to the rectangle and to the screen, so nothing lands in the off-screen memory.
  const int width = std::min({picture_width, x2 - x1 + 1, gfx::kScreenWidth - (column - 1) * 8});
  const int height = std::min({picture_height, y2 - y1 + 1, screen_height - y1});
  PointerHidden hidden;
  if (border == -1) {
    // One pixel left of the picture's real start: column 3 gives 24 - 9 = 15, next to pixel 16.
    // The other sides follow the requested rectangle, not the picture's size.
    int16_t bx1 = static_cast<int16_t>(column * 8 - 9), by1 = static_cast<int16_t>(y1 - 1);
    int16_t bx2 = static_cast<int16_t>(x2 + 1), by2 = static_cast<int16_t>(y2 + 1), no_fill = 0;
    const int16_t held = Graphics().HideMouseHeld;
    // The pointer is already hidden here; a non-zero value keeps the nested DrawBox from hiding
    // and showing it again.
    Graphics().HideMouseHeld = -1;
    DrawBox(bx1, by1, bx2, by2, colour, no_fill);
    Graphics().HideMouseHeld = held;
  }
  // The border is drawn by now, and the result is still 0 when no picture part is shown.
  if (width <= 0 || height <= 0 || y1 < 0) {
    PcxShow(0, 1, -1, -1, 0);  // closes the file
    return 0;
  }
  // The right limit counts in the picture's own coordinates, hence Xmin is added; the last row
  // counts from 0.
  PcxShow(y1, static_cast<int16_t>(column), static_cast<int16_t>(PcxHeaderWord(header, kPcxXmin) + width - 1),
          static_cast<int16_t>(height - 1), 0);
  return 0;
}

// The picture goes where its own header places it. If it is missing or cannot be opened, control
// falls through to the plain desktop colour.
int16_t ShowDesktopPicture(std::string& file) {
  std::string header(kPcxCallerBufferSize, '\0');
  if (!file.empty() && FileExists(file) == -1 && PcxOpen(file, header) != 0) {
    const int x_min = PcxHeaderWord(header, kPcxXmin), y_min = PcxHeaderWord(header, kPcxYmin);
    const int x_max = PcxHeaderWord(header, kPcxXmax), y_max = PcxHeaderWord(header, kPcxYmax);
    const int top = std::max(y_min, 0);
    // Cut at the last screen row: a picture from row 0 to 599 on a 480-row screen ends at row 479.
    const int last_row = std::min(y_max - y_min, std::min(480, gfx::VisibleHeight()) - 1 - top);
    PointerHidden hidden;
    if (last_row < 0 || x_min >= gfx::kScreenWidth) {
      PcxShow(0, 1, -1, -1, 0);
    } else {
      PcxShow(static_cast<int16_t>(top), static_cast<int16_t>(std::max(x_min, 0) / 8 + 1),
              static_cast<int16_t>(x_max), static_cast<int16_t>(last_row), 0);
    }
    return 0;
  }
  const int32_t desktop = Config().DeskTopcolr;
  // With -1 the screen is left as it is.
  if (desktop != -1) {
    PointerHidden hidden;
    gfx::FilledBox(0, 0, Screen().ScreenMaxX, Screen().ScreenMaxY, Attribute(desktop));
  }
  return 0;
}

}  // namespace kova

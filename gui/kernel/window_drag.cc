/*
 * Moves a window's outline with the mouse and hands back the rectangle where it was dropped. The
 * window itself is not redrawn here: a drop sets WindowMoving, and the caller closes the window
 * and opens it at the new place.
 */
#include "gui/kernel/window_drag.h"

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/hot_spot_state.h"
#include "gui/kernel/window_state.h"

namespace kova {
namespace {

constexpr int16_t kKeyEnter = 13;
constexpr int16_t kKeyEsc = 27;
constexpr int16_t kLeftButton = 1;
constexpr int16_t kRightButton = 2;

void ReadMouse(HotSpotState& hs) {
  MouseGetState(hs.MouseX, hs.MouseY, hs.MouseButtons);
}

// Drawing the same outline twice removes it, so each call that shows one needs a second with the
// same rectangle and colour.
void XorOutline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  int32_t c = colour;
  int16_t fill = 0;
  Graphics().WriteOp = 3;
  DrawBox(x1, y1, x2, y2, c, fill);
}

}  // namespace

// A remainder of 4 goes down and 5 goes up: 100 gives 96, 101 gives 104.
int16_t SnapDropX(int16_t x) {
  const int snapped = (x / 8) * 8 + (x % 8 > 4 ? 8 : 0);
  return static_cast<int16_t>(snapped);
}

int16_t DragWindow(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour) {
  HotSpotState& hs = HotSpots();
  const ScreenState& screen = Screen();
  const int16_t move_size_check = Config().MoveSizeCheck;
  ReadMouse(hs);
  const int16_t dx = static_cast<int16_t>(hs.MouseX - x1), dy = static_cast<int16_t>(hs.MouseY - y1);
  const int16_t w = static_cast<int16_t>(x2 - x1), h = static_cast<int16_t>(y2 - y1);
  // The limits hold the pointer where the outline fits. With a right edge of 639, a width of 260
  // and a grip of 10, x runs from 10 to 389 and the left edge from 0 to 379.
  int16_t x_min = dx, x_max = static_cast<int16_t>(screen.ScreenMaxX + dx - w);
  int16_t y_min = dy, y_max = static_cast<int16_t>(screen.ScreenMaxY + dy - h);
  SetMouseLimits(x_min, x_max, y_min, y_max);

  int16_t ox = static_cast<int16_t>(hs.MouseX - dx), oy = static_cast<int16_t>(hs.MouseY - dy);
  XorOutline(ox, oy, static_cast<int16_t>(ox + w), static_cast<int16_t>(oy + h), colour);
  // In this mode a click drops the window, so the press that began the move must end first.
  if (move_size_check == -1) WaitMouseRelease();

  bool dropped = false;
  for (;;) {
    const int16_t key = KbPeek();
    if (key != 0) KbTake();
    ReadMouse(hs);
    const int16_t nx = static_cast<int16_t>(hs.MouseX - dx), ny = static_cast<int16_t>(hs.MouseY - dy);
    if (nx != ox || ny != oy) {
      XorOutline(ox, oy, static_cast<int16_t>(ox + w), static_cast<int16_t>(oy + h), colour);
      ox = nx;
      oy = ny;
      XorOutline(ox, oy, static_cast<int16_t>(ox + w), static_cast<int16_t>(oy + h), colour);
    }
    if (move_size_check == -1) {
      if ((hs.MouseButtons & kRightButton) || key == kKeyEsc) break;
      if ((hs.MouseButtons & kLeftButton) || key == kKeyEnter) {
        dropped = true;
        break;
      }
    } else if (!(hs.MouseButtons & kLeftButton)) {
      dropped = true;
      break;
    }
  }
  XorOutline(ox, oy, static_cast<int16_t>(ox + w), static_cast<int16_t>(oy + h), colour);
  KbFlush();
  WaitMouseRelease();

  int16_t full_x_min = 0, full_x_max = screen.ScreenMaxX, full_y_min = 0, full_y_max = screen.ScreenMaxY;
  SetMouseLimits(full_x_min, full_x_max, full_y_min, full_y_max);
  if (!dropped) return kDragCancelled;
  // The corners change on a drop alone. With width 257, 382 rounds to 384, whose right edge 641 is
  // too far, so 376 is used.
  x1 = SnapDropX(ox);
  if (x1 + w > screen.ScreenMaxX) x1 = static_cast<int16_t>(x1 - 8);  // rounding up must not leave the screen
  y1 = oy;
  x2 = static_cast<int16_t>(x1 + w);
  y2 = static_cast<int16_t>(y1 + h);
  Windows().WindowMoving = -1;
  return kDragDropped;
}

}  // namespace kova

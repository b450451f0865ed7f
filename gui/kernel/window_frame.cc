/*
 * Draws a window's frame, title bar and close box, and follows a mouse press on that box.
 * Coordinates come from the caller, but the border type, title position and flags come from the
 * top slot, so that slot must describe the window being drawn. DrawTitleBar paints its background
 * first, then the close box, the bar and the text.
 */
#include "gui/kernel/window_frame.h"

#include <string_view>

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/mouse_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/kernel/decorations.h"
#include "gui/kernel/hot_spot_state.h"
#include "gui/kernel/window_state.h"

namespace kova {
namespace {

constexpr int16_t kTitleFont = 1;
constexpr int kTitleFontHeight = 14;

// Any type other than 0 counts as width 0, even one with a thin outline, so the title bar then
// starts one pixel inside the rectangle.
int BorderWidthOf(const WindowSlot& slot) {
  return slot.BorderType == 0 ? Config().Borderwid : 0;
}

// The close box's edges for the top slot's window at (x1, y1).
struct BoxEdges {
  int left, top, right, bottom;
};
// With x1 = 40 and border 3 the box runs from 45 to 61, both edges included.
BoxEdges MenuBoxEdges(int x1, int y1) {
  const int c = BorderWidthOf(TopSlot());
  const int left = x1 + c + 2, top = y1 + c + 2;
  return {left, top, left + 16, top + 16};
}

void DrawMenuBoxRaised(const BoxEdges& e) {
  int16_t x = static_cast<int16_t>(e.left), y = static_cast<int16_t>(e.top), w = 16, h = 16, style = 0,
          outline = -1;
  int32_t face = Config().FaceColour;
  Panel3D(x, y, w, h, style, outline, face);
  Box(e.left + 4, e.top + 7, e.right - 4, e.bottom - 7, Config().ShadowColour, true);
  Box(e.left + 4, e.top + 7, e.right - 4, e.bottom - 8, 0, true);
}

// Pressed: a flat face with a dark outline and dark top and left inner edges, the bar one pixel right and
// down.
void DrawMenuBoxPressed(const BoxEdges& e) {
  Box(e.left, e.top, e.right, e.bottom, Config().FaceColour, true);
  Box(e.left, e.top, e.right, e.bottom, 0, false);
  Line(e.left + 1, e.top + 1, e.right - 1, e.top + 1, 0);
  Line(e.left + 1, e.top + 1, e.left + 1, e.bottom - 1, 0);
  Box(e.left + 5, e.top + 8, e.right - 3, e.bottom - 6, Config().ShadowColour, true);
  Box(e.left + 5, e.top + 8, e.right - 3, e.bottom - 7, 0, true);
}

bool OnBox(const BoxEdges& e, int x, int y) {
  return e.left <= x && x <= e.right && e.top <= y && y <= e.bottom;
}

}  // namespace

// The result may refer to the argument, which must then outlive it; the placeholder is static for
// the same reason.
const std::string& ShownTitle(const std::string& trimmed) {
  static const std::string no_title = kNoTitle;
  return trimmed.empty() ? no_title : trimmed;
}

// A width of 0 draws the outline alone, and a negative one draws the band without corner marks.
int16_t DrawFrame(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& width, int32_t& colour) {
  const int32_t outline = Config().Outlinecolr;
  Box(x1, y1, x2, y2, outline, false);
  if (width == 0) return 0;
  const bool marks = width > 0;
  const int w = marks ? width : -width;
  Box(x1 + 1, y1 + 1, x2 - 1, y1 + w, colour, true);
  Box(x1 + 1, y1 + 1, x1 + w, y2 - 1, colour, true);
  Box(x2 - 1, y1 + 1, x2 - w, y2 - 1, colour, true);
  Box(x1 + 1, y2 - w, x2 - 1, y2 - 1, colour, true);
  // Drawn after the four strips, as it takes over the innermost pixel of the band.
  Box(x1 + w, y1 + w, x2 - w, y2 - w, outline, false);
  if (!marks) return 0;
  const int d = w + 20;
  Line(x1, y1 + d, x1 + w, y1 + d, outline);
  Line(x1, y2 - d, x1 + w, y2 - d, outline);
  Line(x2, y1 + d, x2 - w, y1 + d, outline);
  Line(x2, y2 - d, x2 - w, y2 - d, outline);
  Line(x1 + d, y1, x1 + d, y1 + w, outline);
  Line(x2 - d, y1, x2 - d, y1 + w, outline);
  Line(x1 + d, y2, x1 + d, y2 - w, outline);
  Line(x2 - d, y2, x2 - d, y2 - w, outline);
  return 0;
}

// Draws the bar inactive, active, or active without touching the close box. A window with no title
// bar returns before the font is changed, yet still uses up the record's TitlePos.
int16_t DrawTitleBar(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& state, const std::string& title) {
  WindowSlot& slot = TopSlot();
  WindowRec& rec = TheWindowRec();
  if (slot.NoTitleBar != 0) {
    if (rec.KeepFields == 0) rec.TitlePos = 0;
    return 0;
  }
  const KernelConfig& config = Config();
  const int16_t saved_font = Fonts().CurrentFont;
  SelectFont(kTitleFont);
  const int c = BorderWidthOf(slot);
  const int L = x1 + c + 1, T = y1 + c + 1, R = x2 - c - 1, B = y1 + c + kTitleFontHeight + 5;
  const bool inactive = state == kTitleInactive;
  const int32_t bar = inactive ? config.InActTitlebarcolr : config.Titlebarcolr;
  const int32_t text = inactive ? config.InActTitlebartextcolr : config.Titlebartextcolr;

  // m is the space kept at the left: 19 for the 16-pixel box and its margins, 1 without a box.
  int m = 0;
  if (state == kTitleActiveBarOnly) {
    m = slot.NoMenuBox != 0 ? 1 : 19;
  } else {
    HideMouse();
    Box(L, T, R, B, config.ActDialogBoxcolr, true);
    if (slot.NoMenuBox != 0) {
      m = 1;
    } else {
      int16_t request = kMenuBoxDrawOnly;
      DrawMenuBox(x1, y1, request);
      m = 19;
    }
  }
  Box(L + m + 1, T + 2, R - 2, B - 2, bar, true);

  int text_x = 0;
  if (slot.TitlePos == -1) {
    text_x = L + m + 4;
  } else if (slot.TitlePos > 0) {
    text_x = L + m + slot.TitlePos;
  } else {
    // Centring assumes 8 pixels per character and ignores m, so a long title can start left of the
    // bar.
    text_x = L + (R - L) / 2 - static_cast<int>(title.size() * 8) / 2;
  }
  int16_t tx = static_cast<int16_t>(text_x), ty = static_cast<int16_t>(T + 3), underline = 0;
  int32_t colours = PackTextColours(text, bar);
  DrawText(tx, ty, title, underline, colours);

  if (state == kTitleActiveBarOnly) {
    // The other two states draw the title without storing it.
    slot.Title = std::string(TrimBlanks(title));
  } else {
    // A fixed window shows no outline round its bar, but a line below the title area instead.
    if (slot.Fixed == 0) {
      Box(L + m, T + 1, R - 1, B - 1, config.Outlinecolr, false);
    } else if (slot.Fixed == -1) {
      Box(L + m, T + 1, R - 1, B - 1, bar, false);
      Line(L, T + 19, R, T + 19, config.Outlinecolr);
    }
    ShowMouse();
  }
  SelectFont(saved_font);
  if (rec.KeepFields == 0) rec.TitlePos = 0;
  return 0;
}

// Either draws the box and sets the request to 0, or follows a press: 0 means the pointer was not
// on the box, -1 that it left, kHsHit that the button was released on it.
int16_t DrawMenuBox(int16_t& x1, int16_t& y1, int16_t& request) {
  const BoxEdges e = MenuBoxEdges(x1, y1);
  if (request == kMenuBoxDrawOnly) {
    DrawMenuBoxRaised(e);
    request = 0;
    return 0;
  }
  HotSpotState& hs = HotSpots();
  MouseGetState(hs.MouseX, hs.MouseY, hs.MouseButtons);
  if (!OnBox(e, hs.MouseX, hs.MouseY)) return 0;
  DrawMenuBoxPressed(e);
  int16_t result = -1;
  // Leaving the box ends the loop at once, even with the button still down, so moving back does
  // not resume the press. If the button is already up on the first pass, that counts as a hit.
  for (;;) {
    MouseGetState(hs.MouseX, hs.MouseY, hs.MouseButtons);
    if (!OnBox(e, hs.MouseX, hs.MouseY)) break;  // dragged off while pressed
    if (!(hs.MouseButtons & 1)) {
      result = kHsHit;
      break;
    }
  }
  // Both ways out of the loop come here, so the box never stays pressed.
  DrawMenuBoxRaised(e);
  return result;
}

}  // namespace kova

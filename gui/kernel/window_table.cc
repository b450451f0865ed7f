#include "gui/kernel/window_table.h"

#include <string_view>

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/screen_stack.h"
#include "gui/graphics/text.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/decorations.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

// Seven windows and the overflow box above them.
constexpr int16_t kSaveLevels = 8;
constexpr int16_t kTitleFont = 1;
constexpr int kTitleFontHeight = 14;

OverflowBoxHandler overflow_handler = nullptr;

std::string TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

const std::string& ShownTitle(const std::string& trimmed) {
  static const std::string no_title = kNoTitle;
  return trimmed.empty() ? no_title : trimmed;
}

void Box(int x1, int y1, int x2, int y2, int32_t colour, bool filled) {
  int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1), c = static_cast<int16_t>(x2),
          d = static_cast<int16_t>(y2);
  int16_t fill = filled ? -1 : 0;
  DrawBox(a, b, c, d, colour, fill);
}

void Line(int x1, int y1, int x2, int y2, int32_t colour) {
  int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1), c = static_cast<int16_t>(x2),
          d = static_cast<int16_t>(y2);
  DrawLine(a, b, c, d, colour);
}

int BorderWidthOf(const WindowSlot& slot) {
  return slot.BorderType == 0 ? Config().Borderwid : 0;
}

WindowSlot& TopSlot() {
  WindowState& ws = Windows();
  return ws.WindowTable[ws.WindowCount];
}

// Frame and title bar of the top slot, in the active (Bordercolr, state 0) or inactive colours.
void RedrawTopDecorations(bool active) {
  WindowSlot& slot = TopSlot();
  const KernelConfig& config = Config();
  if (slot.BorderType == 0) {
    int16_t x1 = slot.X1, y1 = slot.Y1, x2 = slot.X2, y2 = slot.Y2, w = config.Borderwid;
    int32_t colour = active ? config.Bordercolr : config.InActBordercolr;
    DrawFrame(x1, y1, x2, y2, w, colour);
  }
  if (slot.NoTitleBar == 0) {
    int16_t x1 = slot.X1, y1 = slot.Y1, x2 = slot.X2, state = active ? kTitleActive : kTitleInactive;
    const std::string title = ShownTitle(slot.Title);
    DrawTitleBar(x1, y1, x2, state, title);
  }
}

// The close box's edges for the top slot's window at (x1, y1).
struct BoxEdges {
  int left, top, right, bottom;
};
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

void ClearRecord(WindowRec& rec) {
  rec.User1 = rec.User2 = rec.User4 = rec.User5 = rec.User7 = 0;
  rec.Fixed = rec.NoMenuBox = rec.NoTitleBar = rec.BorderType = 0;
  rec.BackColor = 0;
  rec.User8 = rec.ClientStyle = rec.User9 = rec.User10 = rec.TitlePos = 0;
  rec.Title.assign(kTitleLength, ' ');
}

void ShowOverflowBox() {
  WindowState& ws = Windows();
  ws.OverflowBoxShowing = -1;
  if (overflow_handler != nullptr) {
    overflow_handler(kOverflowCaption, OverflowLines());
  } else {
    Refuse();
  }
  ws.OverflowBoxShowing = 0;
}

}  // namespace

WindowState& Windows() {
  static WindowState state;
  return state;
}

WindowRec& TheWindowRec() {
  static WindowRec rec;
  return rec;
}

void CreateWindowTable() {
  WindowState& ws = Windows();
  ws = WindowState{};
  WindowSlot& desktop = ws.WindowTable[0];
  desktop.Fixed = desktop.NoMenuBox = desktop.NoTitleBar = desktop.BorderType = -1;
}

std::array<std::string, 3> OverflowLines() {
  // The count as the number-to-text conversion writes it: a leading blank for a positive number.
  return {"There are to many Windows Open. The MAXIMUM", "number of Windows which may be open at one",
          "time are: " + std::string(" ") + std::to_string(kMaxWindows)};
}

void SetOverflowBoxHandler(OverflowBoxHandler handler) {
  overflow_handler = handler;
}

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
    text_x = L + (R - L) / 2 - static_cast<int>(title.size() * 8) / 2;
  }
  int16_t tx = static_cast<int16_t>(text_x), ty = static_cast<int16_t>(T + 3), underline = 0;
  int32_t colours = bar * 256 + text;
  DrawText(tx, ty, title, underline, colours);

  if (state == kTitleActiveBarOnly) {
    slot.Title = TrimBlanks(title);
  } else {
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
  for (;;) {
    MouseGetState(hs.MouseX, hs.MouseY, hs.MouseButtons);
    if (!OnBox(e, hs.MouseX, hs.MouseY)) break;  // dragged off while pressed
    if (!(hs.MouseButtons & 1)) {
      result = kHsHit;
      break;
    }
  }
  DrawMenuBoxRaised(e);
  return result;
}

int16_t StackWindow(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& direction) {
  WindowState& ws = Windows();
  HotSpotState& hs = HotSpots();
  const int16_t dir = direction;
  direction = 0;
  if (dir == kStackPush) {
    if (ws.WindowCount >= kWindowSlots - 1) return kStackNoFreeLevel;
    if (ws.WindowMoving == 0) RedrawTopDecorations(false);
    // The screen under the new window, with the covered window already drawn inactive.
    int16_t levels = kSaveLevels, mode = kStackSave;
    const int16_t saved = ScreenStack(x1, y1, x2, y2, levels, mode);
    if (saved != 0) {
      // Nothing was opened: the covered window stays the active one.
      if (ws.WindowMoving == 0) RedrawTopDecorations(true);
      return saved;
    }
    ws.SavedFocus[ws.WindowCount] = hs.FocusNumber;
    ws.WindowCount = static_cast<int16_t>(ws.WindowCount + 1);
    ws.WindowMoving = 0;
    return 0;
  }
  if (dir != kStackPop) return 0;
  if (ws.WindowCount == 0) return 0;  // nothing to close; the desktop stays
  int16_t levels = kSaveLevels, mode = kStackRestore;
  ScreenStack(x1, y1, x2, y2, levels, mode);
  hs.HsRequest = HsDropWindow;
  HotSpot();
  ws.WindowCount = static_cast<int16_t>(ws.WindowCount - 1);
  hs.HsRequest = HsWindowRange;
  HotSpot();
  hs.FocusNumber = ws.SavedFocus[ws.WindowCount];
  if (ws.WindowMoving == 0) RedrawTopDecorations(true);
  return 0;
}

int16_t OpenWindow() {
  WindowState& ws = Windows();
  WindowRec& rec = TheWindowRec();
  if (ws.WindowCount >= kWindowSlots - 1 || (ws.WindowCount >= kMaxWindows && ws.OverflowBoxShowing == 0)) {
    if (ws.WindowCount == kMaxWindows) ShowOverflowBox();
    return kTooManyWindows;
  }
  // The record as the caller gave it: redrawing the covered title bar resets the record's TitlePos.
  const WindowRec r = rec;
  const KernelConfig& config = Config();

  HideMouse();
  int16_t x1 = r.X1, y1 = r.Y1, x2 = r.X2, y2 = r.Y2, direction = kStackPush;
  if (const int16_t status = StackWindow(x1, y1, x2, y2, direction); status != 0) {
    ShowMouse();
    return status;
  }

  WindowSlot& slot = TopSlot();
  slot = WindowSlot{};
  slot.Title = TrimBlanks(r.Title);
  const bool panel = r.ClientStyle == -1 || r.ClientStyle == -2;
  slot.BackColor = panel ? config.WindowFaceColour : r.BackColor > 0 ? r.BackColor : config.ActDialogBoxcolr;

  const int bw = r.BorderType == 0 ? config.Borderwid : 0;
  if (panel) {
    const int top_offset = r.ClientStyle == -1 ? 20 : 19;
    int16_t px = static_cast<int16_t>(r.X1 + bw), py = static_cast<int16_t>(r.Y1 + bw + top_offset);
    int16_t pw = static_cast<int16_t>(r.X2 - r.X1 - 2 * bw);
    int16_t ph = static_cast<int16_t>(r.Y2 - r.Y1 - 2 * bw - top_offset);
    int16_t style = 0, outline = -1;
    int32_t face = config.WindowFaceColour;
    Panel3D(px, py, pw, ph, style, outline, face);
  } else {
    Box(r.X1 + bw + 1, r.Y1 + bw + 20, r.X2 - bw - 1, r.Y2 - bw - 1, slot.BackColor, true);
    Line(r.X1 + bw + 1, r.Y1 + bw + 20, r.X2 - bw - 1, r.Y1 + bw + 20, config.Outlinecolr);
  }

  if (r.BorderType == 0) {
    int16_t fx1 = r.X1, fy1 = r.Y1, fx2 = r.X2, fy2 = r.Y2, w = config.Borderwid;
    int32_t colour = config.Bordercolr;
    DrawFrame(fx1, fy1, fx2, fy2, w, colour);
  } else if (r.BorderType == -1) {
    Box(r.X1, r.Y1, r.X2, r.Y2, config.Outlinecolr, false);
  }

  HotSpotState& hs = HotSpots();
  hs.HsX1 = r.X1;
  hs.HsY1 = r.Y1;
  hs.HsX2 = r.X2;
  hs.HsY2 = r.Y2;
  hs.HsFixed = r.Fixed;
  hs.HsNoMenuBox = r.NoMenuBox;
  hs.HsNoTitleBar = r.NoTitleBar;
  hs.HsBorderType = r.BorderType;
  hs.HsTitlePos = r.TitlePos;
  hs.HsRequest = HsStoreWindow;
  HotSpot();

  int16_t tx1 = r.X1, ty1 = r.Y1, tx2 = r.X2, state = kTitleActive;
  DrawTitleBar(tx1, ty1, tx2, state, ShownTitle(slot.Title));

  if (r.KeepFields == 0) {
    ClearRecord(rec);
  } else if (r.KeepFields == -1) {
    rec.TitlePos = r.TitlePos;
    rec.KeepFields = 0;
  }
  ShowMouse();
  return 0;
}

int16_t CloseWindow() {
  WindowRec& rec = TheWindowRec();
  int16_t x1 = rec.X1, y1 = rec.Y1, x2 = rec.X2, y2 = rec.Y2, direction = kStackPop;
  StackWindow(x1, y1, x2, y2, direction);
  if (rec.KeepFields == 0) rec.TitlePos = 0;
  return 0;
}

}  // namespace kova

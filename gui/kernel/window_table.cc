/*
 * Opens and closes windows as a stack in which WindowTable[WindowCount] is the active window and
 * slot 0 the desktop. OpenWindow reads the caller's window record, has StackWindow save the screen
 * beneath and raise the count, then paints the window and hands its data to HotSpot. CloseWindow
 * has StackWindow restore the screen and the focus and lower the count. All of them share the
 * state behind Windows(), HotSpots() and TheWindowRec(), and CreateWindowTable has to set up the
 * desktop slot before the first window opens.
 */
#include "gui/kernel/window_table.h"

#include <string_view>

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/screen_stack.h"
#include "gui/graphics/text.h"
#include "gui/hw/mouse_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/kernel/decorations.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

// Seven windows and the overflow box above them.
constexpr int16_t kSaveLevels = 8;
OverflowBoxHandler overflow_handler = nullptr;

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

// The corners and KeepFields are left alone; CloseWindow later takes the corners of the area to
// restore from this same record.
void ClearRecord(WindowRec& rec) {
  rec.User1 = rec.User2 = rec.User4 = rec.User5 = rec.User7 = 0;
  rec.Fixed = rec.NoMenuBox = rec.NoTitleBar = rec.BorderType = 0;
  rec.BackColor = 0;
  rec.User8 = rec.ClientStyle = rec.User9 = rec.User10 = rec.TitlePos = 0;
  rec.Title.assign(kTitleLength, ' ');
}

void ShowOverflowBox() {
  WindowState& ws = Windows();
  // While this is -1, OpenWindow lets a window through at kMaxWindows, so the handler can open its
  // box as a window of its own.
  ws.OverflowBoxShowing = -1;
  if (overflow_handler != nullptr) {
    overflow_handler(kOverflowCaption, OverflowLines());
  } else {
    Refuse();
  }
  ws.OverflowBoxShowing = 0;
}

}  // namespace

void CreateWindowTable() {
  WindowState& ws = Windows();
  ws = WindowState{};
  WindowSlot& desktop = ws.WindowTable[0];
  // With these flags at -1, RedrawTopDecorations draws neither frame nor title bar when the
  // desktop is the top slot.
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

int16_t StackWindow(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& direction) {
  WindowState& ws = Windows();
  HotSpotState& hs = HotSpots();
  const int16_t dir = direction;
  // The caller's direction is consumed on each call, so it has to be set again before the next
  // one.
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
    // Stored under the count before it rises. Opening from count 2 fills SavedFocus[2]; closing
    // from 3 lowers the count to 2 and reads the same entry back.
    ws.SavedFocus[ws.WindowCount] = hs.FocusNumber;
    ws.WindowCount = static_cast<int16_t>(ws.WindowCount + 1);
    // A nonzero WindowMoving suppresses the redraw of the window beneath; a successful push ends
    // that.
    ws.WindowMoving = 0;
    return 0;
  }
  if (dir != kStackPop) return 0;
  if (ws.WindowCount == 0) return 0;  // nothing to close; the desktop stays
  int16_t levels = kSaveLevels, mode = kStackRestore;
  ScreenStack(x1, y1, x2, y2, levels, mode);
  // HsDropWindow is requested while WindowCount still names the closing window, HsWindowRange once
  // it names the one beneath. The focus is put back after both requests.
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
  // An earlier window may have used this slot, so nothing of it may remain.
  slot = WindowSlot{};
  slot.Title = std::string(TrimBlanks(r.Title));
  const bool panel = r.ClientStyle == -1 || r.ClientStyle == -2;
  slot.BackColor = panel ? config.WindowFaceColour : r.BackColor > 0 ? r.BackColor : config.ActDialogBoxcolr;

  const int bw = r.BorderType == 0 ? config.Borderwid : 0;
  if (panel) {
    const int top_offset = r.ClientStyle == -1 ? 20 : 19;
    int16_t px = static_cast<int16_t>(r.X1 + bw), py = static_cast<int16_t>(r.Y1 + bw + top_offset);
    int16_t pw = static_cast<int16_t>(r.X2 - r.X1 - 2 * bw);
    // With Y1 = 10, Y2 = 110, a border of 2 and an offset of 20, the panel starts at 32 and is 110
    // - 10 - 4 - 20 = 76 high.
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

  // 0 clears the record for the next window, -1 keeps it for this one opening and then falls back
  // to 0, and other values leave it as it is.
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

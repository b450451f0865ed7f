/*
 * Keeps the table of clickable control rectangles and decides what a mouse press or a Tab step
 * means for the top window. Callers fill the shared request block and call HotSpot, which runs the
 * request named by HsRequest and leaves its results in the same block. Rows belong to the window
 * slot equal to WindowCount when they were registered, so requests act on the top window and must
 * be made while it is still on top. Click and focus results are tab positions, row minus
 * RangeBase, so HsWindowRange has to be requested again once rows have been added or dropped.
 */
#include "gui/kernel/hot_spot.h"

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/interrupt_service.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/sound.h"

namespace kova {
namespace {

constexpr int16_t kLeftButton = 1;

using Row = std::array<int16_t, kHotSpotColumns>;

// Only the two x values decide, so a rectangle stored with both at 0 counts as free whatever its y
// values are.
bool RowFree(const Row& row) {
  return row[kHsColX1] == 0 && row[kHsColX2] == 0;
}

// The free test is needed because a cleared row holds 0 as its window, which would match a
// WindowCount of 0.
bool OwnedBy(const Row& row, int16_t window) {
  return !RowFree(row) && row[kHsColWindow] == window;
}

bool SameRectangle(const Row& row, const HotSpotState& hs) {
  return row[kHsColX1] == hs.HsX1 && row[kHsColY1] == hs.HsY1 && row[kHsColX2] == hs.HsX2 &&
         row[kHsColY2] == hs.HsY2;
}

void ReadMouse(HotSpotState& hs) {
  MouseGetState(hs.MouseX, hs.MouseY, hs.MouseButtons);
}

// The top window's row with exactly the request rectangle, or 0.
int FindTopRow(const HotSpotState& hs) {
  if (!hs.created) return 0;
  const int16_t top = Windows().WindowCount;
  for (int r = 1; r <= kHotSpotRows; ++r) {
    if (OwnedBy(hs.table[r], top) && SameRectangle(hs.table[r], hs)) return r;
  }
  return 0;
}

void Register(HotSpotState& hs) {
  if (!hs.created) {
    hs.table = {};
    hs.created = true;
    hs.FocusNumber = 1;
  }
  const int16_t top = Windows().WindowCount;
  hs.HsRequest = 0;
  int free_row = 0;
  // The scan goes on after the first free row, since a matching row may follow it. A match is left
  // untouched, so a control that registers again keeps its enabled and tab-stop values.
  for (int r = 1; r <= kHotSpotRows; ++r) {
    const Row& row = hs.table[r];
    if (!RowFree(row) && row[kHsColWindow] == top && SameRectangle(row, hs)) return;  // already registered
    if (free_row == 0 && RowFree(row)) free_row = r;
  }
  if (free_row == 0) return;  // table full: the control runs but clicks never find it
  Row& row = hs.table[free_row];
  row[kHsColX1] = hs.HsX1;
  row[kHsColY1] = hs.HsY1;
  row[kHsColX2] = hs.HsX2;
  row[kHsColY2] = hs.HsY2;
  row[kHsColWindow] = top;
  row[kHsColRow] = static_cast<int16_t>(free_row);
  row[kHsColEnabled] = hs.HsEnabled;
  row[kHsColTabStop] = hs.HsTabStop;
  hs.HsNewX1 = hs.HsNewY1 = hs.HsNewX2 = hs.HsNewY2 = 0;
  // Back to the defaults, so that special attributes set for one control do not carry over to the
  // next registration.
  hs.HsTabStop = -1;
  hs.HsEnabled = -1;
  hs.HsRow = static_cast<int16_t>(free_row);
}

// Takes the first unbroken run of the top window's rows: if it owns rows 5 to 8, first is 5, last
// 8 and base 4, giving tab positions 1 to 4. Without rows all three stay 0, which the users of the
// range read as the whole table.
void WindowRange(HotSpotState& hs) {
  hs.RangeFirst = hs.RangeLast = hs.RangeBase = 0;
  if (!hs.created) return;
  const int16_t top = Windows().WindowCount;
  for (int r = 1; r <= kHotSpotRows; ++r) {
    const bool owned = OwnedBy(hs.table[r], top);
    if (hs.RangeFirst == 0) {
      if (owned) {
        hs.RangeFirst = static_cast<int16_t>(r);
        hs.RangeBase = static_cast<int16_t>(r - 1);
      }
    } else if (!owned) {
      hs.RangeLast = static_cast<int16_t>(r - 1);
      return;
    }
  }
  // The top window's rows run to the end of the table.
  if (hs.RangeFirst != 0) hs.RangeLast = kHotSpotRows;
}

// Tab (step +1) and Shift+Tab (step -1): the next row of the top window that is enabled and a tab stop.
// After one full round without such a row the focus stays where it was.
void MoveFocus(HotSpotState& hs, int step) {
  if (!hs.created) return;
  if (hs.RangeFirst == 0 && hs.RangeLast == 0) {
    hs.RangeFirst = 1;
    hs.RangeLast = kHotSpotRows;
  }
  const int16_t top = Windows().WindowCount;
  // offset turns a tab position into a row: with the window's first row at 5 it is 4, so position
  // 3 means row 7.
  int offset = -1;
  for (int r = hs.RangeFirst; r <= hs.RangeLast && r <= kHotSpotRows; ++r) {
    if (OwnedBy(hs.table[r], top)) {
      offset = r - 1;
      break;
    }
  }
  if (offset < 0) return;  // no row of the top window
  const int first = hs.RangeFirst - hs.RangeBase;
  const int last = hs.RangeLast - hs.RangeBase;
  if (last < first) return;
  int focus = hs.FocusNumber;
  // The round has one try per position and ends on the starting one. With positions 1 to 4, a step
  // of +1 from 4 wraps to 1 and a step of -1 from 1 wraps to 4.
  for (int tries = 0; tries <= last - first; ++tries) {
    focus += step;
    if (focus > last) focus = first;
    if (focus < first) focus = last;
    const int r = focus + offset;
    // With the whole table as range, position plus offset can pass row 255; such positions are
    // skipped but still use up a try.
    if (r < 1 || r > kHotSpotRows) continue;
    const Row& row = hs.table[r];
    if (OwnedBy(row, top) && row[kHsColEnabled] == -1 && row[kHsColTabStop] == -1) {
      hs.FocusNumber = static_cast<int16_t>(focus);
      return;
    }
  }
}

// The title-bar zone of window w (m, bw as in ClickTest), strictly.
bool InTitleZone(const WindowSlot& w, int m, int bw, int x, int y) {
  return w.X1 + m + bw < x && x < w.X2 - bw && w.Y1 + bw + 2 < y && y < w.Y1 + bw + 20;
}

// Runs the drag of the top window and reports its result through FocusNumber and MoveTarget.
int16_t DragTopWindow(HotSpotState& hs, const WindowSlot& w) {
  // The drag works on copies, so the window's slot keeps its old rectangle; the dropped one is
  // handed over in MoveTarget, with focus 0 as the sign of a move.
  int16_t x1 = w.X1, y1 = w.Y1, x2 = w.X2, y2 = w.Y2;
  int32_t colour = 11;
  if (DragWindow(x1, y1, x2, y2, colour) != kDragDropped) return 0;
  hs.FocusNumber = 0;
  Windows().MoveTarget = Rect16{x1, y1, x2, y2};
  return kHsHit;
}

// The tests run from title bar to close box to controls, and the first that applies decides. The
// request is cleared even while the lock is set, but the mouse is then not read.
int16_t ClickTest(HotSpotState& hs) {
  hs.HsRequest = 0;
  if (hs.ClickTestLock != 0) return 0;
  ReadMouse(hs);
  const WindowState& ws = Windows();
  const WindowSlot& w = ws.WindowTable[ws.WindowCount];
  const KernelConfig& config = Config();
  const int bw = w.BorderType == 0 ? config.Borderwid : 0;
  const int m = w.NoMenuBox == 0 ? 20 : 3;
  const bool title_bar = w.NoTitleBar == 0 && ws.WindowCount > 0;

  // 1. The title bar: refused, or the start of a drag (a press that leaves the zone goes on below).
  if (title_bar && InTitleZone(w, m, bw, hs.MouseX, hs.MouseY)) {
    if (w.Fixed != 0) {
      Refuse();
      return 0;
    }
    if (config.MoveSizeCheck == 0) return DragTopWindow(hs, w);
    if (config.MoveSizeCheck == -1) {
      bool left_zone = false;
      // Follows the press until the left button is up or the pointer leaves the zone. Each read
      // updates the shared mouse words, so after leaving, the tests below use the new position.
      while (hs.MouseButtons & kLeftButton) {
        ReadMouse(hs);
        if (!InTitleZone(w, m, bw, hs.MouseX, hs.MouseY)) {
          left_zone = true;
          break;
        }
      }
      if (!left_zone) return DragTopWindow(hs, w);  // released on the title bar
    }
  }

  // 2. The close box.
  if (title_bar && w.X1 + bw < hs.MouseX && hs.MouseX < w.X1 + bw + m && w.Y1 + bw < hs.MouseY &&
      hs.MouseY < w.Y1 + bw + 20) {
    if (w.NoMenuBox == 0) {
      int16_t x1 = w.X1, y1 = w.Y1, request = 0;
      if (DrawMenuBox(x1, y1, request) == kHsHit) {
        hs.FocusNumber = -1;
        return kHsHit;
      }
      return 0;
    }
    Refuse();
    return 0;
  }

  // 3. The controls of the top window.
  if (hs.created) {
    // An unset range means the whole table, here only in local variables, while MoveFocus stores
    // it in the state.
    int first = hs.RangeFirst, last = hs.RangeLast;
    if (first == 0 && last == 0) {
      first = 1;
      last = kHotSpotRows;
    }
    for (int r = first; r <= last && r <= kHotSpotRows; ++r) {
      const Row& row = hs.table[r];
      if (!OwnedBy(row, ws.WindowCount)) continue;
      // Both -1 and -2 accept clicks; MoveFocus accepts only -1, which is what keeps -2 out of the
      // tab order.
      if (row[kHsColEnabled] != -1 && row[kHsColEnabled] != -2) continue;
      if (row[kHsColX1] < hs.MouseX && hs.MouseX < row[kHsColX2] && row[kHsColY1] < hs.MouseY &&
          hs.MouseY < row[kHsColY2]) {
        // Row 7 with RangeBase 4 becomes focus 3. If rectangles overlap, the lowest row wins.
        hs.FocusNumber = static_cast<int16_t>(row[kHsColRow] - hs.RangeBase);
        return kHsHit;
      }
    }
  }

  // 4. Nothing: silent on the desktop of a single window, refused outside the top window.
  if (ws.WindowCount <= 1) return 0;
  if (hs.MouseX < w.X1 || hs.MouseX > w.X2 || hs.MouseY < w.Y1 || hs.MouseY > w.Y2) Refuse();
  return 0;
}

}  // namespace

int16_t HotSpot() {
  HotSpotState& hs = HotSpots();
  // Copied because the handlers clear HsRequest, and the shared cases still need to tell next from
  // previous and enable from disable.
  const int16_t request = hs.HsRequest;
  switch (request) {
    case HsRegister:
      Register(hs);
      return 0;
    case HsClickTest:
      return ClickTest(hs);
    // Ownership is compared with the current WindowCount, so this must run before the closing
    // window is taken off the count.
    case HsDropWindow: {
      hs.HsRequest = 0;
      ReadMouse(hs);
      if (hs.created) {
        const int16_t top = Windows().WindowCount;
        for (int r = 1; r <= kHotSpotRows; ++r) {
          if (OwnedBy(hs.table[r], top)) hs.table[r] = Row{};
        }
      }
      return kHsHit;
    }
    case HsNextFocus:
    case HsPrevFocus:
      hs.HsRequest = 0;
      MoveFocus(hs, request == HsNextFocus ? 1 : -1);
      return 0;
    case HsWindowRange:
      hs.HsRequest = 0;
      WindowRange(hs);
      return 0;
    case HsStoreWindow: {
      hs.HsRequest = 0;
      WindowState& ws = Windows();
      // Writes to the slot at WindowCount, so the count must already include the new window.
      WindowSlot& slot = ws.WindowTable[ws.WindowCount];
      slot.X1 = hs.HsX1;
      slot.Y1 = hs.HsY1;
      slot.X2 = hs.HsX2;
      slot.Y2 = hs.HsY2;
      slot.Fixed = hs.HsFixed;
      slot.NoMenuBox = hs.HsNoMenuBox;
      slot.NoTitleBar = hs.HsNoTitleBar;
      slot.BorderType = hs.HsBorderType;
      slot.TitlePos = hs.HsTitlePos;
      return 0;
    }
    case HsEnable:
    case HsDisable: {
      hs.HsRequest = 0;
      const int r = FindTopRow(hs);
      if (r == 0) return 0;
      hs.table[r][kHsColEnabled] = request == HsEnable ? -1 : 0;
      return kHsHit;
    }
    case HsMoveSpot: {
      hs.HsRequest = 0;
      const int r = FindTopRow(hs);
      if (r == 0) return 0;
      // The window and row-number columns stay, so the control keeps its tab position. Both
      // attributes are overwritten too, so the caller must set them along with the new rectangle.
      Row& row = hs.table[r];
      row[kHsColX1] = hs.HsNewX1;
      row[kHsColY1] = hs.HsNewY1;
      row[kHsColX2] = hs.HsNewX2;
      row[kHsColY2] = hs.HsNewY2;
      row[kHsColEnabled] = hs.HsEnabled;
      row[kHsColTabStop] = hs.HsTabStop;
      return 0;
    }
    case HsSetFocus:
      hs.HsRequest = 0;
      if (hs.HsFocusAfter < 1) hs.HsFocusAfter = 1;
      hs.FocusNumber = hs.HsFocusAfter;
      return 0;
    case HsReadSpot: {
      if (hs.HsRow < 1 || hs.HsRow > kHotSpotRows) {
        hs.HsRequest = 0;
        return 0;
      }
      const Row row = hs.created ? hs.table[hs.HsRow] : Row{};
      hs.HsX1 = row[kHsColX1];
      hs.HsY1 = row[kHsColY1];
      hs.HsX2 = row[kHsColX2];
      hs.HsY2 = row[kHsColY2];
      // HsRequest carries the owning window out here, so it must be set again before the next
      // call.
      hs.HsRequest = row[kHsColWindow];
      hs.HsEnabled = row[kHsColEnabled];
      hs.HsTabStop = row[kHsColTabStop];
      hs.HsNewX1 = hs.HsNewY1 = hs.HsNewX2 = hs.HsNewY2 = 0;
      return kHsHit;
    }
    default:
      hs.HsRequest = 0;
      return 0;
  }
}

}  // namespace kova

// The hot-spot table: every control rectangle of every open window, the tab order within the top window,
// the focus number and the dispatch of clicks that land outside the running control.
//
// HotSpotTable layout: 16-bit words, rows 1-255, columns 0-8 (row 0 and column 0 unused):
//
//   column  meaning
//   1-4     X1, Y1, X2, Y2 of the control in pixels
//   5       slot number of the owning window (WindowCount at registration)
//   6       the row's own number
//   7       Enabled: -1 enabled, 0 disabled, -2 clickable but skipped by Tab
//   8       TabStop: -1 takes part in Tab cycling
//
// A row is free when its columns 1 and 3 are both 0. Rows are taken first-free from row 1, so the rows of one
// window lie together after those of the windows below it; the tab position of row r in the top window is
// r - RangeBase.
#pragma once

#include <array>
#include <cstdint>

namespace kova {

inline constexpr int kHotSpotRows = 255;
inline constexpr int kHotSpotColumns = 9;

enum HotSpotColumn : int {
  kHsColX1 = 1,
  kHsColY1 = 2,
  kHsColX2 = 3,
  kHsColY2 = 4,
  kHsColWindow = 5,
  kHsColRow = 6,
  kHsColEnabled = 7,
  kHsColTabStop = 8,
};

// Request codes of HotSpot.
inline constexpr int16_t HsRegister = -1;
inline constexpr int16_t HsClickTest = -2;
inline constexpr int16_t HsDropWindow = -3;
inline constexpr int16_t HsNextFocus = -4;
inline constexpr int16_t HsPrevFocus = -5;
inline constexpr int16_t HsWindowRange = -6;
inline constexpr int16_t HsStoreWindow = -7;
inline constexpr int16_t HsEnable = -8;
inline constexpr int16_t HsDisable = -9;
inline constexpr int16_t HsMoveSpot = -10;
inline constexpr int16_t HsSetFocus = -11;
inline constexpr int16_t HsReadSpot = -12;

// Answers of HotSpot and results of the window routines.
inline constexpr int16_t kHsHit = -2;
inline constexpr int16_t kDragDropped = 13;
inline constexpr int16_t kDragCancelled = 27;

// The kernel's refusal signal: two 1/48 notes, then the wait for the mouse buttons to be released.
inline constexpr const char* kRefusalTune = "L48N62L48N52";

struct HotSpotState {
  // The table; `created` turns true on the first HsRegister (which zero-fills it and sets FocusNumber 1).
  bool created = false;
  std::array<std::array<int16_t, kHotSpotColumns>, kHotSpotRows + 1> table{};

  // The request block, written by the caller before HotSpot.
  int16_t HsRequest = 0;
  int16_t HsX1 = 0, HsY1 = 0, HsX2 = 0, HsY2 = 0;
  int16_t HsNewX1 = 0, HsNewY1 = 0, HsNewX2 = 0, HsNewY2 = 0;
  int16_t HsTabStop = -1, HsEnabled = -1;
  int16_t HsRow = 0;
  // HsStoreWindow: the new window's attributes, copied with HsX1..HsY2 into its WindowTable slot.
  int16_t HsFixed = 0, HsNoMenuBox = 0, HsNoTitleBar = 0, HsBorderType = 0, HsTitlePos = 0;
  // HsSetFocus: the button's focus-after value; raised to at least 1 (written back) and taken as the focus.
  int16_t HsFocusAfter = 0;

  // Focus state: the tab position of the focus within the top window; -1 after the close box was used,
  // 0 after the window was dragged (to MoveTarget, window_table.h).
  int16_t FocusNumber = 0;
  // The rows of the top window, from HsWindowRange: first, last, and first - 1.
  int16_t RangeFirst = 0, RangeLast = 0, RangeBase = 0;

  // While not 0, HsClickTest does nothing and answers 0 (a list box sets it while it runs).
  int16_t ClickTestLock = 0;

  // The mouse as HsClickTest and HsDropWindow last read it; the controls share these words.
  int16_t MouseX = 0, MouseY = 0, MouseButtons = 0;
};

// The process-wide hot-spot state, as the application, the window code and the controls address it alike.
HotSpotState& HotSpots();

// Empties the hot-spot state (done by ReadIniFile): no table, current rectangle 0, pending request 0, the
// two row attributes -1, current row 0, no range, focus 0, click test unlocked.
void ResetHotSpotState();

// Carries out HsRequest on the request block. Answers 0 or -2 as each request says:
//   HsRegister     registers HsX1..HsY2 for the top window (a row of that window with the same rectangle is
//                  reused); fills HsRow, clears HsNew*, sets HsTabStop / HsEnabled back to -1.
//   HsClickTest    the click dispatch (title-bar drag, close box, another control, nothing); -2 when the
//                  running control must end its turn, FocusNumber then says why.
//   HsDropWindow   frees every row of the top window; -2.
//   HsNextFocus    FocusNumber moves to the next (HsPrevFocus: previous) row of the top window that is
//   HsPrevFocus    enabled and a tab stop, wrapping; unchanged after one round without one.
//   HsWindowRange  RangeFirst / RangeLast / RangeBase for the top window.
//   HsStoreWindow  HsX1..HsY2 and HsFixed..HsTitlePos into the top slot of the window table.
//   HsEnable       column 7 of the top window's row with exactly HsX1..HsY2 := -1 (HsDisable: 0); -2 when
//   HsDisable      found.
//   HsMoveSpot     that row gets HsNew* and HsEnabled / HsTabStop.
//   HsSetFocus     HsFocusAfter := max(1, HsFocusAfter); FocusNumber := HsFocusAfter.
//   HsReadSpot     row HsRow (1-255) into HsX1..HsY2, its window into HsRequest, HsEnabled, HsTabStop; -2,
//                  or 0 when HsRow is out of range.
// HsRequest is 0 afterwards except after HsReadSpot.
int16_t HotSpot();

// The refusal signal: the tune, then WaitMouseRelease.
void Refuse();

// The outline drag of a window rectangle from the current mouse position: an XOR outline in colour follows
// the pointer (held within the screen) until it is dropped (13, x1..y2 then hold the new rectangle with the
// left edge snapped to a multiple of 8, WindowMoving set) or cancelled (27, unchanged). MoveSizeCheck 0:
// dragged with the button held, dropped on release; -1: follows the pointer with no button held, a left
// click or Enter drops, a right click or Esc cancels.
int16_t DragWindow(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour);

// The drop position's left edge: x rounded down to a multiple of 8, or up when x mod 8 is above 4.
int16_t SnapDropX(int16_t x);

}  // namespace kova

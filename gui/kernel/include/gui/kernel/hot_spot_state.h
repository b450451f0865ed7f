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

}  // namespace kova

// The hot-spot requests: registration of control rectangles, the click dispatch, the tab order within the
// top window and the focus number. The table and the request block are in hot_spot_state.h; the refusal
// signal (refusal.h) and the title-bar drag (window_drag.h) that the click dispatch uses come with this
// header.
#pragma once

#include <cstdint>

#include "gui/kernel/hot_spot_state.h"
#include "gui/kernel/refusal.h"
#include "gui/kernel/window_drag.h"

namespace kova {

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

}  // namespace kova

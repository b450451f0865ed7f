// The button family: command buttons (text or icon, push or toggle, four 3-D styles), the scroll-arrow
// buttons, check boxes and option buttons. Each routine works on the shared TheButtonRec() that the
// application fills before the call (control_records.h); the caption is the argument.
//
// Display calls (Draw, Register or Update -1) draw and register and return 0 at once; interactive calls run
// the control's turn until a key or a click ends it:
//
//   result  CommandButton                                 CheckBox
//   -2      pushed (released inside, Space, Enter)        toggled with the mouse
//   -3      Esc or an unused extended key (buffer         toggled with Space; Esc, Enter or an unused
//           emptied)                                      extended key (buffer emptied)
//   9/-15   Tab / Shift+Tab (focus moved)                 (0)
//   0       the left button went down on another control  Tab, Shift+Tab, or a click on another control
//           (or, with ReturnAtOnce, anywhere)
//   -4      right click while RightButtonEnds is -1       the same
#pragma once

#include <cstdint>
#include <string>

#include "gui/controls/control_records.h"

namespace kova {

// Command button on TheButtonRec(): kind 3.
int16_t CommandButton(const std::string& caption);

// Check box (OptionKind 0) or option button (OptionKind 1) on TheButtonRec(): kind 4. Option groups are the
// application's: when one becomes set it clears the others (with Update calls).
int16_t CheckBox(const std::string& caption);

// The 19 x 19 scroll-arrow buttons of lists and combo boxes, showing "KVUPARW.ICN", "KVDNARW.ICN",
// "KVLFARW.ICN" or "KVRTARW.ICN" from IconPath. Each fills TheButtonRec() itself. mode -1 draws the arrow
// (a display call); any other mode runs it: a press inside draws it pressed and returns 0 at once with
// MousePressing -1, and the next call on it draws it released.
int16_t ScrollArrowUp(int16_t& x, int16_t& y, int16_t& mode);
int16_t ScrollArrowDown(int16_t& x, int16_t& y, int16_t& mode);
int16_t ScrollArrowLeft(int16_t& x, int16_t& y, int16_t& mode);
int16_t ScrollArrowRight(int16_t& x, int16_t& y, int16_t& mode);

inline constexpr const char* kArrowUpIcon = "KVUPARW.ICN";
inline constexpr const char* kArrowDownIcon = "KVDNARW.ICN";
inline constexpr const char* kArrowLeftIcon = "KVLFARW.ICN";
inline constexpr const char* kArrowRightIcon = "KVRTARW.ICN";
inline constexpr int16_t kArrowSize = 19;

}  // namespace kova

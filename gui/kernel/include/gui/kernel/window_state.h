// The window table and the window life cycle: a stack of windows painted over the desktop, the top one
// active. The kernel draws the frame, the title bar, the close box and the empty client area, saves the
// screen under a window before painting it (screen-save stack) and restores it when the window closes.
//
// Geometry (bw = Borderwid when BorderType is 0, else 0): the title bar takes the 20 rows below the frame,
// y = Y1 + bw to Y1 + bw + 19, its inner rectangle (X1 + bw + 1, Y1 + bw + 1)-(X2 - bw - 1, Y1 + bw + 19);
// the client area starts at Y1 + bw + 20. The close box is a 16 x 16 raised button at (X1 + bw + 2,
// Y1 + bw + 2). Titles are written in font 1 (8 x 14).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kova {

inline constexpr int kWindowSlots = 9;     // slot 0 = the desktop, 1-8 the windows of the stack
inline constexpr int16_t kMaxWindows = 7;  // the eighth slot is only for the overflow message box
inline constexpr int16_t kTooManyWindows = 6;
inline constexpr int kTitleLength = 60;
inline constexpr const char* kNoTitle = "NO Title";

// The window definition record the application fills before OpenWindow. Fields in their stored order,
// 16-bit unless said. The User words are the application's: the kernel never reads them; those marked
// "cleared" are set to 0 when OpenWindow clears the record.
struct WindowRec {
  int16_t User1 = 0;  // cleared
  int16_t User2 = 0;  // cleared
  int16_t User3 = 0;  // kept
  int16_t User4 = 0;  // cleared
  // 0: OpenWindow clears the record after use; -1: kept for this one call, then set back to 0.
  int16_t KeepFields = 0;
  int16_t User5 = 0;                       // cleared
  int16_t User6 = 0;                       // kept
  int16_t User7 = 0;                       // cleared
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // outer rectangle, inclusive; never cleared
  // 0: draggable by the title bar, which has an outline; -1: title-bar clicks are refused, no outline, a
  // line under the bar.
  int16_t Fixed = 0;
  int16_t NoMenuBox = 0;   // 0: a close box at the left end of the title bar
  int16_t NoTitleBar = 0;  // 0: a title bar
  int16_t BorderType = 0;  // 0: thick frame of Borderwid pixels; -1: one-pixel outline; other: none
  int32_t BackColor = 0;   // client colour; 0 or less: ActDialogBoxcolr
  int16_t User8 = 0;       // cleared
  // -1: the client area is a raised 3-D panel; -2: the same one pixel higher; other: plain, with a line
  // under the title bar.
  int16_t ClientStyle = 0;
  int16_t User9 = 0;   // cleared
  int16_t User10 = 0;  // cleared
  // Title text position: -1 left-aligned, 0 (and below -1) centred, positive = pixels from the bar's left.
  int16_t TitlePos = 0;
  std::string Title = std::string(kTitleLength, ' ');  // fixed-length text of 60 characters
};

// One slot of the window table.
struct WindowSlot {
  std::string Title;  // as given, blanks trimmed
  int32_t BackColor = 0;
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int16_t Fixed = 0, NoMenuBox = 0, NoTitleBar = 0, BorderType = 0, TitlePos = 0;
};

struct Rect16 {
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct WindowState {
  std::array<WindowSlot, kWindowSlots> WindowTable{};
  // Open windows, also the slot of the top (active) window; 0 = only the desktop.
  int16_t WindowCount = 0;
  // Per slot: the focus number the window had when another window was opened over it.
  std::array<int16_t, kWindowSlots> SavedFocus{};
  // -1 after a window was dragged to a new place, until the next push: the pop and push that rebuild it
  // there then leave the window below as it is.
  int16_t WindowMoving = 0;
  // The rectangle the user dragged a window to; also where the application first opens its main window.
  Rect16 MoveTarget;
  // -1 while the overflow message box is shown: it may take the eighth slot.
  int16_t OverflowBoxShowing = 0;
};

// The process-wide window state and the shared window definition record.
WindowState& Windows();
WindowRec& TheWindowRec();

// The slot of the top (active) window; slot 0, the desktop, when no window is open.
WindowSlot& TopSlot();

}  // namespace kova

// The frame of the panel programs, the small programs that the scripted runs drive: start-up, the form's
// window, the focus on its first control, and the end.
#pragma once

#include <cstdint>
#include <string>

#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/window_table.h"
#include "platform/host/session.h"

namespace kova::testing {

// The host options (host::Start, which takes them out of argc / argv), screen mode 12 and the kernel brought
// up. Returns host::kRun when the program goes on, else the status it is to end with (help shown, a bad
// option).
inline int StartPanel(int& argc, char** argv, const host::ProgramInfo& program) {
  if (const int status = host::Start(argc, argv, program); status != host::kRun) return status;
  int16_t mode = 12, clear = -1;
  SetScreenMode(mode, clear);
  InitKernel();
  return host::kRun;
}

// Opens a window with a plain client area at r. Returns OpenWindow's status.
inline int16_t OpenPanelWindow(const Rect16& r, const std::string& title) {
  WindowRec& w = TheWindowRec();
  w.X1 = r.X1;
  w.Y1 = r.Y1;
  w.X2 = r.X2;
  w.Y2 = r.Y2;
  w.ClientStyle = 0;
  w.Title = title;
  w.Title.resize(kTitleLength, ' ');
  return OpenWindow();
}

// After the display calls of a form: the focus on tab position `focus` and the window's hot-spot range.
inline void FocusPanel(int16_t focus = 1) {
  HotSpots().FocusNumber = focus;
  HotSpots().HsRequest = HsWindowRange;
  HotSpot();
}

// Closes the top window and goes back to text mode; the program's status 0.
inline int EndPanel() {
  CloseWindow();
  int16_t text = 0, clear = -1;
  SetScreenMode(text, clear);
  return 0;
}

}  // namespace kova::testing

// window_focus_demo: two windows with a few control rectangles and the application's focus loop, for
// scripted runs of the window and hot-spot code.
//
// "Main" (40, 40)-(340, 260) has three controls; "Second" (280, 180)-(600, 420) five: enabled, no tab
// stop, clickable but skipped by Tab, enabled, disabled. The control with the focus is filled Yellow, the
// others Controlcolr (the disabled one Gray). Each control's turn waits for Tab / Shift+Tab (focus moves
// in the tab order), a left press (inside the control: "activated N"; outside: the click test), "n"
// (opens "Second" again when only "Main" is open) or Esc (ends the program). The loop then reads
// FocusNumber: -1 closes the top window, 0 rebuilds it at MoveTarget. Standard output gets one line per
// event: "focus N", "activated N", "closed TITLE", "moved X1 Y1 X2 Y2".
#include <cstdio>
#include <string>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/interrupt_service.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/testing/panel.h"
#include "gui/kernel/window_table.h"
#include "platform/host/session.h"

namespace {

using namespace kova;

constexpr const char* kUsage =
    "usage: window_focus_demo [options]\n"
    "Opens two windows with control rectangles and runs the application's focus loop: Tab and Shift+Tab\n"
    "move the focus in the tab order (skipping what is not a tab stop or disabled), a click on a control\n"
    "activates it, a title-bar drag moves the window, the close box closes it; n reopens the second\n"
    "window, Esc quits. The control with the focus is yellow.\n"
    "Standard output gets one line per event: focus N, activated N, closed TITLE, moved X1 Y1 X2 Y2.\n"
    "--script FILE plays input from FILE (docs/hosts.md); gui/kernel/tests/window_demo_test.sh holds the\n"
    "scripts of its tests.\n"
    "The data files (KOVA.INI, KVSYS.FNT, the icons) come from the current directory when it holds\n"
    "KOVA.INI, else from share/kova beside the program's bin directory (build/share/kova).\n";

constexpr int16_t kKeyTab = 9;
constexpr int16_t kKeyShiftTab = -15;
constexpr int16_t kKeyEsc = 27;

struct Control {
  int dx1, dy1, dx2, dy2;  // relative to the window's top-left corner
  int16_t enabled, tab_stop;
};

struct DemoWindow {
  std::string title;
  Rect16 rect;
  std::vector<Control> controls;
};

DemoWindow MainWindow() {
  return {"Main",
          {40, 40, 340, 260},
          {{20, 40, 120, 70, -1, -1}, {140, 40, 240, 70, -1, -1}, {20, 90, 120, 120, -1, -1}}};
}

DemoWindow SecondWindow() {
  return {"Second",
          {280, 180, 600, 420},
          {{20, 40, 120, 70, -1, -1},
           {140, 40, 240, 70, -1, 0},
           {20, 90, 120, 120, -2, -1},
           {140, 90, 240, 120, -1, -1},
           {20, 140, 120, 170, 0, -1}}};
}

std::vector<DemoWindow> open_windows;

void Emit(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Rect16 ControlRect(const DemoWindow& w, const Control& c) {
  return {static_cast<int16_t>(w.rect.X1 + c.dx1), static_cast<int16_t>(w.rect.Y1 + c.dy1),
          static_cast<int16_t>(w.rect.X1 + c.dx2), static_cast<int16_t>(w.rect.Y1 + c.dy2)};
}

void DrawControl(const DemoWindow& w, size_t index, bool focused) {
  const Control& c = w.controls[index];
  Rect16 r = ControlRect(w, c);
  int32_t face = focused ? Colours().Yellow : c.enabled == 0 ? Colours().Gray : Config().Controlcolr;
  int16_t fill = -1;
  DrawBox(r.X1, r.Y1, r.X2, r.Y2, face, fill);
  int32_t outline = Config().Outlinecolr;
  fill = 0;
  DrawBox(r.X1, r.Y1, r.X2, r.Y2, outline, fill);
}

void DrawControls(const DemoWindow& w) {
  const int16_t focus = HotSpots().FocusNumber;
  for (size_t i = 0; i < w.controls.size(); ++i)
    DrawControl(w, i, static_cast<int>(i) + 1 == focus);
}

// Opens the window at its rectangle, draws and registers its controls in tab order, focus on the first.
bool Open(DemoWindow w) {
  WindowRec& rec = TheWindowRec();
  rec.X1 = w.rect.X1;
  rec.Y1 = w.rect.Y1;
  rec.X2 = w.rect.X2;
  rec.Y2 = w.rect.Y2;
  rec.Title = w.title;
  if (const int16_t status = OpenWindow(); status != 0) {
    Emit("open refused " + std::to_string(status));
    return false;
  }
  HotSpotState& hs = HotSpots();
  for (const Control& c : w.controls) {
    const Rect16 r = ControlRect(w, c);
    hs.HsX1 = r.X1;
    hs.HsY1 = r.Y1;
    hs.HsX2 = r.X2;
    hs.HsY2 = r.Y2;
    hs.HsEnabled = c.enabled;
    hs.HsTabStop = c.tab_stop;
    hs.HsRequest = HsRegister;
    HotSpot();
  }
  hs.HsRequest = HsWindowRange;
  HotSpot();
  hs.FocusNumber = 1;
  DrawControls(w);
  open_windows.push_back(std::move(w));
  return true;
}

void CloseTop() {
  const DemoWindow& w = open_windows.back();
  WindowRec& rec = TheWindowRec();
  rec.X1 = w.rect.X1;
  rec.Y1 = w.rect.Y1;
  rec.X2 = w.rect.X2;
  rec.Y2 = w.rect.Y2;
  CloseWindow();
  open_windows.pop_back();
}

void Quit() {
  while (!open_windows.empty())
    CloseTop();
  int16_t mode = 0, clear = -1;
  SetScreenMode(mode, clear);
  std::exit(0);
}

// Removes the waiting key (interrupt 16h, function 0).
void TakeKey() {
  int16_t number = 0x16;
  RegisterBlock regs;
  CallInterrupt(number, regs, regs);
}

bool StrictlyInside(const Rect16& r, int x, int y) {
  return r.X1 < x && x < r.X2 && r.Y1 < y && y < r.Y2;
}

// One turn of the control with the focus; returns when the focus number may have changed.
void RunFocusedControl() {
  DemoWindow& w = open_windows.back();
  HotSpotState& hs = HotSpots();
  DrawControls(w);
  const int16_t focus = hs.FocusNumber;
  const bool valid = focus >= 1 && focus <= static_cast<int16_t>(w.controls.size());
  const Rect16 own = valid ? ControlRect(w, w.controls[static_cast<size_t>(focus - 1)]) : Rect16{};
  for (;;) {
    const int16_t key = KbPeek();
    if (key != 0) {
      TakeKey();
      if (key == kKeyTab || key == kKeyShiftTab) {
        hs.HsRequest = key == kKeyTab ? HsNextFocus : HsPrevFocus;
        HotSpot();
        return;
      }
      if (key == kKeyEsc) Quit();
      if ((key == 'n' || key == 'N') && open_windows.size() == 1) {
        Open(SecondWindow());
        return;
      }
      continue;
    }
    int16_t x = 0, y = 0, buttons = 0;
    MouseGetState(x, y, buttons);
    if (!(buttons & 1)) continue;
    if (valid && StrictlyInside(own, x, y)) {
      WaitMouseRelease();
      Emit("activated " + std::to_string(focus));
      continue;
    }
    hs.HsRequest = HsClickTest;
    if (HotSpot() == kHsHit) return;
    WaitMouseRelease();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = host::Start(argc, argv, {"window_focus_demo", kUsage}); status != host::kRun)
    return status;
  const std::string data = kova::testing::UseDataFolder();
  int16_t mode = 12, clear = -1;
  SetScreenMode(mode, clear);
  const int16_t kernel = InitKernel();
  kova::testing::TakeIconsFrom(data);
  if (kernel != 0) {
    std::fprintf(stderr, "window_focus_demo: the INI file cannot be read\n");
    return 1;
  }
  Open(MainWindow());
  Open(SecondWindow());
  int16_t last_focus = HotSpots().FocusNumber;
  Emit("focus " + std::to_string(last_focus));
  for (;;) {
    RunFocusedControl();
    HotSpotState& hs = HotSpots();
    if (hs.FocusNumber == -1) {
      const std::string title = open_windows.back().title;
      CloseTop();
      Emit("closed " + title);
      if (open_windows.empty()) Quit();
    } else if (hs.FocusNumber == 0) {
      DemoWindow moved = open_windows.back();
      const Rect16 target = Windows().MoveTarget;
      moved.rect = target;
      CloseTop();
      Open(std::move(moved));
      Emit("moved " + std::to_string(target.X1) + " " + std::to_string(target.Y1) + " " +
           std::to_string(target.X2) + " " + std::to_string(target.Y2));
    }
    if (hs.FocusNumber != last_focus) {
      last_focus = hs.FocusNumber;
      Emit("focus " + std::to_string(last_focus));
    }
  }
}

// menu_bar_panel: a window with a menu bar, a vertical and a horizontal scroll bar, run under the focus
// protocol as an application runs its forms. Each finished turn prints one line on stdout:
//   turn <tab position> result <code> focus <FocusNumber> menu <m> item <k> key <key> values <v> <h>
// File > Exit, Esc on a scroll bar or the close box ends the program (status 0). Start it in the data
// directory (KOVA.INI, KVSYS.FNT and the icons).
#include <cstdio>

#include "gui/controls/menu_bar.h"
#include "gui/controls/scroll_bar.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/testing/panel.h"
#include "gui/kernel/window_table.h"

namespace {

constexpr const char* kUsage =
    "usage: menu_bar_panel [options]\n"
    "Shows a window with a pull-down menu bar (File, Edit, Help, with a separator and disabled items)\n"
    "and a vertical and a horizontal scroll bar, run under the focus protocol. Alt or a click opens the\n"
    "menus, the arrows, Enter and Esc work in them; the arrows, PgUp, PgDn, Home, End and clicks on the\n"
    "arrows, the track and the box move the scroll bars. File > Exit, Esc on a scroll bar or the close\n"
    "box ends the program.\n"
    "Each finished turn prints one line on stdout:\n"
    "  turn <tab position> result <code> focus <FocusNumber> menu <m> item <k> key <key> values <v> <h>\n"
    "--script FILE plays input from FILE (docs/hosts.md); gui/controls/tests/menu_bar_test.sh holds the\n"
    "scripts of its tests.\n"
    "The data files (KOVA.INI, KVSYS.FNT, the icons) come from the current directory when it holds\n"
    "KOVA.INI, else from share/kova beside the program's bin directory (build/share/kova).\n";

enum Control : int { kMenuBar = 1, kVertical, kHorizontal };

// File: New, Open..., a separator, Save (disabled), Exit. Edit: Cut, Copy, Paste (disabled). Help: About.
const kova::MenuTexts kMenus = {
    {"File", "New", "Open...", "-", "Save", "Exit"},
    {"Edit", "Cut", "Copy", "Paste"},
    {"Help", "About"},
};
const kova::MenuFlags kDisabled = {{0, 0, 0, 0, -1, 0}, {0, 0, 0, -1}, {0, 0}};
const kova::MenuFlags kHotKeys = {{1, 1, 1, 0, 1, 2}, {1, 3, 1, 1}, {1, 1}};

struct FormState {
  float vertical = 0;
  float horizontal = 50;
};

void FillMenu() {
  kova::MenuRec& rec = kova::TheMenuRec();
  rec.X1 = 33;
  rec.Y1 = 61;
  rec.X2 = 510;
  rec.Y2 = -1;
  rec.Shadow = -1;
}

void FillBar(float value, bool vertical) {
  kova::ScrollRec& rec = kova::TheScrollRec();
  rec.X = vertical ? 470 : 80;
  rec.Y = vertical ? 100 : 320;
  rec.VLength = 200;
  rec.HLength = 300;
  rec.Min = 0;
  rec.Max = 100;
  rec.PageSize = 10;
  rec.Value = value;
  rec.SmallChange = 1;
  rec.LargeChange = 10;
}

void OpenForm(FormState& form) {
  kova::testing::OpenPanelWindow({32, 40, 511, 351}, "Bars");
  kova::MenuRec& menu = kova::TheMenuRec();
  FillMenu();
  menu.Header.Draw = menu.Header.Register = -1;
  kova::MenuBarDraw(kMenus, kDisabled, kHotKeys);
  for (bool vertical : {true, false}) {
    kova::ScrollRec& rec = kova::TheScrollRec();
    FillBar(vertical ? form.vertical : form.horizontal, vertical);
    rec.Header.Draw = rec.Header.Register = -1;
    if (vertical) {
      kova::VScrollBar();
    } else {
      kova::HScrollBar();
    }
  }
  kova::testing::FocusPanel();
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = kova::testing::StartPanel(argc, argv, {"menu_bar_panel", kUsage});
      status != host::kRun)
    return status;
  FormState form;
  OpenForm(form);
  for (;;) {
    const int16_t n = kova::HotSpots().FocusNumber;
    if (n == -1) break;
    if (n == 0) {  // the window was dragged: this form stays where it is
      kova::CloseWindow();
      OpenForm(form);
      continue;
    }
    kova::Controls().RightButtonEnds = -1;
    int16_t result = 0, menu = 0, item = 0, key = 0;
    if (n == kMenuBar) {
      FillMenu();
      result = kova::MenuBar(kMenus, kDisabled, kHotKeys, menu, item, key);
    } else {
      const bool vertical = n == kVertical;
      float& value = vertical ? form.vertical : form.horizontal;
      FillBar(value, vertical);
      result = vertical ? kova::VScrollBar() : kova::HScrollBar();
      value = kova::TheScrollRec().Value;
      key = kova::Controls().LastKey;
    }
    std::printf("turn %d result %d focus %d menu %d item %d key %d values %g %g\n", n, result,
                kova::HotSpots().FocusNumber, menu, item, key, static_cast<double>(form.vertical),
                static_cast<double>(form.horizontal));
    std::fflush(stdout);
    if (n == kMenuBar && menu == 1 && item == 5) break;  // File > Exit
    if (n != kMenuBar && result == kova::kCtlKeyEnded && key == kova::kKeyEsc) break;
  }
  return kova::testing::EndPanel();
}

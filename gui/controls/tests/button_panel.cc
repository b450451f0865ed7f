// button_panel: a window with buttons of every style, check boxes and an option group, run under the focus
// protocol as an application runs its forms. Each finished turn prints one line on stdout:
//   turn <tab position> result <code> focus <FocusNumber> latch <toggle Latch> values <c1> <c2> <o1> <o2>
//   <o3>
// Esc on any control, or the close box, ends the program (status 0). Start it in the data directory
// (KOVA.INI, KVSYS.FNT and the icons).
#include <cstdio>
#include <string>

#include "gui/controls/buttons.h"
#include "gui/graphics/fonts.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/testing/panel.h"
#include "gui/kernel/window_table.h"

namespace {

constexpr const char* kUsage =
    "usage: button_panel [options]\n"
    "Shows a form of the toolkit's buttons, run under the focus protocol as an application runs its\n"
    "forms: command buttons in the 3-D styles (OK, Cancel, Sunken, Double), a toggle button, an icon\n"
    "button, a disabled button, two check boxes and a group of three option buttons. Tab and Shift+Tab\n"
    "move the focus, a click, Space or Enter pushes, the title bar drags the form, a right click ends a\n"
    "turn; Esc or the close box ends the program.\n"
    "Each finished turn prints one line on stdout:\n"
    "  turn <tab position> result <code> focus <FocusNumber> latch <toggle latch> values <check 1>\n"
    "  <check 2> <option 1> <option 2> <option 3>\n"
    "--script FILE plays input from FILE (docs/hosts.md); gui/controls/tests/button_panel_test.sh holds\n"
    "the scripts of its tests.\n"
    "The data files (KOVA.INI, KVSYS.FNT, the icons) come from the current directory when it holds\n"
    "KOVA.INI, else from share/kova beside the program's bin directory (build/share/kova).\n";

using kova::ButtonRec;
using kova::TheButtonRec;

// Tab positions, in the order of the display calls.
enum Control : int {
  kOk = 1,
  kCancel,
  kSunken,
  kDouble,
  kToggle,
  kIcon,
  kDisabled,
  kCheckOne,
  kCheckTwo,
  kOptionRed,
  kOptionGreen,
  kOptionBlue,
  kControlCount = kOptionBlue,
};

struct FormState {
  int16_t toggle_latch = -1;
  int16_t check_one = 0;
  int16_t check_two = -1;
  int16_t options[3] = {-1, 0, 0};
};

// The form is laid out for a window at (32, 40); after a drag it is rebuilt where the window was dropped.
constexpr int16_t kHomeX = 32, kHomeY = 40;
int16_t AtX(int x) {
  return static_cast<int16_t>(x + kova::Windows().MoveTarget.X1 - kHomeX);
}
int16_t AtY(int y) {
  return static_cast<int16_t>(y + kova::Windows().MoveTarget.Y1 - kHomeY);
}

void FillButton(ButtonRec& rec, int16_t x, int16_t y, int16_t style) {
  rec.X = AtX(x);
  rec.Y = AtY(y);
  rec.Style = style;
  rec.Latch = 0;
  rec.Border = -1;
  rec.Font = 0;
  rec.Underline = 0;
}

// Fills the record for control n; display = the first pass (draw and register).
int16_t CallControl(int n, FormState& form, bool display) {
  ButtonRec& rec = TheButtonRec();
  if (display) {
    rec.Header.Draw = rec.Header.Register = rec.Header.Update = -1;
  }
  switch (n) {
    case kOk:
      FillButton(rec, 64, 100, 2);
      rec.Underline = 1;
      return kova::CommandButton("OK");
    case kCancel:
      FillButton(rec, 120, 100, 0);
      return kova::CommandButton("Cancel");
    case kSunken:
      FillButton(rec, 208, 100, 1);
      return kova::CommandButton("Sunken");
    case kDouble:
      FillButton(rec, 296, 100, 3);
      rec.FocusAfter = kOk;  // activating it hands the focus back to OK
      return kova::CommandButton("Double");
    case kToggle:
      FillButton(rec, 384, 100, 2);
      rec.Latch = form.toggle_latch;
      rec.Emphasis = -1;
      {
        const int16_t r = kova::CommandButton("Toggle");
        form.toggle_latch = rec.Latch;
        return r;
      }
    case kIcon:
      FillButton(rec, 64, 150, 2);
      rec.IconFlag = -1;
      rec.IconFile = "msdos.icn";
      rec.IconDX = 6;
      rec.IconDY = 6;
      rec.Width = 44;
      rec.Height = 44;
      return kova::CommandButton("");
    case kDisabled:
      FillButton(rec, 120, 160, 2);
      rec.Header.Enabled = 0;
      return kova::CommandButton("Disabled");
    case kCheckOne:
    case kCheckTwo: {
      int16_t& value = n == kCheckOne ? form.check_one : form.check_two;
      FillButton(rec, 72, static_cast<int16_t>(n == kCheckOne ? 240 : 280), n == kCheckOne ? 0 : 3);
      rec.Border = n == kCheckOne ? -1 : 0;
      rec.Edge3D = n == kCheckTwo ? -1 : 0;
      rec.Value = value;
      const int16_t r = kova::CheckBox(n == kCheckOne ? "Check one" : "Check two");
      value = rec.Value;
      return r;
    }
    default: {
      const int i = n - kOptionRed;
      static const char* const kNames[3] = {"Red", "Green", "Blue"};
      FillButton(rec, 312, static_cast<int16_t>(240 + 30 * i), 0);
      rec.Border = 0;
      rec.OptionKind = 1;
      rec.NoUncheck = -1;  // one option of the group is always set
      rec.Value = form.options[i];
      const int16_t r = kova::CheckBox(kNames[i]);
      form.options[i] = rec.Value;
      return r;
    }
  }
}

// An option that became set clears the others of its group, each with an Update call.
void KeepOptionsExclusive(int chosen, FormState& form) {
  const int i = chosen - kOptionRed;
  if (form.options[i] != -1) return;
  for (int other = 0; other < 3; ++other) {
    if (other == i || form.options[other] == 0) continue;
    form.options[other] = 0;
    ButtonRec& rec = TheButtonRec();
    rec.Header.Update = -1;
    rec.OptionKind = 1;
    rec.X = AtX(312);
    rec.Y = AtY(240 + 30 * other);
    rec.Value = 0;
    static const char* const kNames[3] = {"Red", "Green", "Blue"};
    kova::CheckBox(kNames[other]);
  }
}

void OpenForm(FormState& form) {
  kova::testing::OpenPanelWindow(kova::Windows().MoveTarget, "Buttons");
  for (int n = 1; n <= kControlCount; ++n)
    CallControl(n, form, true);
  // The scroll arrows a list box puts beside its items (drawn only; they take no tab position).
  int16_t show = -1, y = AtY(160);
  int16_t left = AtX(400), right = AtX(421), up = AtX(442), down = AtX(463);
  kova::ScrollArrowLeft(left, y, show);
  kova::ScrollArrowRight(right, y, show);
  kova::ScrollArrowUp(up, y, show);
  kova::ScrollArrowDown(down, y, show);
  kova::testing::FocusPanel();
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = kova::testing::StartPanel(argc, argv, {"button_panel", kUsage});
      status != host::kRun)
    return status;
  kova::Windows().MoveTarget = {kHomeX, kHomeY, 511, 351};
  FormState form;
  OpenForm(form);
  for (;;) {
    const int16_t n = kova::HotSpots().FocusNumber;
    if (n == -1) break;
    if (n == 0) {  // dragged: rebuild the form where it was dropped
      kova::CloseWindow();
      OpenForm(form);
      continue;
    }
    kova::Controls().RightButtonEnds = -1;  // a right click ends any turn with -4
    const int16_t result = CallControl(n, form, false);
    if (n >= kOptionRed && (result == kova::kCtlActivated || result == kova::kCtlKeyEnded)) {
      KeepOptionsExclusive(n, form);
    }
    std::printf("turn %d result %d focus %d latch %d values %d %d %d %d %d\n", n, result,
                kova::HotSpots().FocusNumber, form.toggle_latch, form.check_one, form.check_two,
                form.options[0], form.options[1], form.options[2]);
    std::fflush(stdout);
    if (result == kova::kCtlKeyEnded && kova::Controls().LastKey == kova::kKeyEsc) break;
    if (result == kova::kCtlKeyEnded && n < kCheckOne) continue;  // Enter and unused keys: stay
  }
  return kova::testing::EndPanel();
}

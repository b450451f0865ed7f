// edit_field_panel: a window of edit fields (a scrolling insert-mode field, an upper-case overwrite field
// with automatic advance, a numeric field, a masked field, a read-only field) and an OK button, run under
// the focus protocol as an application runs its forms. Each finished turn prints one line on stdout:
//   turn <tab position> result <code> focus <FocusNumber> key <EndKey> [<text 1>] ... [<text 5>]
// Esc on any control, or the close box, ends the program (status 0). Start it in the data directory.
#include <array>
#include <cstdio>
#include <string>

#include "gui/controls/buttons.h"
#include "gui/controls/edit_field.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/testing/panel.h"
#include "gui/kernel/window_table.h"

namespace {

constexpr const char* kUsage =
    "usage: edit_field_panel [options]\n"
    "Shows a form of the toolkit's edit fields, run under the focus protocol: a scrolling field in insert\n"
    "mode, an upper-case field in overwrite mode that advances by itself when full, a numeric field, a\n"
    "field with an input mask, a read-only field and an OK button. Type to edit (Ins switches the mode,\n"
    "Home, End, the arrows, Backspace and Del move and delete); Tab, Shift+Tab, Enter and clicks move on;\n"
    "Esc or the close box ends the program.\n"
    "Each finished turn prints one line on stdout:\n"
    "  turn <tab position> result <code> focus <FocusNumber> key <end key> [<text 1>] ... [<text 5>]\n"
    "--script FILE plays input from FILE (docs/hosts.md); gui/controls/tests/edit_field_panel_test.sh\n"
    "holds the scripts of its tests.\n"
    "The data files (KOVA.INI, KVSYS.FNT, the icons) come from the current directory when it holds\n"
    "KOVA.INI, else from share/kova beside the program's bin directory (build/share/kova).\n";

using kova::EditRec;

enum Control : int {
  kName = 1,
  kCode,
  kAmount,
  kPhone,
  kNote,
  kOk,
  kControlCount = kOk,
};
constexpr int kFieldCount = kNote;

// What the form keeps of each field between its turns.
struct FieldState {
  std::string text;
  int16_t cursor = 0;
  int16_t first = 1;
  int16_t insert = -1;
};

struct Form {
  std::array<FieldState, kFieldCount + 1> fields;
};

// Field layout: text column, pixel row, length, width.
void FillField(EditRec& rec, int n, const FieldState& state) {
  rec.Column = 12;
  rec.Y = static_cast<int16_t>(60 + 40 * n);
  rec.MaxLength = 8;
  rec.VisibleWidth = 8;
  rec.Colour = 0;
  rec.Border = -1;
  rec.Font = 0;
  rec.BlinkTicks = 0;  // a steady caret: the scripts look at its pixels
  rec.CursorPos = state.cursor;
  rec.FirstChar = state.first;
  rec.InsertMode = state.insert;
  switch (n) {
    case kName:
      rec.MaxLength = 20;
      rec.VisibleWidth = 10;
      rec.Edge3D = -1;
      break;
    case kCode:
      rec.MaxLength = 6;
      rec.VisibleWidth = 6;
      rec.CaseMode = -1;
      rec.AutoTab = -1;
      break;
    case kAmount:
      rec.NumericOnly = -1;
      break;
    case kPhone:
      rec.Mask = 1;
      break;
    default:  // the note
      rec.Column = 40;
      rec.Y = 100;
      rec.MaxLength = 12;
      rec.VisibleWidth = 12;
      rec.ReadOnly = -1;
      rec.Edge3D = -2;
      break;
  }
}

int16_t CallControl(int n, Form& form, bool display) {
  if (n == kOk) {
    kova::ButtonRec& b = kova::TheButtonRec();
    if (display) b.Header.Draw = b.Header.Register = b.Header.Update = -1;
    b.X = 320;
    b.Y = 260;
    b.Style = 2;
    b.Border = -1;
    return kova::CommandButton("OK");
  }
  EditRec& rec = kova::TheEditRec();
  FieldState& state = form.fields[static_cast<size_t>(n)];
  if (display) rec.Header.Draw = rec.Header.Register = rec.Header.Update = -1;
  FillField(rec, n, state);
  const int16_t result = kova::EditField(state.text);
  state.cursor = rec.CursorPos;
  state.first = rec.FirstChar;
  state.insert = rec.InsertMode;
  return result;
}

void OpenForm(Form& form) {
  kova::testing::OpenPanelWindow({32, 40, 511, 351}, "Edit fields");
  for (int n = 1; n <= kControlCount; ++n)
    CallControl(n, form, true);
  kova::testing::FocusPanel();
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = kova::testing::StartPanel(argc, argv, {"edit_field_panel", kUsage});
      status != host::kRun)
    return status;
  Form form;
  form.fields[kNote].text = "read only";
  OpenForm(form);
  for (;;) {
    const int16_t n = kova::HotSpots().FocusNumber;
    if (n <= 0) break;  // the close box, or a drag (this form does not follow its window)
    kova::Controls().RightButtonEnds = -1;
    const int16_t result = CallControl(n, form, false);
    const int16_t key = n == kOk ? kova::Controls().LastKey : kova::TheEditRec().EndKey;
    std::printf("turn %d result %d focus %d key %d", n, result, kova::HotSpots().FocusNumber, key);
    for (int f = 1; f <= kFieldCount; ++f)
      std::printf(" [%s]", form.fields[static_cast<size_t>(f)].text.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (result == kova::kCtlKeyEnded && kova::Controls().LastKey == kova::kKeyEsc) break;
  }
  return kova::testing::EndPanel();
}

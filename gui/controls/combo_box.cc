// ComboBox: the drop button beside an edit field and the list it opens under (or above) the field. The
// screen under the list is kept in off-screen video memory at AA00h while the list is open.
#include <algorithm>

#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/control_turn.h"
#include "gui/controls/edit_field.h"
#include "gui/controls/list_box.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/string_arrays.h"
#include "gui/hw/vga_block.h"
#include "gui/kernel/hot_spot.h"
#include "list_geometry.h"
#include "list_view.h"

namespace kova {
namespace {

constexpr int16_t kKeyDown = -80;
constexpr int kOffscreenBytes = 24576;  // per plane, from AA00h to the end of the 64 KB

// The list of an open combo box, kept across the calls of one selection (ReturnOnChange).
struct OpenCombo {
  bool open = false;
  std::string text_before;
  ListRec list;
  int16_t field_focus = 0, button_focus = 0;
  int16_t column = 0, row = 0, width = 0, height = 0;  // the saved screen area (bytes, rows)
};

OpenCombo& Combo() {
  static OpenCombo combo;
  return combo;
}

int Gap(const EditRec& e) {
  if (e.ComboWideGap != 0) return 16;
  if (e.ComboNarrowGap != 0) return 8;
  return 0;
}

controls::Rect DropButton(const EditRec& e) {
  const int x = (e.Column - 1) * 8 - 4 + e.VisibleWidth * 8 + Gap(e);
  const int y = e.Y - 3;
  return lists::ListGeometry::Box(x, y, x + 19, y + 20);
}

// display: draw and register; redraw: draw only (the field was drawn over it); else the button's turn.
enum class ButtonCall { kDisplay, kRedraw, kTurn };

int16_t RunDropButton(const EditRec& e, ButtonCall call) {
  const bool display = call != ButtonCall::kTurn;
  const controls::Rect r = DropButton(e);
  ButtonRec& b = TheButtonRec();
  const int16_t font = b.Font;
  b = ButtonRec{};
  b.Font = font;
  if (display) b.Header.Draw = b.Header.Update = -1;
  if (call == ButtonCall::kDisplay) b.Header.Register = -1;
  b.Header.TabStop = 0;
  b.Header.Enabled = e.Header.Enabled == 0 ? 0 : -1;
  b.Header.FocusMark = 0;
  b.X = r.x1;
  b.Y = r.y1;
  b.Width = 19;
  b.Height = 20;
  b.Style = 0;
  b.Border = -1;
  b.IconFlag = -1;
  b.IconDX = 5;
  b.IconDY = 5;
  b.IconFile = Config().IconPath + (e.Header.Enabled == 0 ? kComboDisabledIcon : kComboIcon);
  b.FocusAfter = static_cast<int16_t>(HotSpots().FocusNumber - 1);
  int16_t result = 0;
  {
    const lists::NestedCall nested;
    result = CommandButton("");
  }
  if (display && e.ComboNarrowGap != 0 && e.Edge3D == -1) {
    // The field's sunken edge goes on around the button.
    const int32_t gray = Colours().Gray, white = Colours().BrightWhite;
    Line(r.x1, r.y1 - 1, r.x2 + 1, r.y1 - 1, gray);
    Line(r.x1, r.y2 + 1, r.x2 + 1, r.y2 + 1, white);
    Line(r.x2 + 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, white);
  }
  return result;
}

// The field shows `text` (an Update display call on a copy of the field's record).
void ShowInField(std::string& text) {
  EditRec& e = TheEditRec();
  const EditRec saved = e;
  e.Header.Draw = 0;
  e.Header.Register = 0;
  e.Header.Update = -1;
  e.Header.Keep = 0;
  e.Header.Enabled = -1;
  EditField(text);
  e = saved;
  // Without a gap the button covers the field's last cell, which the text has just been drawn over.
  if (Gap(e) == 0) RunDropButton(e, ButtonCall::kRedraw);
}

std::string TrimRight(const std::string& s) {
  const size_t end = s.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void SaveOrRestore(const OpenCombo& c, int16_t direction) {
  HideMouse();
  VgaSaveRestoreRect(c.column, c.row, c.width, c.height, kComboSaveSegment, direction);
  ShowMouse();
}

// Builds the list record under (or above) the field, saves the screen there and draws the list.
bool OpenList(std::string& text, std::vector<std::string>& items) {
  const EditRec& e = TheEditRec();
  OpenCombo& c = Combo();
  const int32_t count = static_cast<int32_t>(items.size()) - 1;
  if (count < 1) return false;
  if (e.ComboSort == -1 || e.ComboSort == -2)
    SortStrings(items, 1, static_cast<int16_t>(std::min<int32_t>(count, 32767)), e.ComboSort == -1 ? 0 : 1);
  int32_t current = 1;
  const std::string wanted = TrimRight(text);
  for (int32_t i = 1; i <= count; ++i) {
    if (TrimRight(items[static_cast<size_t>(i)]) == wanted) {
      current = i;
      break;
    }
  }
  controls::UseFont(e.Font);
  const int h = Fonts().CharHeight;
  const int max_y = Screen().ScreenMaxY > 0 ? Screen().ScreenMaxY : 479;
  const int width_bytes =
      e.ComboNarrowGap != 0 && e.ComboWideGap == 0 ? e.VisibleWidth + 4 : e.VisibleWidth + 6;
  const int column = std::max(e.Column - 2, 0);
  const int width = std::min(width_bytes, 80 - column);
  int rows = e.ComboRows > 0 ? e.ComboRows : static_cast<int>(std::min<int32_t>(count, 8));
  const int extra = e.ComboHScroll == -1 ? 20 : 0;
  // The list fits in the off-screen area and on the screen, above or below the field.
  rows = std::clamp(rows, 1, std::max((kOffscreenBytes / width - 10 - extra) / h, 1));
  rows = std::min(rows, std::max((max_y / 2 - 10 - extra) / h, 1));
  const int height = h * rows + 10 + extra;
  int top = e.Y + 20;
  if (top + height >= max_y) top = e.Y - 3 - height;

  c = OpenCombo{};
  c.open = true;
  c.text_before = text;
  c.button_focus = HotSpots().FocusNumber;
  c.field_focus = static_cast<int16_t>(std::max(c.button_focus - 1, 1));
  c.column = static_cast<int16_t>(column);
  c.row = static_cast<int16_t>(std::max(top, 0));
  c.width = static_cast<int16_t>(width);
  c.height = static_cast<int16_t>(std::min(height, max_y + 1 - c.row));
  SaveOrRestore(c, 0);

  ListRec& l = c.list;
  l.Header.Draw = -1;
  l.Header.Update = -1;
  l.Header.TabStop = 0;
  l.Header.Enabled = -1;
  l.Header.FocusMark = -1;
  l.ReturnOnChange() = -1;  // every change is copied into the field
  l.X = static_cast<int16_t>((e.Column - 1) * 8 + 1);
  l.Y = static_cast<int16_t>(top);
  l.Current = current;
  l.CurrentRow = 1;
  l.Colour = e.Colour;
  l.VisibleWidth = e.VisibleWidth;
  l.MaxLength = e.MaxLength;
  l.VisibleRows = static_cast<int16_t>(rows);
  l.LetterJump = e.ComboLetterJump;
  l.Ruled = e.ComboRuled;
  l.RuleColour = e.ComboRuleColour;
  l.NoVScroll = e.ComboNoVScroll;
  l.HScroll = e.ComboHScroll;
  l.HStep = e.ComboHStep;
  l.DoubleClickEnds = -1;
  l.Font = e.Font;
  l.State = kListHighlightOnDraw;
  l.Header.Keep = -1;
  ListBoxOn(l, items, "");
  return true;
}

void CloseList() {
  OpenCombo& c = Combo();
  if (!c.open) return;
  SaveOrRestore(c, 1);
  c.open = false;
}

int16_t RunCombo(std::string& text, std::vector<std::string>& items) {
  ControlState& cs = Controls();
  HotSpotState& hs = HotSpots();
  const EditRec& e = TheEditRec();
  cs.ActiveControlKind = kKindComboBox;
  if (e.Header.IsDisplayCall()) {
    return RunDropButton(e, ButtonCall::kDisplay);
  }
  OpenCombo& c = Combo();
  const bool resuming = c.open && cs.ListResume == -1;
  if (!resuming) {
    CloseList();
    const bool pressed = (controls::ReadMouse() & controls::kLeftButton) != 0;
    if (pressed || cs.LastKey != kKeyDown) {
      const int16_t button_focus = hs.FocusNumber;
      const int16_t result = RunDropButton(e, ButtonCall::kTurn);
      if (result != kCtlActivated) return result;
      hs.FocusNumber = button_focus;  // back on the button while the list runs
    }
    cs.ListResume = 0;
    if (!OpenList(text, items)) return kCtlKeyEnded;
  }
  cs.ComboListActive = -1;
  const bool return_on_change = e.Header.FamilyFlag == -1;
  int16_t result = 0;
  for (;;) {
    ListRec& l = c.list;
    l.Header.Draw = l.Header.Register = l.Header.Update = 0;
    l.Header.Keep = -1;
    if (cs.ListResume != -1) l.State = kListTrackAtOnce;
    hs.FocusNumber = c.button_focus;
    {
      const lists::NestedCall nested;  // the list's end is not yet the combo box's
      result = ListBoxOn(l, items, "");
    }
    const bool change = result == kCtlActivated && cs.ListResume == -1;
    if (change || result == kCtlActivated || (result == kCtlKeyEnded && cs.LastKey == kKeyEnter)) {
      text = items[static_cast<size_t>(
          std::clamp<int32_t>(l.Current, 1, static_cast<int32_t>(items.size()) - 1))];
      ShowInField(text);
    }
    if (!change) break;
    if (return_on_change) return kCtlActivated;  // the list stays open; the next call goes on with it
  }
  cs.ListResume = 0;
  CloseList();
  cs.ComboListActive = 0;
  const bool restore = result == kCtlTab || result == kCtlShiftTab ||
                       (result == kCtlKeyEnded && cs.LastKey != kKeyEnter) || hs.FocusNumber <= 0;
  if (restore) {
    text = c.text_before;
    ShowInField(text);
  }
  if (hs.FocusNumber <= 0) {
    result = kCtlKeyEnded;
  } else if (result == kCtlKeyEnded) {
    hs.FocusNumber = c.field_focus;
  }
  return result;
}

}  // namespace

int16_t ComboBox(std::string& text, std::vector<std::string>& items, int16_t n) {
  static_cast<void>(n);
  const int16_t result = RunCombo(text, items);
  // The combo box belongs to the edit family: its record is reset like the field's.
  EditRec& e = TheEditRec();
  if (e.Header.Keep == 0) {
    ResetEditRec(e);
  } else {
    e.Header.Keep = 0;
  }
  controls::EndTurn();
  return result;
}

}  // namespace kova

/*
 * Turns a tab number into a call of the matching GUI control. CallFormControl picks the control,
 * fills the library's shared button or edit record from DemoState, and calls it; the toolbar,
 * check box and option paths then copy the changed value back. Because each kind of control has
 * one shared record, it must be filled completely just before the call and read before the next
 * fill. CallKind separates displaying a control from giving it its turn. Places are offsets from
 * the form's corner, so the same code serves after the window has moved.
 */
#include "form_controls.h"

#include <array>
#include <string>

#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/edit_field.h"
#include "gui/controls/list_box.h"
#include "gui/graphics/drawing.h"
#include "gui/hw/string_arrays.h"
#include "picture_list.h"

namespace kovademo {
namespace {

using kova::ButtonRec;

// Only what differs between the toolbar buttons; FillToolbarButton supplies the common top edge
// and size.
struct ToolbarButton {
  int16_t x;
  const char* icon;
  const char* caption;
};

// Indexed by tab minus kTabToolbarFirst, so the rows follow the tab order and not the numbers in
// the captions.
constexpr std::array<ToolbarButton, kToolbarButtons> kToolbar{{
    {24, "msdos.icn", "Button1"},
    {72, "calen.icn", "Button3"},
    {120, "clipbord.icn", "Button4"},
    {168, "cpanel.icn", "Button2"},
    {216, "fonts.icn", "Button5"},
}};

struct TextButton {
  int16_t y;
  int16_t style;
  const char* caption;
};

// Tab positions 6-9: the four button styles, 136 x 40 at x = 24.
constexpr std::array<TextButton, 4> kStyleButtons{{
    {144, 0, "Standard"},
    {192, 1, "Sunken"},
    {240, 2, "Raised"},
    {288, 3, "Double Bevel"},
}};

// Counts from 0, whereas DemoState::Options counts the same buttons from 1.
constexpr std::array<const char*, 3> kOptionCaptions{"Option1", "Option2", "Option3"};

constexpr int16_t kPictureX1 = 392, kPictureY1 = 32, kPictureX2 = 608, kPictureY2 = 272;

// Adds in int and narrows back to the coordinate type: with the form at 8, offset 392 gives 400.
int16_t At(int16_t origin, int offset) {
  return static_cast<int16_t>(origin + offset);
}

// The reference is to the shared record, so a second fill overwrites what an earlier reference
// shows.
ButtonRec& FillButton(const DemoState& s, CallKind kind, int x, int y, int width, int height) {
  return FillButtonRec(kind, At(s.FormX1, x), At(s.FormY1, y), width, height);
}

// Has to follow FillButtonRec, which switches the icon off and clears its file name.
void SetIcon(ButtonRec& rec, const char* icon, int16_t dx, int16_t dy) {
  rec.IconFlag = -1;
  rec.IconFile = icon;
  rec.IconDX = dx;
  rec.IconDY = dy;
}

ButtonRec& FillToolbarButton(const DemoState& s, int16_t tab, CallKind kind) {
  const ToolbarButton& b = kToolbar[static_cast<size_t>(tab - kTabToolbarFirst)];
  ButtonRec& rec = FillButton(s, kind, b.x, 48, 40, 40);
  SetIcon(rec, b.icon, 5, 5);
  // The latch array is indexed by the tab number itself, unlike kToolbar, and so relies on the
  // toolbar tabs being 1 to 5.
  rec.Latch = s.ToolbarLatch[static_cast<size_t>(tab)];
  return rec;
}

// The icon buttons below the picture (18, 19: standard style, 32 x 32) and at the bottom left (21, 22).
ButtonRec& FillIconButton(const DemoState& s, int16_t tab, CallKind kind) {
  switch (tab) {
    case kTabCheckIt: {
      ButtonRec& rec = FillButton(s, kind, 120, 336, 40, 40);
      SetIcon(rec, "checkit.icn", 5, 5);
      return rec;
    }
    case kTabPreviousPicture:
    case kTabNextPicture: {
      ButtonRec& rec = FillButton(s, kind, tab == kTabPreviousPicture ? 520 : 560, 304, 32, 32);
      rec.Style = 0;
      rec.Colour = 1;
      SetIcon(rec, tab == kTabPreviousPicture ? "arw01lt.icn" : "arw01rt.icn", 0, 0);
      return rec;
    }
    // Takes every remaining tab: kTabInformation stands at x = 32, anything else at 96.
    default: {
      ButtonRec& rec = FillButton(s, kind, tab == kTabInformation ? 32 : 96, 400, 40, 40);
      rec.Colour = 1;
      SetIcon(rec, tab == kTabInformation ? "note19.icn" : "outdoor.icn", 5, 5);
      return rec;
    }
  }
}

const char* IconButtonCaption(int16_t tab) {
  switch (tab) {
    case kTabCheckIt:
      return "Button10";
    case kTabPreviousPicture:
      return "Button11";
    case kTabNextPicture:
      return "Button13";
    case kTabInformation:
      return "Button14";
    default:
      return "Button12";
  }
}

// The two boxes differ in height on the form, in edge and in the state member they show; only the
// raised one sets ReturnAtOnce.
ButtonRec& FillCheckBox(const DemoState& s, int16_t tab, CallKind kind) {
  const bool raised = tab == kTabCheckRaised;
  ButtonRec& rec = FillButton(s, kind, 200, raised ? 272 : 304, 13, 13);
  rec.Style = 1;
  rec.Border = 0;
  rec.Value = raised ? s.CheckRaised : s.CheckSunken;
  rec.Edge3D = raised ? -2 : -1;
  if (raised) rec.ReturnAtOnce() = -1;
  return rec;
}

ButtonRec& FillOptionButton(const DemoState& s, int16_t tab, CallKind kind) {
  const int element = tab - kTabOptionFirst + 1;
  // The buttons are 24 pixels apart: elements 1, 2 and 3 stand at y = 368, 392 and 416.
  ButtonRec& rec = FillButton(s, kind, 232, 368 + 24 * (element - 1), 13, 13);
  rec.Style = 1;
  rec.Border = 0;
  rec.OptionKind = 1;
  rec.NoUncheck = -1;
  rec.Edge3D = -2;
  rec.Value = s.Options[static_cast<size_t>(element)];
  return rec;
}

// The edit field's record; the combo box's drop button takes its place from the same values.
void FillEditRec(const DemoState& s, CallKind kind) {
  kova::EditRec& rec = kova::TheEditRec();
  SetCall(rec.Header, kind);
  rec.ComboWideGap = 0;
  rec.ComboNarrowGap = -1;
  rec.Y = At(s.FormY1, 112);
  // Counted in columns of 8 pixels, not in pixels: a form at x = 8 gives column 25. The division
  // drops any remainder.
  rec.Column = static_cast<int16_t>(s.FormX1 / 8 + 24);
  rec.ReadOnly = 0;
  rec.MaxLength = 26;
  rec.VisibleWidth = 22;
  rec.InsertMode = 0;
  // Two numbers packed into one, 5 in the low byte and 7 in the high byte, which makes 1797.
  rec.Colour = 5 + 256 * 7;
  rec.AutoTab = 0;
  rec.CursorPos = 0;
  rec.FirstChar = 1;
  rec.BlinkTicks = 4;
  rec.CaseMode = 0;
  rec.Mask = 0;
  rec.Embedded = 0;
  rec.Border = -1;
  rec.ComboSort = 0;
  rec.ComboLetterJump = 0;
  rec.Font = 0;
  rec.Edge3D = -1;
  rec.NumericOnly = 0;
  rec.ComboRows = kListVisibleRows;
  rec.ComboNoVScroll = 0;
  rec.ComboHScroll = 0;
  rec.ComboHStep = 1;
  rec.FieldMouseX = 0;
  rec.FieldMouseY = 0;
  rec.FieldMouseButtons = 0;
  rec.EndKey = 0;
}

// rec still refers to the shared record after the call, so the latch the button left there can be
// stored for the next fill.
int16_t RunToolbarButton(int16_t tab, DemoState& s, CallKind kind) {
  ButtonRec& rec = FillToolbarButton(s, tab, kind);
  const int16_t result = kova::CommandButton(kToolbar[static_cast<size_t>(tab - kTabToolbarFirst)].caption);
  s.ToolbarLatch[static_cast<size_t>(tab)] = rec.Latch;
  return result;
}

int16_t RunCheckBox(int16_t tab, DemoState& s, CallKind kind) {
  ButtonRec& rec = FillCheckBox(s, tab, kind);
  const int16_t result = kova::CheckBox(tab == kTabCheckRaised ? "Checkbox /raised" : "Checkbox /sunken");
  (tab == kTabCheckRaised ? s.CheckRaised : s.CheckSunken) = rec.Value;
  return result;
}

// Makes the three buttons exclude each other. If option 1 is set, Options is {0, -1, 0, 0};
// choosing option 3 with the value -1 gives {0, 0, 0, -1}, and all three are then repainted.
int16_t RunOptionButton(int16_t tab, DemoState& s, CallKind kind) {
  ButtonRec& rec = FillOptionButton(s, tab, kind);
  const auto element = static_cast<size_t>(tab - kTabOptionFirst + 1);
  const int16_t result = kova::CheckBox(kOptionCaptions[element - 1]);
  // Only a turn that changed the value touches the group; a display call leaves the state as it
  // is.
  if (kind == CallKind::kTurn && rec.Value != s.Options[element]) {
    const int16_t value = rec.Value;
    s.Options.fill(0);
    s.Options[element] = value;
    // Options must be final before this loop, because UpdateOptionButton paints from it. It also
    // refills the record behind rec, so rec no longer describes this button afterwards.
    for (int16_t other = kTabOptionFirst; other <= kTabOptionLast; ++other)
      UpdateOptionButton(other, s);
  }
  return result;
}

}  // namespace

// A display call sets Draw, Register and Update; a turn clears them. The remaining header fields
// are the same for both, and callers that need another value set it afterwards.
void SetCall(kova::ControlHeader& header, CallKind kind) {
  const int16_t display = kind == CallKind::kDisplay ? -1 : 0;
  header.Draw = display;
  header.Register = display;
  header.Update = display;
  header.Keep = 0;
  header.TabStop = -1;
  header.Enabled = -1;
  header.FocusMark = -1;
  header.FamilyFlag = 0;
}

// Every setting of the button record, so that nothing of an earlier call carries over (the record keeps
// X, Y, Latch, Border, Font and Underline across calls).
ButtonRec& FillButtonRec(CallKind kind, int x, int y, int width, int height) {
  ButtonRec& rec = kova::TheButtonRec();
  SetCall(rec.Header, kind);
  rec.X = static_cast<int16_t>(x);
  rec.Y = static_cast<int16_t>(y);
  rec.Width = static_cast<int16_t>(width);
  rec.Height = static_cast<int16_t>(height);
  // From here on come the defaults, which the Fill functions above change after this call; a
  // setting made before it would be lost.
  rec.Latch = 0;
  rec.NoUncheck = 0;
  rec.Style = 2;
  rec.Emphasis = 0;
  rec.Colour = 0;
  rec.Value = 0;
  rec.Border = -1;
  rec.Font = 1;
  rec.Edge3D = 0;
  rec.FocusAfter = 0;
  rec.OptionKind = 0;
  rec.Underline = 0;
  rec.IconFlag = 0;
  rec.IconDX = 0;
  rec.IconDY = 0;
  rec.IconMode = 0;
  rec.IconFile.clear();
  return rec;
}

// Gives back the control's own result, or 0 for a tab number that belongs to none of the controls.
int16_t CallFormControl(int16_t tab, DemoState& s, CallKind kind) {
  if (tab >= kTabToolbarFirst && tab <= kTabToolbarLast) return RunToolbarButton(tab, s, kind);
  // The tab is used as an index into kStyleButtons, so the four tabs must be consecutive and in
  // the order of that table.
  if (tab >= kTabStandard && tab <= kTabDoubleBevel) {
    const TextButton& b = kStyleButtons[static_cast<size_t>(tab - kTabStandard)];
    ButtonRec& rec = FillButton(s, kind, 24, b.y, 136, 40);
    rec.Style = b.style;
    if (tab == kTabStandard) rec.Underline = 1;
    return kova::CommandButton(b.caption);
  }
  if (tab == kTabEditField) {
    FillEditRec(s, kind);
    return kova::EditField(s.ComboText);
  }
  if (tab == kTabComboBox) {
    // The drop button takes its place from the edit field's record.
    FillEditRec(s, kind);
    // Item 0 is unused, so the count is one less than the size: 11 strings make 10 items.
    return kova::ComboBox(s.ComboText, s.ComboItems, static_cast<int16_t>(s.ComboItems.size() - 1));
  }
  if (tab == kTabPictureList) return CallPictureList(s, kind);
  if (tab == kTabCheckRaised || tab == kTabCheckSunken) return RunCheckBox(tab, s, kind);
  if (tab >= kTabOptionFirst && tab <= kTabOptionLast) return RunOptionButton(tab, s, kind);
  if (tab == kTabCheckIt || tab == kTabPreviousPicture || tab == kTabNextPicture || tab == kTabInformation ||
      tab == kTabEnd) {
    FillIconButton(s, tab, kind);
    return kova::CommandButton(IconButtonCaption(tab));
  }
  return 0;
}

// Repaints the button outside its turn. Update and Latch are set after the fill, which would
// otherwise put back 0 and the stored latch. ToolbarLatch is not changed, as the state is const
// here.
void ReleaseToolbarButton(int16_t tab, const DemoState& s) {
  ButtonRec& rec = FillToolbarButton(s, tab, CallKind::kTurn);
  rec.Header.Update = -1;
  rec.Latch = -2;
  kova::CommandButton(kToolbar[static_cast<size_t>(tab - kTabToolbarFirst)].caption);
}

// Repaints one option button with the value in s.Options, so the state has to be changed before
// the call. The result and the record are not read back.
void UpdateOptionButton(int16_t tab, const DemoState& s) {
  ButtonRec& rec = FillOptionButton(s, tab, CallKind::kTurn);
  rec.Header.Update = -1;
  kova::CheckBox(kOptionCaptions[static_cast<size_t>(tab - kTabOptionFirst)]);
}

int16_t ShowPictureBox(DemoState& s, bool clear) {
  int16_t x1 = At(s.FormX1, kPictureX1), y1 = At(s.FormY1, kPictureY1);
  int16_t x2 = At(s.FormX1, kPictureX2), y2 = At(s.FormY1, kPictureY2);
  // With the form at x = 13 the picture's left edge is 405, but the box starts at 400; starting at
  // 405 would leave a strip of the previous picture standing.
  if (clear) {
    // From the byte column the picture starts at, which is where ShowPicture puts it.
    int16_t left = static_cast<int16_t>(x1 / 8 * 8), fill = -1;
    int32_t face = 7;
    kova::DrawBox(left, y1, x2, y2, face, fill);
  }
  int16_t frame = 0;
  int32_t colour = kova::Config().Outlinecolr;
  // List items are padded with blanks to 12 characters; the file is named without them.
  std::string file = kova::TrimSpaces(s.PictureName);
  return kova::ShowPicture(file, x1, y1, x2, y2, frame, colour);
}

// The order matters: the list is refreshed first, the name is then read from it, and the box is
// cleared because the new picture may be smaller. PictureIndex must be a valid index into
// PictureFiles after the refresh.
void RefreshPictureList(DemoState& s) {
  UpdatePictureList(s);
  s.PictureName = s.PictureFiles[static_cast<size_t>(s.PictureIndex)];
  ShowPictureBox(s, true);
}

}  // namespace kovademo

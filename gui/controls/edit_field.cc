// EditField: the display call (box, edges, text) and the field's turn (caret, keys, clicks).
#include "gui/controls/edit_field.h"

#include <optional>

#include "edit_field_text.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/control_turn.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/bios_services.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

using controls::Rect;

// Extended keys, as minus their scan codes.
constexpr int16_t kKeyBackspace = 8;
constexpr int16_t kKeyCtrlD = 4;
constexpr int16_t kKeyCtrlL = 12;
constexpr int16_t kKeyF1 = -59;
constexpr int16_t kKeyHome = -71;
constexpr int16_t kKeyLeft = -75;
constexpr int16_t kKeyRight = -77;
constexpr int16_t kKeyEnd = -79;
constexpr int16_t kKeyDown = -80;
constexpr int16_t kKeyIns = -82;
constexpr int16_t kKeyDel = -83;

int32_t EffectiveColour(const EditRec& rec) {
  if (rec.Colour != 0) return rec.Colour;
  const int32_t text = rec.Header.Enabled == 0 ? controls::ShadowColour() : Config().Controltextcolr;
  return PackTextColours(text, Config().Controlcolr);
}

Rect FieldBox(const EditRec& rec) {
  const FontState& f = Fonts();
  const int x1 = rec.Column * 8 - 12, y1 = rec.Y - 3;
  return {static_cast<int16_t>(x1), static_cast<int16_t>(y1),
          static_cast<int16_t>(x1 + f.CharWidth * (rec.VisibleWidth + 1)),
          static_cast<int16_t>(y1 + f.CharHeight + 4)};
}

void DrawFrame(const EditRec& rec, const Rect& r) {
  Box(r.x1, r.y1, r.x2, r.y2, EffectiveColour(rec) / 256, true);
  if (rec.Border == -1) Box(r.x1, r.y1, r.x2, r.y2, controls::OutlineColour(), false);
  if (rec.Edge3D == -1 || rec.Edge3D == -2) {
    const int32_t a = rec.Edge3D == -1 ? Colours().Gray : Colours().BrightWhite;
    const int32_t b = rec.Edge3D == -1 ? Colours().BrightWhite : Colours().Gray;
    Line(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y1 - 1, a);
    Line(r.x1 - 1, r.y1 - 1, r.x1 - 1, r.y2 + 1, a);
    Line(r.x1 - 1, r.y2 + 1, r.x2 + 1, r.y2 + 1, b);
    Line(r.x2 + 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, b);
  }
}

// The window of the text, in the field's colours and case.
void DrawVisibleText(const EditRec& rec, const std::string& text) {
  std::string shown =
      text.substr(static_cast<size_t>(rec.FirstChar - 1), static_cast<size_t>(rec.VisibleWidth));
  for (char& c : shown) {
    if (c == '\0') c = ' ';
  }
  edit::ApplyCase(rec.CaseMode, shown);
  int16_t col = rec.Column, row = rec.Y, underline = 0;
  int32_t colour = EffectiveColour(rec);
  DrawTextCells(col, row, shown, underline, colour);
}

// The caret: an XOR box of the background colour over the character cell (insert) or a one-pixel bar just
// left of it (overwrite); drawing it twice removes it.
class Caret {
 public:
  explicit Caret(const EditRec& rec) : rec_(rec) {}

  void Show() {
    if (!shown_) Toggle();
  }
  void Hide() {
    if (shown_) Toggle();
  }
  // Blinks every BlinkTicks ticks when that is 1..15; otherwise the caret stays on.
  void Tick() {
    if (rec_.BlinkTicks < 1 || rec_.BlinkTicks > 15) return Show();
    const int32_t now = BiosTicks();
    if (now - last_toggle_ >= rec_.BlinkTicks || now < last_toggle_) Toggle();
  }

 private:
  void Toggle() {
    if (rec_.CursorPos < 0) return;
    const HotSpotState& hs = HotSpots();
    // The pointer is hidden only when it moved since the last toggle: a pointer at rest is not in the way.
    const bool hide = hs.MouseX != mouse_x_ || hs.MouseY != mouse_y_;
    mouse_x_ = hs.MouseX;
    mouse_y_ = hs.MouseY;
    if (hide) HideMouse();
    Graphics().HideMouseHeld = -1;
    const int32_t colour = EffectiveColour(rec_);
    const int32_t back = colour / 256 != 0 ? colour / 256 : colour;
    const int x = (rec_.Column - 1 + rec_.CursorPos) * 8;
    const int y1 = rec_.Y, y2 = rec_.Y + Fonts().CharHeight - 2;
    Graphics().WriteOp = 3;
    if (rec_.InsertMode == -1) {
      Box(x, y1, x + 7, y2, back, true);
    } else {
      Line(x - 1, y1, x - 1, y2, back);
    }
    Graphics().HideMouseHeld = 0;
    if (hide) ShowMouse();
    shown_ = !shown_;
    last_toggle_ = BiosTicks();
  }

  const EditRec& rec_;
  bool shown_ = false;
  int32_t last_toggle_ = 0;
  int16_t mouse_x_ = -1, mouse_y_ = -1;
};

struct Turn {
  EditRec& rec;
  std::string& text;
  Rect box;
  Caret caret;
  bool read_only;
};

// The caret is taken off, the move made, and the text (when the window or the text changed) and the caret
// drawn again.
template <typename Move>
edit::Step Apply(Turn& t, Move move) {
  t.caret.Hide();
  const edit::Step step = move();
  if (step.text_changed || step.window_moved) DrawVisibleText(t.rec, t.text);
  t.caret.Show();
  return step;
}

void WaitNoButtons() {
  while (controls::ReadMouse() != 0) {
  }
}

// Down in a combo box: when the drop button's row (registered after the field) reads back, the focus goes
// to it.
void FocusDropButton() {
  HotSpotState& hs = HotSpots();
  const int16_t answer = controls::SendHotSpot(HsReadSpot);
  hs.HsRequest = 0;
  if (answer == kHsHit) ++hs.FocusNumber;
}

// A key for the running field; returns the result when the key ends the turn, or 1 to go on.
constexpr int16_t kGoOn = 1;

int16_t HandleKey(Turn& t, int16_t key) {
  EditRec& rec = t.rec;
  const bool embedded = rec.Embedded == -1;
  const bool editable = !t.read_only && rec.Mask == 0;
  const bool on_change = rec.ReturnOnChange() == -1;
  if (key > 0 && key != kKeyTab && key != kKeyEnter && key != kKeyEsc && key != kKeyBackspace) {
    if (embedded && (key == kKeyCtrlL || key == kKeyCtrlD)) {
      controls::WaitAltReleased();
      return key == kKeyCtrlL ? kEditCtrlL : kEditCtrlD;
    }
    if (t.read_only || !edit::Accepts(rec, key)) return kGoOn;
    const char c = edit::ApplyCase(rec.CaseMode, static_cast<char>(key));
    const edit::Step step = Apply(t, [&] { return edit::Type(rec, t.text, c); });
    if (step.passed_end && rec.AutoTab == -1) {
      controls::SendHotSpot(HsNextFocus);
      return kCtlTab;
    }
    return step.text_changed && on_change ? kEditChanged : kGoOn;
  }
  switch (key) {
    case kKeyLeft:
    case kKeyRight: {
      const bool right = key == kKeyRight;
      const edit::Step step = Apply(
          t, [&] { return right ? edit::CaretRight(rec, !embedded) : edit::CaretLeft(rec, !embedded); });
      if (step.at_edge) return right ? kEditScrollRight : kEditScrollLeft;
      return kGoOn;
    }
    case kKeyHome:
    case kKeyEnd: {
      const bool home = key == kKeyHome;
      const edit::Step step =
          Apply(t, [&] { return home ? edit::CaretHome(rec) : edit::CaretEnd(rec, t.text); });
      if (embedded && step.window_moved) return home ? kEditHomeBeyond : kEditEndBeyond;
      return kGoOn;
    }
    case kKeyIns:
      if (!editable) return kGoOn;
      t.caret.Hide();
      rec.InsertMode = rec.InsertMode == -1 ? 0 : -1;
      t.caret.Show();
      return kGoOn;
    case kKeyDel:
    case kKeyBackspace: {
      if (!editable) return kGoOn;
      const bool del = key == kKeyDel;
      const edit::Step step =
          Apply(t, [&] { return del ? edit::Delete(rec, t.text) : edit::Backspace(rec, t.text); });
      return step.text_changed && on_change ? kEditChanged : kGoOn;
    }
    case kKeyF1:
      return kEditHelp;
    case kKeyDown:
      if (rec.ComboWideGap != 0 || rec.ComboNarrowGap != 0) FocusDropButton();
      break;
    default:
      break;
  }
  if (key == kKeyEsc || key == kKeyEnter || key < 0 || key == kKeyTab) {
    rec.EndKey = key;
    FlushKeys();
    return kCtlKeyEnded;
  }
  return kGoOn;
}

// A left press inside the field puts the caret on the character under it.
void PlaceCaretAt(Turn& t, int x) {
  Apply(t, [&] { return edit::CaretToCell(t.rec, x / 8 - (t.rec.Column - 1)); });
}

// Tab and Shift+Tab move the focus out of a field that stands alone; an embedded field leaves them to its
// owner (they end its turn as keys).
class EditTurn : public controls::ControlTurn {
 public:
  explicit EditTurn(Turn& t) : ControlTurn(t.rec.Header), t_(t) {}

 private:
  bool Owns(int x, int y) const override { return t_.box.Contains(x, y); }
  std::optional<int16_t> Press() override {
    PlaceCaretAt(t_, HotSpots().MouseX);
    WaitMouseRelease();
    return std::nullopt;
  }
  std::optional<int16_t> Key(int16_t key) override {
    const int16_t result = HandleKey(t_, key);
    if (result == kGoOn) return std::nullopt;
    t_.rec.EndKey = key;
    return result;
  }

  void Begin() override {
    EditRec& rec = t_.rec;
    if (rec.CursorPos == -1) {
      rec.CursorPos = 0;
      edit::CaretEnd(rec, t_.text);
    }
    edit::SettleCaret(rec);
    if (rec.MouseGiven == -1 && (rec.FieldMouseButtons & controls::kLeftButton) != 0 &&
        t_.box.Contains(rec.FieldMouseX, rec.FieldMouseY)) {
      edit::CaretToCell(rec, rec.FieldMouseX / 8 - (rec.Column - 1));
    }
    t_.caret.Show();
  }
  void EachRound() override { t_.caret.Tick(); }
  void MouseRead(int16_t buttons) override {
    const HotSpotState& hs = HotSpots();
    t_.rec.FieldMouseX = hs.MouseX;
    t_.rec.FieldMouseY = hs.MouseY;
    t_.rec.FieldMouseButtons = buttons;
  }
  std::optional<int16_t> PressElsewhere() override {
    if (t_.rec.Embedded == -1) return kEditClickOutside;
    return std::nullopt;
  }
  int16_t FocusMovedResult() const override { return kEditFocusMoved; }
  bool TakesTab() const override { return t_.rec.Embedded != -1; }
  int16_t TabEnded(int16_t key) override {
    WaitNoButtons();
    FlushKeys();
    t_.rec.EndKey = key;
    return key == kKeyTab ? kCtlTab : kCtlShiftTab;
  }

  Turn& t_;
};

}  // namespace

void ResetEditRec(EditRec& rec) {
  ResetHeader(rec.Header);
  rec.ComboWideGap = 0;
  rec.ComboNarrowGap = 0;
  rec.ReadOnly = 0;
  rec.AutoTab = 0;
  rec.BlinkTicks = 4;
  rec.CaseMode = 0;
  rec.Mask = 0;
  rec.Embedded = 0;
  rec.ComboSort = 0;
  rec.ComboLetterJump = 0;
  rec.Edge3D = 0;
  rec.NumericOnly = 0;
  rec.ComboRows = 0;
  rec.ComboNoVScroll = 0;
  rec.ComboHScroll = 0;
  rec.ComboHStep = 1;
  rec.MouseGiven = 0;
}

EditRec& TheEditRec() {
  static EditRec rec;
  return rec;
}

int16_t EditField(std::string& text) {
  EditRec& rec = TheEditRec();
  Controls().ActiveControlKind = kKindEditField;
  edit::ClampRecord(rec);
  controls::UseFont(rec.Font);
  edit::PrepareText(rec, text);
  const Rect box = FieldBox(rec);
  controls::PrepareHotSpot(box, rec.Header);

  int16_t result = 0;
  if (rec.Header.IsDisplayCall()) {
    if (rec.Header.Draw == -1) DrawFrame(rec, box);
    if (rec.Header.Update == -1) DrawVisibleText(rec, text);
  } else {
    Turn t{rec, text, box, Caret(rec), rec.ReadOnly == -1 || rec.ComboNarrowGap != 0};
    result = EditTurn(t).Run();
    t.caret.Hide();
    if (result == kCtlTab) DrawVisibleText(rec, text);
  }
  edit::ApplyCase(rec.CaseMode, text);
  if (rec.Header.Keep == 0) {
    ResetEditRec(rec);
  } else {
    rec.Header.Keep = 0;
  }
  controls::EndTurn();
  return result;
}

}  // namespace kova

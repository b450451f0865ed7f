// CommandButton and the scroll-arrow buttons.
#include <optional>
#include <string>

#include "button_looks.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/control_turn.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/keyboard_services.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

using controls::Rect;

// The focus mark: a dotted outline three pixels inside the button, over a cleared one.
void DrawFocusMark(const Rect& r, int32_t face, bool show) {
  Box(r.x1 + 3, r.y1 + 3, r.x2 - 3, r.y2 - 3, face, false);
  if (show)
    Box(r.x1 + 3, r.y1 + 3, r.x2 - 3, r.y2 - 3, controls::OutlineColour(), false, controls::kDottedStyle);
}

// The face, and for a latched toggle the latched look over it, so that a redrawn button shows its state.
void DrawWholeButton(ButtonRec& rec, const std::string& caption, const controls::FaceGeometry& g,
                     bool emphasis, const controls::ButtonColours& colours) {
  controls::DrawButtonFace(rec, caption, g, emphasis, colours);
  // Latch is 0 for a push button, -1 for a toggle that is up and -2 for one that is down.
  if (rec.Latch == -2) {
    controls::DrawPressLook(g.rect(), -1, colours.face);
    // A redraw is no mouse press, so the flag must not stay set after the pressed look is drawn.
    Controls().MousePressing = 0;
  }
}

// The turn of an interactive call on the drawn button.
class ButtonTurn : public controls::ControlTurn {
 public:
  ButtonTurn(ButtonRec& rec, const Rect& rect, int32_t face)
      : ControlTurn(rec.Header),
        rec_(rec),
        rect_(rect),
        face_(face),
        return_at_once_(rec.ReturnAtOnce() == -1) {}

 private:
  bool Owns(int x, int y) const override { return rect_.Contains(x, y); }

  // Shows the pressed look first, then either returns with the mouse button still down
  // (ReturnAtOnce) or follows the press with TrackPress. Only a tracked press that TrackPress
  // confirms changes Latch and counts as an activation.
  std::optional<int16_t> Press() override {
    const int16_t latch = rec_.Latch;
    DrawPressLook(rect_, latch, face_);
    Controls().MousePressing = -1;
    if (return_at_once_) {
      controls::PressMemory& pressed = controls::Pressed();
      // Only a push button is left pending. The flag keeps ShowFocusMark and the emphasis redraw
      // in CommandButton from painting over the pressed look.
      pressed.pending = latch == 0;
      pressed.style = rec_.Style;
      pressed.face = face_;
      return kCtlFocusMoved;
    }
    if (controls::TrackPress(rect_)) {
      // A toggle flips between -1 and -2; a push button stays at 0.
      if (rec_.Latch != 0) rec_.Latch = rec_.Latch == -1 ? -2 : -1;
      DrawReleasedLook(rect_, rec_.Latch, rec_.Style, face_);
      return kCtlActivated;
    }
    // The press was given up, so the look goes back to the latch value read before it.
    DrawReleasedLook(rect_, latch, rec_.Style, face_);
    return kCtlFocusMoved;
  }

  std::optional<int16_t> Key(int16_t key) override {
    // Negative values are extended keys. Like Esc they end the turn, and the caller finds the key
    // in LastKey, where TakeKey put it.
    if (key == kKeyEsc || key < 0) {
      FlushKeys();
      return kCtlKeyEnded;
    }
    if (key != kKeySpace && key != kKeyEnter) return std::nullopt;
    if (rec_.Latch == 0) {
      // A push button shows the latched look for five ticks, then its normal face again.
      rec_.Latch = -1;
      controls::UpdateStep(rec_, rect_, face_);
      // BIOS ticks come about 18 times a second, so the look holds for roughly a quarter of a
      // second; the call blocks meanwhile.
      controls::WaitTicks(5);
      controls::UpdateStep(rec_, rect_, face_);
    } else {
      controls::UpdateStep(rec_, rect_, face_);
    }
    return kCtlActivated;
  }

  // Run calls this with false after the rounds have ended, when Press may already have set
  // pending.
  void ShowFocusMark(bool shown) override {
    // A press kept for ReturnAtOnce leaves the button as it is.
    if (shown || !controls::Pressed().pending) DrawFocusMark(rect_, face_, shown);
  }

  // Runs before the click is tested against the other hot spots, so a positive FocusAfter decides
  // the next focus wherever the press fell.
  std::optional<int16_t> PressElsewhere() override {
    if (rec_.FocusAfter <= 0) return std::nullopt;
    controls::SetFocusAfter(rec_.FocusAfter);
    return kCtlFocusMoved;
  }
  // With ReturnAtOnce even a press on no hot spot ends the turn, where other buttons wait for the
  // release and go on.
  bool PressElsewhereEnds() const override { return return_at_once_; }

  ButtonRec& rec_;
  const Rect rect_;
  const int32_t face_;
  const bool return_at_once_;
};

}  // namespace

// Works on the shared record, which the caller fills beforehand. A display call draws or updates
// and returns 0; any other call runs a turn and returns its result code.
int16_t CommandButton(const std::string& caption) {
  ButtonRec& rec = TheButtonRec();
  ControlState& cs = Controls();
  cs.ActiveControlKind = kKindCommandButton;
  controls::UseFont(rec.Font);
  const FontState& f = Fonts();
  // Needs the button's font selected already. With 8-pixel characters the caption "OK" gives (2 +
  // 2) * 8 = 32 pixels.
  if (rec.Width == 0) rec.Width = static_cast<int16_t>((caption.size() + 2) * f.CharWidth);
  if (rec.Height == 0) rec.Height = static_cast<int16_t>(f.CharHeight + 10);
  if (rec.Style < 0 || rec.Style > 3) rec.Style = 0;

  const controls::FaceGeometry full{rec.X, rec.Y, rec.Width, rec.Height};
  const Rect rect = full.rect();
  const controls::ButtonColours colours = controls::CommandButtonColours(rec);

  // Must come before the turn: from there on, pending is read as the state of this call's own
  // press.
  controls::ReleasePendingPress();

  // The hot spot covers the full face, even when emphasis makes the turn use the smaller one.
  controls::PrepareHotSpot(rect, rec.Header);
  int16_t result = 0;
  if (rec.Header.IsDisplayCall()) {
    if (rec.Header.Draw == -1) DrawWholeButton(rec, caption, full, false, colours);
    if (rec.Header.Update == -1 && rec.Header.Register == 0) controls::UpdateStep(rec, rect, colours.face);
  } else {
    // Emphasis: during the turn the face is one pixel smaller inside an outline.
    const bool emphasis = rec.Emphasis != 0;
    controls::FaceGeometry g = full;
    if (emphasis) {
      // One pixel comes off each side: X 10 and Width 50 become 11 and 48.
      g = {static_cast<int16_t>(rec.X + 1), static_cast<int16_t>(rec.Y + 1),
           static_cast<int16_t>(rec.Width - 2), static_cast<int16_t>(rec.Height - 2)};
      DrawWholeButton(rec, caption, g, true, colours);
    }
    result = ButtonTurn(rec, g.rect(), colours.face).Run();
    if (result == kCtlActivated && rec.FocusAfter > 0) controls::SetFocusAfter(rec.FocusAfter);
    // A full redraw would wipe out the look of a press that is still pending.
    if (emphasis && !controls::Pressed().pending) {
      rec.Emphasis = 0;
      // The outline around the smaller face lies on the full face's edge: a full redraw covers it.
      DrawWholeButton(rec, caption, full, false, colours);
    }
  }
  // Comes after the last use of the record's settings, since it may reset them.
  FinishButtonCall(rec, ButtonRoutine::kCommandButton);
  controls::EndTurn();
  return result;
}

namespace {

// Sets up the shared record afresh, replacing what a caller had there, and runs it as a push
// button with an icon and no caption. A press returns at once with kCtlFocusMoved, while the mouse
// button is still down.
int16_t ScrollArrow(const char* icon, int16_t& x, int16_t& y, int16_t& mode) {
  ButtonRec& rec = TheButtonRec();
  ResetHeader(rec.Header);
  rec.Header.TabStop = 0;
  rec.Header.Enabled = -1;
  rec.Header.FocusMark = 0;
  rec.ReturnAtOnce() = -1;
  rec.X = x;
  rec.Y = y;
  // Resetting a button record leaves Latch alone, so a -2 from an earlier toggle would make the
  // arrow appear pressed.
  rec.Latch = 0;
  rec.Width = kArrowSize;
  rec.Height = kArrowSize;
  rec.Border = -1;
  rec.Style = 0;
  rec.Emphasis = 0;
  rec.Colour = 0;
  rec.Value = 0;
  rec.FocusAfter = 0;
  rec.OptionKind = 0;
  rec.Underline = 0;
  rec.IconFlag = -1;
  rec.IconDX = 5;
  rec.IconDY = 5;
  rec.IconMode = 0;
  rec.IconFile = Config().IconPath + icon;
  // Mode -1 draws and updates the arrow; other values leave Draw, Update and Register at 0.
  if (mode == -1) {
    rec.Header.Draw = -1;
    rec.Header.Update = -1;
  }
  return CommandButton("");
}

}  // namespace

int16_t ScrollArrowUp(int16_t& x, int16_t& y, int16_t& mode) {
  return ScrollArrow(kArrowUpIcon, x, y, mode);
}
int16_t ScrollArrowDown(int16_t& x, int16_t& y, int16_t& mode) {
  return ScrollArrow(kArrowDownIcon, x, y, mode);
}
int16_t ScrollArrowLeft(int16_t& x, int16_t& y, int16_t& mode) {
  return ScrollArrow(kArrowLeftIcon, x, y, mode);
}
int16_t ScrollArrowRight(int16_t& x, int16_t& y, int16_t& mode) {
  return ScrollArrow(kArrowRightIcon, x, y, mode);
}

}  // namespace kova

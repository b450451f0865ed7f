// CheckBox: the square check box and the circular option button.
#include <cmath>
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
#include "gui/graphics/text.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

using controls::Rect;

// Distance between opposite edges, not a pixel count: a box at x = 40 has its edges at 40 and 53.
constexpr int kBoxSize = 13;

// The box alone takes the mouse; the caption is only framed. With five characters of width 8 and
// CharHeight 16, q is 56 and the border runs from x - 4 to x + 68.
struct CheckGeometry {
  int x = 0, y = 0;
  int q = 0;  // caption width plus CharHeight: how far the caption's frames reach
  Rect box() const {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + kBoxSize),
            static_cast<int16_t>(y + kBoxSize)};
  }
};

// The face colour fills only the box or disc, because the caption is drawn on the window colour.
controls::ButtonColours CheckColours(const ButtonRec& rec) {
  controls::ButtonColours c;
  c.face = Config().FaceColour;
  c.text = Config().ActDialogBoxtextcolr;
  if (rec.Colour >= 1) {
    c.text = rec.Colour % 256;
    c.face = rec.Colour / 256;
  } else if (rec.Header.Enabled == 0) {
    c.text = controls::ShadowColour();  // greyed out, as a disabled command button
  }
  return c;
}

// Built from one horizontal line per row, with the half width rounded: radius 2 gives half widths
// 0, 2, 2, 2, 0. dy stays within the radius, so the square root never gets a negative number.
void FilledDisc(int cx, int cy, int radius, int32_t colour) {
  for (int dy = -radius; dy <= radius; ++dy) {
    const int dx = static_cast<int>(std::lround(std::sqrt(static_cast<double>(radius * radius - dy * dy))));
    Line(cx - dx, cy + dy, cx + dx, cy + dy, colour);
  }
}

void Arc(int cx, int cy, double radius, int32_t colour, double start, double end) {
  double x = cx, y = cy, r = radius, a = start, b = end;
  DrawArc(x, y, r, colour, a, b);
}

// The option button's two arcs; pressed exchanges their colours.
void OptionArcs(int cx, int cy, bool pressed) {
  const int32_t light = Colours().BrightWhite, other = Colours().White;
  Arc(cx, cy, 5, pressed ? other : light, 60, 200);
  Arc(cx, cy, 5, pressed ? light : other, 240, 340);
}

// The option button's dot at (cx, cy) after clearing the dot area.
void OptionDot(int cx, int cy, int dot_x, int dot_y, bool set, int32_t face) {
  // Radius 4 also covers a dot of radius 2 moved one pixel right and down, so the pressed dot is
  // wiped before the normal one returns. The arcs at radius 5 stay outside the cleared disc.
  FilledDisc(cx, cy, 4, face);
  FilledDisc(dot_x, dot_y, 2, set ? Config().ChkBoxcolr : face);
}

void DrawOptionFace(const CheckGeometry& g, bool set, int32_t face) {
  const int cx = g.x + 7, cy = g.y + 7;
  // The disc reaches the radius of the arcs and would erase them if it were drawn later.
  FilledDisc(cx, cy, 5, face);
  OptionArcs(cx, cy, false);
  double x = cx, y = cy, r = 6;
  int32_t outline = controls::OutlineColour();
  DrawCircle(x, y, r, outline);
  OptionDot(cx, cy, cx, cy, set, face);
}

// The check box's mark for the current value, by style.
void DrawCheckMark(const ButtonRec& rec, const CheckGeometry& g, int32_t face) {
  const int x = g.x, y = g.y;
  const int16_t style = rec.Style;
  // The cleared area has to cover every stroke of the style's mark: 5 to 8 for the block, 3 to 10
  // for the tick and the cross. Clearing first means an unchecked box needs no further drawing.
  if (style == 1 || style == 2) {
    Box(x + 5, y + 5, x + 8, y + 8, face, true);
  } else {
    Box(x + 3, y + 3, x + 10, y + 10, face, true);
  }
  if (rec.Value != -1) return;
  const int32_t mark = Config().ChkBoxcolr;
  if (style == 0) {
    Line(x + 3, y + 6, x + 5, y + 8, mark);
    Line(x + 3, y + 7, x + 5, y + 9, mark);
    Line(x + 5, y + 8, x + 9, y + 4, mark);
    Line(x + 5, y + 9, x + 10, y + 4, mark);
    Line(x + 6, y + 9, x + 10, y + 5, Colours().Gray);
  } else if (style == 3) {
    Line(x + 4, y + 4, x + 9, y + 9, mark);
    Line(x + 9, y + 4, x + 4, y + 9, mark);
    Line(x + 5, y + 4, x + 9, y + 8, mark);
    Line(x + 4, y + 8, x + 8, y + 4, mark);
  } else {
    Box(x + 5, y + 5, x + 8, y + 8, mark, true);
  }
}

// Redraws only the mark or dot, leaving box, caption and frames alone; Update calls and the space
// key rely on this.
void DrawValue(const ButtonRec& rec, const CheckGeometry& g, int32_t face) {
  if (rec.OptionKind == 1) {
    OptionDot(g.x + 7, g.y + 7, g.x + 7, g.y + 7, rec.Value == -1, face);
  } else {
    DrawCheckMark(rec, g, face);
  }
}

void DrawCheckBox(ButtonRec& rec, const std::string& caption, const CheckGeometry& g,
                  const controls::ButtonColours& colours) {
  if (rec.OptionKind == 1) {
    DrawOptionFace(g, rec.Value == -1, colours.face);
  } else {
    // The box is a plain bordered button face without a caption.
    ButtonRec box = rec;
    // The copy keeps these settings out of the caller's record. Style in particular means the
    // shape of the mark here, while DrawButtonFace would take it as a bevel.
    box.Border = -1;
    box.Style = 0;
    box.IconFlag = 0;
    box.Underline = 0;
    controls::DrawButtonFace(
        box, "", {static_cast<int16_t>(g.x), static_cast<int16_t>(g.y), kBoxSize, kBoxSize}, false, colours);
    DrawCheckMark(rec, g, colours.face);
  }
  const FontState& f = Fonts();
  if (!caption.empty()) {
    const int height = rec.Height != 0 ? rec.Height : kBoxSize;
    // The caption sits on text columns, so it moves in steps of eight pixels: x from 40 to 47
    // gives column 9 each time.
    int16_t col = static_cast<int16_t>(g.x / 8 + 4);
    // With Height 0, y = 100 and CharHeight 16, this is 100 + (13 - 16) / 2.0 + 1 = 99.5, which
    // rounds to row 100.
    int16_t row = controls::NearestRow(g.y + (height - f.CharHeight) / 2.0 + 1);
    int16_t underline = rec.Underline;
    int32_t colour = PackTextColours(colours.text, controls::WindowColour());
    Fonts().TransparentText = -1;
    DrawTextCells(col, row, caption, underline, colour);
  }
  // The frames nest one pixel apart: focus mark at 3 pixels out, border at 4, 3-D edge at 5. Keep
  // them separate, or hiding the focus mark would wipe part of the border.
  const int x = g.x, y = g.y, q = g.q;
  if (rec.Border == -1) Box(x - 4, y - 4, x + q + 12, y + 18, controls::OutlineColour(), false);
  if (rec.Edge3D == -1 || rec.Edge3D == -2) {
    const int32_t a = rec.Edge3D == -1 ? Colours().Gray : Colours().BrightWhite;
    const int32_t b = rec.Edge3D == -1 ? Colours().BrightWhite : Colours().Gray;
    Line(x - 5, y - 5, x + q + 13, y - 5, a);
    Line(x - 5, y - 5, x - 5, y + 19, a);
    Line(x - 5, y + 19, x + q + 13, y + 19, b);
    Line(x + q + 13, y - 5, x + q + 13, y + 19, b);
  }
}

void DrawFocusMark(const CheckGeometry& g, bool show) {
  const int x = g.x, y = g.y, q = g.q;
  if (show) {
    Box(x - 3, y - 3, x + q + 11, y + 17, controls::OutlineColour(), false, controls::kDottedStyle);
  } else {
    // Hiding paints a solid frame in the window colour instead of restoring saved pixels, so it
    // suits only a control standing on that colour.
    Box(x - 3, y - 3, x + q + 11, y + 17, controls::WindowColour(), false);
  }
}

// With NoUncheck at -1 a set control stays set, as an option button needs. Only this record's
// value is worked out; other buttons of a group are not touched.
int16_t Flipped(const ButtonRec& rec) {
  if (rec.Value == -1) return rec.NoUncheck == -1 ? -1 : 0;
  return -1;
}

// Mouse tracking on the box; true when the value was flipped by a release inside.
bool TrackCheckPress(ButtonRec& rec, const CheckGeometry& g, int32_t face) {
  const Rect box = g.box();
  if (rec.OptionKind == 1) {
    const int cx = g.x + 7, cy = g.y + 7;
    const bool set = rec.Value == -1;
    // This path does not use the press look, so it has to set and clear MousePressing itself.
    Controls().MousePressing = -1;
    OptionArcs(cx, cy, true);
    OptionDot(cx, cy, cx + 1, cy + 1, set, face);
    const bool inside = controls::TrackPress(box);
    // The value changes before the dot is redrawn, so the normal look already shows the new state.
    // Leaving the box keeps the old value.
    if (inside) rec.Value = Flipped(rec);
    OptionArcs(cx, cy, false);
    OptionDot(cx, cy, cx, cy, rec.Value == -1, face);
    Controls().MousePressing = 0;
    return inside;
  }
  DrawPressLook(box, 0, face);
  const bool inside = controls::TrackPress(box);
  // Style 0 is passed, not rec.Style, because the box was drawn as a style 0 face; a cross, style
  // 3, would otherwise gain a bevel.
  DrawReleasedLook(box, 0, 0, face);
  if (inside) rec.Value = Flipped(rec);
  // Must follow the released look, which puts back the saved image with the old mark in it.
  DrawCheckMark(rec, g, face);
  return inside;
}

// Supplies the check box's answers to the ControlTurn hooks for one turn. It refers to the
// caller's record, so flips are written straight into it, while geometry and face colour are fixed
// copies.
class CheckTurn : public controls::ControlTurn {
 public:
  CheckTurn(ButtonRec& rec, const CheckGeometry& g, int32_t face)
      : ControlTurn(rec.Header), rec_(rec), g_(g), face_(face) {}

 private:
  bool Owns(int x, int y) const override { return g_.box().Contains(x, y); }
  std::optional<int16_t> Press() override {
    // A release inside counts as activation even when NoUncheck left the value as it was.
    return TrackCheckPress(rec_, g_, face_) ? kCtlActivated : kCtlFocusMoved;
  }

  std::optional<int16_t> Key(int16_t key) override {
    if (key == kKeySpace) {
      rec_.Value = Flipped(rec_);
      DrawValue(rec_, g_, face_);
      // The space key flips the value but does not report activation, so CheckBox does not apply
      // FocusAfter as it does after a click.
      return kCtlKeyEnded;
    }
    // Negative codes end the turn too, such as the -80 that the combo box uses as its down key.
    if (key == kKeyEsc || key == kKeyEnter || key < 0) {
      FlushKeys();
      return kCtlKeyEnded;
    }
    return std::nullopt;
  }

  void ShowFocusMark(bool shown) override { DrawFocusMark(g_, shown); }
  std::optional<int16_t> PressElsewhere() override {
    // Without a positive FocusAfter this control has no result of its own to give for a press
    // outside the box.
    if (rec_.FocusAfter <= 0) return std::nullopt;
    controls::SetFocusAfter(rec_.FocusAfter);
    return kCtlFocusMoved;
  }
  bool PressElsewhereEnds() const override { return rec_.ReturnAtOnce() == -1; }
  int16_t TabEnded(int16_t) override { return kCtlFocusMoved; }

  ButtonRec& rec_;
  const CheckGeometry g_;
  const int32_t face_;
};

}  // namespace

int16_t CheckBox(const std::string& caption) {
  ButtonRec& rec = TheButtonRec();
  Controls().ActiveControlKind = kKindCheckBox;
  controls::ReleasePendingPress();
  // The font has to be selected before Fonts() is read, since the character size decides q and the
  // caption's row.
  controls::UseFont(rec.Font);
  // An unknown style is corrected in the record itself, so the later drawing code only meets 0 to
  // 3.
  if (rec.Style < 0 || rec.Style > 3) rec.Style = 0;
  if (rec.OptionKind != 1) rec.OptionKind = 0;
  const FontState& f = Fonts();
  CheckGeometry g{rec.X, rec.Y, static_cast<int>(caption.size()) * f.CharWidth + f.CharHeight};
  const controls::ButtonColours colours = CheckColours(rec);

  controls::PrepareHotSpot(g.box(), rec.Header);
  int16_t result = 0;
  if (rec.Header.IsDisplayCall()) {
    // Draw takes precedence when both flags are set, since the full drawing includes the value.
    if (rec.Header.Draw == -1) {
      DrawCheckBox(rec, caption, g, colours);
    } else if (rec.Header.Update == -1) {
      DrawValue(rec, g, colours.face);
    }
  } else {
    result = CheckTurn(rec, g, colours.face).Run();
    // Runs after the turn has ended and only for a mouse activation; a press elsewhere has already
    // applied FocusAfter within the turn.
    if (result == kCtlActivated && rec.FocusAfter > 0) controls::SetFocusAfter(rec.FocusAfter);
  }
  FinishButtonCall(rec, ButtonRoutine::kCheckBox);
  controls::EndTurn();
  return result;
}

}  // namespace kova

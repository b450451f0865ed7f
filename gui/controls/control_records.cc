/*
 * Keeps the single ControlState and ButtonRec that the controls share, and puts a record's
 * defaults back after a button call, so settings do not carry over to the next button.
 */
#include "gui/controls/control_records.h"

namespace kova {

void ResetHeader(ControlHeader& header) {
  header.Draw = 0;
  header.Register = 0;
  header.Update = 0;
  header.Keep = 0;
  header.TabStop = -1;
  header.Enabled = -1;
  header.FocusMark = -1;
  header.FamilyFlag = 0;
}

// Latch is left alone, so the caller can still read a toggle's new state after the call.
void ResetButtonRec(ButtonRec& rec, ButtonRoutine routine) {
  ResetHeader(rec.Header);
  rec.Height = 0;
  rec.Width = 0;
  rec.Style = 2;
  rec.Emphasis = 0;
  rec.Colour = 0;
  rec.FocusAfter = 0;
  rec.OptionKind = 0;
  rec.IconFlag = 0;
  rec.IconDX = 0;
  rec.IconDY = 0;
  rec.IconMode = 0;
  rec.IconFile.clear();
  if (routine == ButtonRoutine::kCommandButton) {
    rec.Value = 0;
  } else {
    rec.NoUncheck = 0;
    rec.Edge3D = 0;
  }
}

void FinishButtonCall(ButtonRec& rec, ButtonRoutine routine) {
  if (rec.Header.Keep == 0) {
    ResetButtonRec(rec, routine);
  } else {
    // Keep spares the record for one call only.
    rec.Header.Keep = 0;
  }
}

ControlState& Controls() {
  static ControlState state;
  return state;
}

ButtonRec& TheButtonRec() {
  static ButtonRec rec;
  return rec;
}

void ResetControlState() {
  Controls() = ControlState{};
  TheButtonRec() = ButtonRec{};
}

}  // namespace kova

// The controls of the main form, by tab position: each call fills the control's shared record from the
// demo state and runs the control routine, either as a display call (draw and register) or as the
// control's turn, and stores the values the turn changed back into the state.
#pragma once

#include <cstdint>

#include "demo_state.h"
#include "gui/controls/control_records.h"

namespace kovademo {

// Tab positions of the main form.
enum FormTab : int16_t {
  kTabToolbarFirst = 1,
  kTabToolbarLast = 5,
  kTabStandard = 6,
  kTabSunken = 7,
  kTabRaised = 8,
  kTabDoubleBevel = 9,
  kTabCheckIt = 10,
  kTabEditField = 11,
  kTabComboBox = 12,
  kTabCheckRaised = 13,
  kTabCheckSunken = 14,
  kTabOptionFirst = 15,
  kTabOptionLast = 17,
  kTabPreviousPicture = 18,
  kTabNextPicture = 19,
  kTabPictureList = 20,
  kTabInformation = 21,
  kTabEnd = 22,
};

enum class CallKind {
  kDisplay,  // draw and register (the form is being built)
  kTurn,     // the control's turn
};

// The nine header words for a display call (Draw, Register, Update -1) or a turn (all 0): a tab stop,
// enabled, with the focus mark, the family flag 0, the record reset after the call.
void SetCall(kova::ControlHeader& header, CallKind kind);

// Every setting of the shared button record for a command button at (x, y), width x height: style 2,
// outlined, font 1, a text caption, the header by SetCall (the record keeps X, Y, Latch, Border, Font and
// Underline across calls, so nothing of an earlier call may carry over).
kova::ButtonRec& FillButtonRec(CallKind kind, int x, int y, int width, int height);

// Runs the control at tab position `tab` (1..22); returns the routine's result (0 for a display call).
int16_t CallFormControl(int16_t tab, DemoState& state, CallKind kind);

// Redraws tool-bar button `tab` (1..5) in its released look: an Update call with Latch -2.
void ReleaseToolbarButton(int16_t tab, const DemoState& state);

// Redraws the mark of option button `tab` (15..17) for its stored value: an Update call.
void UpdateOptionButton(int16_t tab, const DemoState& state);

// The picture box: its rectangle relative to the form, and the picture PictureName shown in it. `clear`
// first fills the box with the form colour, so that a smaller or unreadable picture leaves nothing of the
// one shown before. Returns ShowPicture's status (53 no such file, 54 not a picture).
int16_t ShowPictureBox(DemoState& state, bool clear);

// Moves the list to PictureIndex (an Update call of the list box) and shows that picture.
void RefreshPictureList(DemoState& state);

}  // namespace kovademo

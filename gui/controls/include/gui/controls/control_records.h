// The control records and the shared words of the control routines.
//
// A control is a modal routine the application calls with one shared parameter record per family. Every
// record opens with the same nine 16-bit words (true = -1, false = 0):
//
//   #  field        meaning
//   1  Draw         -1: draw the control's frame and contents
//   2  Register     -1: register its rectangle in the hot-spot table, then enable or disable the row
//   3  Reserved     not read
//   4  Update       -1: redraw only the variable part
//   5  Keep         0: the record is reset to the family defaults when the call ends; -1: it survives one
//                   call (and Keep goes back to 0)
//   6  TabStop      -1: takes part in Tab / Shift+Tab cycling
//   7  Enabled      -1 enabled, 0 disabled, -2 reacts to clicks but is skipped by Tab
//   8  FocusMark    -1: a dotted Outlinecolr rectangle shows the focus during the control's turn
//   9  family flag  buttons: ReturnAtOnce; lists and edit fields: ReturnOnChange
//
// A call is a display call (draw, register, return at once) when any of Draw, Register, Update is -1, and
// an interactive call (the control's turn) when all three are 0.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// Result codes of a control's turn.
inline constexpr int16_t kCtlActivated = -2;  // pushed, toggled with the mouse, selection changed
inline constexpr int16_t kCtlKeyEnded = -3;   // Esc, Enter, an unused extended key (check box: Space)
inline constexpr int16_t kCtlRightClick = -4;
inline constexpr int16_t kCtlTab = 9;
inline constexpr int16_t kCtlShiftTab = -15;
inline constexpr int16_t kCtlFocusMoved = 0;  // the left button went down on another control

// Key codes the controls read.
inline constexpr int16_t kKeyTab = 9;
inline constexpr int16_t kKeyEnter = 13;
inline constexpr int16_t kKeyEsc = 27;
inline constexpr int16_t kKeySpace = 32;
inline constexpr int16_t kKeyShiftTab = -15;

// ActiveControlKind values.
enum ControlKind : int16_t {
  kNoControl = 0,
  kKindEditField = 1,
  kKindListBox = 2,
  kKindCommandButton = 3,
  kKindCheckBox = 4,
  kKindComboBox = 5,
};

// The nine words every control record starts with.
struct ControlHeader {
  int16_t Draw = 0;
  int16_t Register = 0;
  int16_t Reserved = 0;
  int16_t Update = 0;
  int16_t Keep = 0;
  int16_t TabStop = -1;
  int16_t Enabled = -1;
  int16_t FocusMark = -1;
  int16_t FamilyFlag = 0;

  bool IsDisplayCall() const { return Draw == -1 || Register == -1 || Update == -1; }
};

// The header defaults common to all families: Draw, Register, Update 0; TabStop, Enabled, FocusMark -1;
// the family flag 0. Reserved is not touched.
void ResetHeader(ControlHeader& header);

// The button family's record (fields in their stored order; 16-bit unless said).
struct ButtonRec {
  ControlHeader Header;            // FamilyFlag = ReturnAtOnce
  int16_t X = 0;                   // left edge, pixels
  int16_t Y = 0;                   // top edge, pixels
  int16_t Latch = 0;               // 0 push button; -1 toggle button up; -2 toggle button latched down
  int16_t NoUncheck = 0;           // -1: a set check box / selected option cannot be cleared by the user
  int16_t Height = 0;              // 0: CharHeight + 10 (check box: the 13-pixel box)
  int16_t Width = 0;               // 0: (caption length + 2) * CharWidth
  int16_t Style = 2;               // 0 standard, 1 sunken, 2 raised, 3 double bevel
  int16_t Emphasis = 0;            // non-zero: one pixel smaller inside an Outlinecolr frame during the turn
  int32_t Colour = 0;              // < 1 defaults; else text = value % 256, face = value / 256
  int16_t Value = 0;               // check box / option button: -1 set, 0 clear
  int16_t Border = 0;              // -1: one-pixel Outlinecolr outline
  int16_t Font = 0;                // font of the caption
  int16_t Edge3D = 0;              // check box: -1 sunken, -2 raised frame around box and caption
  int16_t FocusAfter = 0;          // > 0: the focus goes to this tab position after an activation
  int16_t OptionKind = 0;          // 0 check box, 1 option button
  int16_t Underline = 0;           // caption character to underline (0 none)
  int16_t IconFlag = 0;            // -1: the face shows IconFile instead of the caption
  int16_t IconDX = 0, IconDY = 0;  // icon offset from X, Y
  int16_t IconMode = 0;            // DrawIcon combination mode
  std::string IconFile;            // fixed-length text of 77 characters

  int16_t& ReturnAtOnce() { return Header.FamilyFlag; }
};

inline constexpr int kIconFileLength = 77;

// Which routine ends the call: the two families keep different fields.
enum class ButtonRoutine { kCommandButton, kCheckBox };

// The reset after a call with Keep = 0: header defaults, Height, Width, Emphasis, Colour, FocusAfter,
// OptionKind, IconFlag, IconDX, IconDY, IconMode 0, Style 2, IconFile ""; after CommandButton also Value 0;
// after CheckBox also NoUncheck and Edge3D 0. X, Y, Latch, Border, Font and Underline are kept.
void ResetButtonRec(ButtonRec& rec, ButtonRoutine routine);

// The end of every call: reset the record unless Keep is -1, in which case Keep goes back to 0.
void FinishButtonCall(ButtonRec& rec, ButtonRoutine routine);

// The words the control routines publish (process-wide, as the application reads them).
struct ControlState {
  int16_t ActiveControlKind = kNoControl;  // the kind of the running control, 0 when none runs
  int16_t LastKey = 0;                     // the last key a control read
  int16_t MousePressing = 0;               // -1 while a button is held down with the mouse
  int16_t RightButtonEnds = 0;             // -1 (set by the application): a right click ends the turn
  int16_t ComboListActive = 0;             // -1 while a list box runs as a combo box's drop-down
  int16_t ListResume = 0;                  // -1 when the next list-box call continues its turn
};

ControlState& Controls();

// The shared button record the application fills before CommandButton, CheckBox and the scroll arrows.
ButtonRec& TheButtonRec();

// Back to the start-up values: the shared words 0 and the button record at its defaults.
void ResetControlState();

}  // namespace kova

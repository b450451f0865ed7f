// The edit field: a one-line text field with horizontal scrolling, insert and overwrite modes, a caret,
// case forcing, a numeric-only option, five input masks, read-only fields and automatic advance. It works
// on the shared TheEditRec() that the application fills before the call; the text is the argument and stays
// padded with blanks to MaxLength characters.
//
// Display calls (Draw, Register or Update -1) draw and register and return 0 at once; an interactive call
// runs the field's turn:
//
//   result  meaning
//   9       Tab, or automatic advance when typing filled the last position (focus moved on)
//   -15     Shift+Tab
//   -3      Esc, Enter, an extended key the field does not use, or (combo) Down; EndKey holds the key
//   -1      a left click on another control (the hot-spot table moved the focus)
//   -2      with ReturnOnChange: the text changed
//   -4      right click while RightButtonEnds is -1
//   -59     F1
//   embedded in a list box only: -5 scroll right, -6 scroll left, -7 Home and -8 End beyond the window,
//   -10 a left click outside the field, -11 Ctrl+L, -12 Ctrl+D.
#pragma once

#include <cstdint>
#include <string>

#include "gui/controls/control_records.h"

namespace kova {

// The edit family's record (fields in their stored order; 16-bit unless said; true = -1).
struct EditRec {
  ControlHeader Header;           // FamilyFlag = ReturnOnChange; FocusMark is not used (the caret shows it)
  int16_t ComboWideGap = 0;       // combo box: the drop button sits 16 pixels right of the field
  int16_t ComboNarrowGap = 0;     // combo box: 8 pixels; the field is read-only during the turn
  int16_t Y = 0;                  // pixel row of the text
  int16_t Column = 0;             // text column of the first visible character, 2..77
  int16_t ReadOnly = 0;           // -1: no typing, deleting or insert toggle
  int16_t MaxLength = 0;          // length of the text, 1..255
  int16_t VisibleWidth = 0;       // characters shown, 1..MaxLength and at most 80 - Column
  int16_t InsertMode = 0;         // -1 insert, 0 overwrite (Ins toggles)
  int32_t Colour = 0;             // text = value % 256, background = value / 256; 0: the control colours
  int16_t AutoTab = 0;            // -1: filling the last position ends the turn as Tab does
  int16_t CursorPos = 0;          // caret inside the window, 0..VisibleWidth - 1; -1: at the end of the text
  int16_t FirstChar = 0;          // first visible character, 1-based
  int16_t BlinkTicks = 4;         // caret blink interval in clock ticks; it blinks only for 1..15
  int16_t CaseMode = 0;           // 0 as typed, -1 upper case, -2 lower case
  int16_t Mask = 0;               // input mask 0..5
  int16_t Embedded = 0;           // -1: running inside a list box's edit mode
  int16_t Border = 0;             // -1: Outlinecolr outline around the field
  int16_t ComboSort = 0;          // passed to the drop list
  int16_t ComboLetterJump = 0;    // passed to the drop list
  int16_t Font = 0;               // font number
  int16_t Edge3D = 0;             // -1 sunken, -2 raised lines around the field
  int16_t NumericOnly = 0;        // -1: digits, space and ".,/-" only
  int16_t ComboRows = 0;          // rows of the drop list
  int16_t ComboNoVScroll = 0;     // drop list without vertical bar
  int16_t ComboHScroll = 0;       // drop list with horizontal bar
  int16_t ComboHStep = 1;         // drop list horizontal step
  int16_t ComboRuled = 0;         // drop list Ruled
  int32_t ComboRuleColour = 0;    // drop list RuleColour
  int16_t MouseGiven = 0;         // -1: FieldMouseX / Y / Buttons hold the click that started the turn
  int16_t FieldMouseX = 0;        // mouse x read by the field
  int16_t FieldMouseY = 0;        // mouse y
  int16_t FieldMouseButtons = 0;  // mouse buttons
  int16_t EndKey = 0;             // the key that ended the turn (as LastKey)

  int16_t& ReturnOnChange() { return Header.FamilyFlag; }
};

// Result codes of the edit field beyond the shared ones.
inline constexpr int16_t kEditFocusMoved = -1;
inline constexpr int16_t kEditChanged = -2;  // ReturnOnChange: the text changed
inline constexpr int16_t kEditHelp = -59;
inline constexpr int16_t kEditScrollRight = -5;
inline constexpr int16_t kEditScrollLeft = -6;
inline constexpr int16_t kEditHomeBeyond = -7;
inline constexpr int16_t kEditEndBeyond = -8;
inline constexpr int16_t kEditClickOutside = -10;
inline constexpr int16_t kEditCtrlL = -11;
inline constexpr int16_t kEditCtrlD = -12;

// The reset after a call with Keep = 0: header defaults; ComboWideGap, ComboNarrowGap, ReadOnly, AutoTab,
// CaseMode, Mask, Embedded, ComboSort, ComboLetterJump, Edge3D, NumericOnly, ComboRows, ComboNoVScroll,
// ComboHScroll, MouseGiven 0; BlinkTicks 4; ComboHStep 1. The position, sizes, mode, colour, caret, Border,
// Font, ComboRuled, ComboRuleColour, the mouse fields and EndKey are kept.
void ResetEditRec(EditRec& rec);

// The shared edit record.
EditRec& TheEditRec();

// Edit field on TheEditRec(): kind 1.
int16_t EditField(std::string& text);

}  // namespace kova

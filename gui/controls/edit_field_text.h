// The edit field's text model, apart from drawing and input: the masks, the accepted characters, case
// forcing, the clamps of the record and the caret and editing moves on the text. Positions: the caret sits
// on character FirstChar + CursorPos (1-based) of the text; the text always holds MaxLength characters.
#pragma once

#include <cstdint>
#include <string>

#include "gui/controls/edit_field.h"

namespace kova::edit {

// The pattern of mask 1..5 ("***-**-****", ...), "" for 0 or anything else.
const char* MaskPattern(int16_t mask);
// True when the 0-based text position holds a dash of the mask.
bool IsMaskDash(int16_t mask, int index);

// Brings every field into its range; a mask sets MaxLength, VisibleWidth and NumericOnly first.
void ClampRecord(EditRec& rec);

// Pads or cuts the text to MaxLength with blanks and writes the mask's dashes.
void PrepareText(const EditRec& rec, std::string& text);

// Whether a typed character code is taken (read-only aside): printable, or the numeric set with
// NumericOnly, or digits and space under a mask.
bool Accepts(const EditRec& rec, int16_t key);

// The character by CaseMode.
char ApplyCase(int16_t case_mode, char c);
void ApplyCase(int16_t case_mode, std::string& text);

// The caret's 0-based index in the text.
int CaretIndex(const EditRec& rec);

// What one move did.
struct Step {
  bool moved = false;         // the caret changed place
  bool window_moved = false;  // FirstChar changed
  bool at_edge = false;       // stopped at the window's edge because scrolling was not allowed
  bool text_changed = false;
  bool passed_end = false;  // a character was typed on the last position
};

// One place right / left, skipping mask dashes; at the window edge the window scrolls by one when
// `may_scroll`, else the step reports at_edge and nothing moves.
Step CaretRight(EditRec& rec, bool may_scroll);
Step CaretLeft(EditRec& rec, bool may_scroll);
// Caret 0 and FirstChar 1.
Step CaretHome(EditRec& rec);
// Caret just after the last non-blank character (on the last position when the text is full), scrolled
// into view.
Step CaretEnd(EditRec& rec, const std::string& text);
// The caret on window cell `cell` (clamped), moved right off a mask dash.
Step CaretToCell(EditRec& rec, int cell);
// Off a mask dash at entry.
void SettleCaret(EditRec& rec);

// A character accepted by Accepts (already case-converted): insert mode takes it only while the last
// character is a blank or NUL and shifts the rest right; overwrite mode, and any masked field, replaces the
// character at the caret.
// Then the caret moves right (scrolling); on the last position it stays and the step says passed_end.
Step Type(EditRec& rec, std::string& text, char c);
// Removes the character at the caret; the rest moves left and a blank comes in at the end.
Step Delete(EditRec& rec, std::string& text);
// The caret one place left, then Delete; at the left edge of a scrolled window the window moves back by
// half its width (at least one character).
Step Backspace(EditRec& rec, std::string& text);

}  // namespace kova::edit

/*
 * Does the caret and text arithmetic of an edit field and draws nothing; each operation returns a
 * Step that tells the caller what to redraw. The caret is held as a window start counted from 1
 * (FirstChar) and a cell counted from 0 (CursorPos), so its text index is FirstChar - 1 +
 * CursorPos. ClampRecord has to run first and PrepareText next, because the moves and edits rely
 * on fields in range and on a text of exactly MaxLength characters. In masked fields the caret
 * moves step over the dashes.
 */
#include "edit_field_text.h"

#include <algorithm>
#include <cstring>

namespace kova::edit {
namespace {

// The numeric and masked character sets; a character counts only past the first place, so the leading "@"
// is never taken.
constexpr const char* kNumericSet = "@ 1234567890.,/-";
constexpr const char* kMaskedSet = "@ 1234567890";

bool InSet(const char* set, int16_t key) {
  // Zero must be refused here, as strchr would find the set's terminator for it.
  if (key <= 0 || key > 255) return false;
  const char* at = std::strchr(set, static_cast<char>(key));
  return at != nullptr && at != set;
}

int16_t Clamp(int value, int low, int high) {
  // std::clamp needs low <= high; when the range is empty the result is low.
  return static_cast<int16_t>(std::clamp(value, low, std::max(low, high)));
}

// Places the caret on text index `index`, scrolling the window only as far as needed.
void PlaceAt(EditRec& rec, int index, Step& step) {
  const int before_first = rec.FirstChar, before_cursor = rec.CursorPos;
  int first = rec.FirstChar;
  if (index < first - 1) first = index + 1;
  // With VisibleWidth 10 and FirstChar 1, index 12 lies past the last cell (9): first becomes 4
  // and the caret lands in cell 9. Going left, the target becomes the first cell.
  if (index > first - 1 + rec.VisibleWidth - 1) first = index - rec.VisibleWidth + 2;
  rec.FirstChar = Clamp(first, 1, rec.MaxLength - rec.VisibleWidth + 1);
  rec.CursorPos = static_cast<int16_t>(index - (rec.FirstChar - 1));
  step.window_moved = step.window_moved || rec.FirstChar != before_first;
  step.moved = step.moved || rec.FirstChar != before_first || rec.CursorPos != before_cursor;
}

}  // namespace

const char* MaskPattern(int16_t mask) {
  switch (mask) {
    case 1:
      return "***-**-****";
    case 2:
      return "*****-****";
    case 3:
      return "***-****";
    case 4:
      return "***-***-****";
    case 5:
      return "**-**-**";
    default:
      return "";
  }
}

bool IsMaskDash(int16_t mask, int index) {
  const char* pattern = MaskPattern(mask);
  // Indexes outside the pattern are no dashes, so the loops that skip dashes stop at its end, and
  // at once when there is no mask.
  return index >= 0 && index < static_cast<int>(std::strlen(pattern)) && pattern[index] == '-';
}

// The order matters: the mask sets the lengths, MaxLength then limits VisibleWidth, and both limit
// CursorPos and FirstChar.
void ClampRecord(EditRec& rec) {
  if (rec.CaseMode != -1 && rec.CaseMode != -2) rec.CaseMode = 0;
  if (rec.Mask < 0 || rec.Mask > 5) rec.Mask = 0;
  if (rec.Mask != 0) {
    const auto length = static_cast<int16_t>(std::strlen(MaskPattern(rec.Mask)));
    rec.MaxLength = length;
    rec.VisibleWidth = length;
    rec.NumericOnly = -1;
  }
  rec.Column = Clamp(rec.Column, 2, 77);
  rec.MaxLength = Clamp(rec.MaxLength, 1, 255);
  // The field may not run past column 80: at Column 70 a MaxLength of 30 still shows only 10
  // characters.
  rec.VisibleWidth = Clamp(rec.VisibleWidth, 1, std::min<int>(rec.MaxLength, 80 - rec.Column));
  // -1 is kept because the field's turn takes it as a request to start at the end of the text.
  if (rec.CursorPos != -1) rec.CursorPos = Clamp(rec.CursorPos, 0, rec.VisibleWidth - 1);
  rec.FirstChar = Clamp(rec.FirstChar, 1, rec.MaxLength - rec.VisibleWidth + 1);
}

void PrepareText(const EditRec& rec, std::string& text) {
  // Pads a short text with spaces and cuts a long one, in the caller's own string.
  text.resize(static_cast<size_t>(rec.MaxLength), ' ');
  const char* pattern = MaskPattern(rec.Mask);
  for (size_t i = 0; pattern[i] != '\0' && i < text.size(); ++i) {
    // Dashes overwrite and do not shift: under mask 1 "123456789" becomes "123-56-89" plus two
    // spaces, so the text must come with its dash places reserved.
    if (pattern[i] == '-') text[i] = '-';
  }
}

bool Accepts(const EditRec& rec, int16_t key) {
  // Tested before NumericOnly, which ClampRecord also sets for masks; the other way round, masked
  // fields would take commas, points, slashes and dashes.
  if (rec.Mask != 0) return InSet(kMaskedSet, key);
  if (rec.NumericOnly != 0) return InSet(kNumericSet, key);
  return key >= 32 && key <= 126;
}

char ApplyCase(int16_t case_mode, char c) {
  if (case_mode == -1 && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (case_mode == -2 && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

void ApplyCase(int16_t case_mode, std::string& text) {
  for (char& c : text)
    c = ApplyCase(case_mode, c);
}

int CaretIndex(const EditRec& rec) {
  return rec.FirstChar - 1 + std::max<int>(rec.CursorPos, 0);
}

Step CaretRight(EditRec& rec, bool may_scroll) {
  Step step;
  // A move can fail after it has stepped onto a dash, so the whole record is put back then.
  const EditRec before = rec;
  // Masks never end with a dash, so a dash always has a digit position after it.
  do {
    // At the end of the text the result is an empty Step; at_edge is kept for a window that may
    // not scroll.
    if (CaretIndex(rec) + 1 >= rec.MaxLength) {
      rec = before;
      return {};
    }
    if (rec.CursorPos < rec.VisibleWidth - 1) {
      ++rec.CursorPos;
    } else if (may_scroll) {
      ++rec.FirstChar;
      step.window_moved = true;
    } else {
      rec = before;
      return Step{.at_edge = true};
    }
    // Under mask 1 a move from index 2 reaches the dash at 3 and goes round again to 4.
    step.moved = true;
  } while (IsMaskDash(rec.Mask, CaretIndex(rec)));
  return step;
}

Step CaretLeft(EditRec& rec, bool may_scroll) {
  Step step;
  const EditRec before = rec;
  do {
    if (CaretIndex(rec) == 0) {
      rec = before;
      return {};
    }
    if (rec.CursorPos > 0) {
      --rec.CursorPos;
    } else if (may_scroll) {
      --rec.FirstChar;
      step.window_moved = true;
    } else {
      rec = before;
      return Step{.at_edge = true};
    }
    step.moved = true;
  } while (IsMaskDash(rec.Mask, CaretIndex(rec)));
  return step;
}

Step CaretHome(EditRec& rec) {
  Step step;
  PlaceAt(rec, 0, step);
  return step;
}

Step CaretEnd(EditRec& rec, const std::string& text) {
  // The explicit length 2 keeps the NUL in the set; trailing NULs count as blanks, as spaces do.
  const size_t last = text.find_last_not_of(std::string(" \0", 2));
  int index = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  // In a full field the caret goes on the last character, as there is no place after it.
  index = std::min<int>(index, rec.MaxLength - 1);
  while (IsMaskDash(rec.Mask, index))
    ++index;
  Step step;
  PlaceAt(rec, index, step);
  return step;
}

Step CaretToCell(EditRec& rec, int cell) {
  Step step;
  // The cell comes from a mouse position and can lie outside the text, so it is limited first. A
  // click on the dash of mask 2 (index 5) goes to 6.
  const int last_cell = std::min<int>(rec.VisibleWidth - 1, rec.MaxLength - rec.FirstChar);
  int index = rec.FirstChar - 1 + std::clamp(cell, 0, last_cell);
  while (IsMaskDash(rec.Mask, index))
    ++index;
  PlaceAt(rec, index, step);
  return step;
}

void SettleCaret(EditRec& rec) {
  if (rec.CursorPos < 0) return;
  int index = CaretIndex(rec);
  while (IsMaskDash(rec.Mask, index))
    ++index;
  Step step;
  PlaceAt(rec, index, step);
}

Step Type(EditRec& rec, std::string& text, char c) {
  Step step;
  const auto index = static_cast<size_t>(CaretIndex(rec));
  if (index >= text.size()) return step;
  // A mask's positions are fixed: shifting would move its dashes, so a masked field always overwrites.
  if (rec.InsertMode == -1 && rec.Mask == 0) {
    // Inserting drops the last character, so it must be blank: "ab  " with x at index 1 becomes
    // "axb ".
    const char last = text.back();
    if (last != ' ' && last != '\0') return step;  // full: nothing would have room
    text.insert(index, 1, c);
    text.pop_back();
  } else {
    text[index] = c;
  }
  step.text_changed = true;
  // The caret stays on the last place; passed_end lets the caller move on to the next field.
  if (static_cast<int>(index) + 1 >= rec.MaxLength) {
    step.passed_end = true;
    return step;
  }
  const Step move = CaretRight(rec, true);
  step.moved = move.moved;
  step.window_moved = move.window_moved;
  return step;
}

// Closes the gap and pads with a space to keep the length. It would shift a mask's dashes, so
// HandleKey does not call it for masked fields.
Step Delete(EditRec& rec, std::string& text) {
  Step step;
  const auto index = static_cast<size_t>(CaretIndex(rec));
  if (index >= text.size()) return step;
  text.erase(index, 1);
  text.push_back(' ');
  step.text_changed = true;
  return step;
}

Step Backspace(EditRec& rec, std::string& text) {
  const int index = CaretIndex(rec);
  if (index == 0) return {};
  Step step;
  if (rec.CursorPos > 0) {
    --rec.CursorPos;
  } else {
    // A window of one character has no half: it moves back by one.
    const int back = std::max(1, rec.VisibleWidth / 2);
    // Going back half a window shows the text before the caret: FirstChar 11, width 10 and cell 0
    // become FirstChar 6 and cell 4, which is index 9.
    rec.FirstChar = static_cast<int16_t>(std::max(1, rec.FirstChar - back));
    rec.CursorPos = static_cast<int16_t>(index - 1 - (rec.FirstChar - 1));
    step.window_moved = true;
  }
  step.moved = true;
  // Delete works at the caret, so the caret has to be moved first.
  const Step removed = Delete(rec, text);
  step.text_changed = removed.text_changed;
  return step;
}

}  // namespace kova::edit

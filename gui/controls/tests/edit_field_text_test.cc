// The edit field's text model: masks, accepted characters, clamps and the editing moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_field_text.h"

namespace kova::edit {
namespace {

// A record as the application fills it for a field of `max_length` characters, `visible` shown.
EditRec Field(int16_t max_length, int16_t visible, int16_t mask = 0) {
  EditRec rec;
  rec.Column = 10;
  rec.Y = 100;
  rec.MaxLength = max_length;
  rec.VisibleWidth = visible;
  rec.Mask = mask;
  rec.FirstChar = 1;
  rec.CursorPos = 0;
  // Brings the record into range as a turn would find it. A mask replaces the length, so Field(0,
  // 0, 5) comes back with 8 positions.
  ClampRecord(rec);
  return rec;
}

// Types every accepted character of `keys` as the field's turn does.
void TypeAll(EditRec& rec, std::string& text, const std::string& keys) {
  for (char k : keys) {
    // Going through unsigned char keeps characters above 127 positive. Where char is signed, 0xE9
    // would otherwise arrive as -23, and negative codes stand for extended keys, which are
    // refused.
    if (Accepts(rec, static_cast<int16_t>(static_cast<unsigned char>(k))))
      Type(rec, text, ApplyCase(rec.CaseMode, k));
  }
}

struct MaskCase {
  int16_t mask;
  std::string typed;
  std::string text;  // the text after typing into an empty field
  int caret;         // the caret's index afterwards
  bool passed_end;   // the last key landed on the last position
};

// In "12a.3" under mask 1, the digits 1 and 2 fill positions 0 and 1, "a" and "." are dropped, and
// 3 fills position 2. The caret would then stand on the dash at 3 and so moves on to 4. After the
// last position it has nowhere to go: it stays at 10 and passed_end reports it.
TEST(EditMaskTest, TypingFillsTheDigitPositionsAndSkipsTheDashes) {
  const std::vector<MaskCase> cases = {
      {1, "", "   -  -    ", 0, false},
      {1, "123456789", "123-45-6789", 10, true},
      {1, "12a.3", "123-  -    ", 4, false},  // letters and "." are refused under a mask
      {2, "123456789", "12345-6789", 9, true},
      {2, "12345", "12345-    ", 6, false},
      {3, "1234567", "123-4567", 7, true},
      {3, "1 3", "1 3-    ", 4, false},  // space is a digit position's blank
      {4, "1234567890", "123-456-7890", 11, true},
      {4, "1234", "123-4  -    ", 5, false},
      {5, "123456", "12-34-56", 7, true},
      {5, "12@", "12-  -  ", 3, false},  // the set's leading "@" is never taken
  };
  // Insert mode would shift the dashes: a masked field overwrites in either mode.
  for (const int16_t insert_mode : {0, -1}) {
    for (const MaskCase& c : cases) {
      SCOPED_TRACE("mask " + std::to_string(c.mask) + " typed \"" + c.typed + "\" insert " +
                   std::to_string(insert_mode));
      // Built by hand instead of with Field(), so that a wrong length of 40 and width of 3 are
      // there for the mask to override.
      EditRec rec;
      rec.Column = 10;
      rec.MaxLength = 40;  // a mask sets its own length
      rec.VisibleWidth = 3;
      rec.InsertMode = insert_mode;
      rec.Mask = c.mask;
      rec.FirstChar = 1;
      ClampRecord(rec);
      // Stops the test here on a mismatch, since the checks on text and caret depend on the mask's
      // length.
      ASSERT_EQ(rec.MaxLength, static_cast<int16_t>(c.text.size()));
      EXPECT_EQ(rec.VisibleWidth, rec.MaxLength);
      EXPECT_EQ(rec.NumericOnly, -1);
      std::string text;
      // Turns the empty string into the mask's blanks and dashes, which is the whole result when
      // nothing is typed.
      PrepareText(rec, text);
      bool passed_end = false;
      for (char k : c.typed) {
        if (!Accepts(rec, k)) continue;
        // Overwritten by each accepted key, so it ends up describing the last one and stays false
        // when there was none.
        passed_end = Type(rec, text, k).passed_end;
        EXPECT_FALSE(IsMaskDash(rec.Mask, CaretIndex(rec))) << "the caret rests on a dash";
      }
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(CaretIndex(rec), c.caret);
      EXPECT_EQ(passed_end, c.passed_end);
    }
  }
}

TEST(EditMaskTest, ApplyingAMaskKeepsTheDigitsAndRewritesTheDashes) {
  EditRec rec = Field(0, 0, 5);
  // The letters stand at positions 2 and 5, where this mask has its dashes, and the surplus "789"
  // lies beyond its eight positions.
  std::string text = "12x34y56789";  // too long and without dashes
  PrepareText(rec, text);
  EXPECT_EQ(text, "12-34-56");
  SettleCaret(rec);
  // The whole mask is visible and FirstChar is 1, so CursorPos equals the index in the text.
  // Settling moves right off a dash, here from 2 to 3.
  rec.CursorPos = 2;  // on the first dash
  SettleCaret(rec);
  EXPECT_EQ(CaretIndex(rec), 3);
  CaretLeft(rec, true);
  EXPECT_EQ(CaretIndex(rec), 1);  // back over the dash
}

struct AcceptCase {
  int16_t numeric_only;
  int16_t mask;
  std::string taken;
  std::string refused;
};

TEST(EditAcceptTest, CharacterSetsByOption) {
  const std::vector<AcceptCase> cases = {
      {0, 0, "aZ 0~!@.-", std::string("\x7f\x1f\t\r", 4)},
      {-1, 0, "0123456789 .,/-", "a@+e"},
      {-1, 1, "0123456789 ", ".,/-a@"},
  };
  for (const AcceptCase& c : cases) {
    EditRec rec = Field(20, 10, c.mask);
    // Set after Field(), whose clamping turns NumericOnly on for a mask by itself.
    rec.NumericOnly = c.numeric_only;
    for (char k : c.taken)
      EXPECT_TRUE(Accepts(rec, k)) << "'" << k << "' with mask " << c.mask;
    for (char k : c.refused)
      EXPECT_FALSE(Accepts(rec, k)) << int(k) << " with mask " << c.mask;
  }
  EditRec rec = Field(20, 10);
  EXPECT_FALSE(Accepts(rec, -75)) << "an extended key is never text";
}

// Mode -1 forces upper case, -2 lower case, and 0 leaves the text alone. One overload changes a
// whole text in place; the other, used by TypeAll, converts a single key before it is stored.
TEST(EditCaseTest, UpperAndLowerCaseForcing) {
  std::string text = "Mixed Case 12";
  ApplyCase(-1, text);
  EXPECT_EQ(text, "MIXED CASE 12");
  ApplyCase(-2, text);
  EXPECT_EQ(text, "mixed case 12");
  ApplyCase(0, text);
  EXPECT_EQ(text, "mixed case 12");
  EditRec rec = Field(6, 6);
  rec.CaseMode = -1;
  std::string typed;
  PrepareText(rec, typed);
  TypeAll(rec, typed, "ab1");
  EXPECT_EQ(typed, "AB1   ");
}

// The limits depend on each other, so Column has to be settled first. 79 becomes 77, which leaves
// 80 - 77 = 3 cells; the caret may then be at most 2 and the window may start no later than 255 -
// 3 + 1 = 253. An unknown CaseMode or Mask falls back to 0.
TEST(EditClampTest, RecordFieldsAreBroughtIntoRange) {
  EditRec rec;
  rec.Column = 79;
  rec.MaxLength = 300;
  rec.VisibleWidth = 20;
  rec.CursorPos = 50;
  rec.FirstChar = 999;
  rec.CaseMode = 3;
  rec.Mask = 9;
  ClampRecord(rec);
  EXPECT_EQ(rec.Column, 77);
  EXPECT_EQ(rec.MaxLength, 255);
  EXPECT_EQ(rec.VisibleWidth, 3);  // 80 - Column
  EXPECT_EQ(rec.CursorPos, 2);
  EXPECT_EQ(rec.FirstChar, 253);
  EXPECT_EQ(rec.CaseMode, 0);
  EXPECT_EQ(rec.Mask, 0);

  rec = EditRec{};
  rec.Column = 70;
  rec.MaxLength = 30;
  rec.VisibleWidth = 20;
  rec.CursorPos = -1;
  rec.FirstChar = 0;
  ClampRecord(rec);
  EXPECT_EQ(rec.VisibleWidth, 10);
  EXPECT_EQ(rec.CursorPos, -1) << "-1 stays: the caret goes to the end of the text";
  EXPECT_EQ(rec.FirstChar, 1);

  rec = EditRec{};
  rec.Column = 0;
  rec.MaxLength = 0;
  rec.VisibleWidth = 5;
  ClampRecord(rec);
  EXPECT_EQ(rec.Column, 2);
  EXPECT_EQ(rec.MaxLength, 1);
  // The width is also held to MaxLength, which has just been raised from 0 to 1.
  EXPECT_EQ(rec.VisibleWidth, 1);
}

TEST(EditTypingTest, InsertShiftsRightAndStopsWhenFull) {
  EditRec rec = Field(5, 5);
  rec.InsertMode = -1;
  std::string text = "abc";
  // Pads the text with blanks to five characters. Insert mode uses up these trailing blanks and
  // refuses a key once the last position is taken.
  PrepareText(rec, text);
  Type(rec, text, 'X');
  EXPECT_EQ(text, "Xabc ");
  EXPECT_EQ(CaretIndex(rec), 1);
  EXPECT_TRUE(Type(rec, text, 'Y').text_changed);
  EXPECT_EQ(text, "XYabc");
  const Step full = Type(rec, text, 'Z');
  EXPECT_FALSE(full.text_changed);
  EXPECT_EQ(text, "XYabc");
  EXPECT_EQ(CaretIndex(rec), 2);

  rec.InsertMode = 0;  // overwrite replaces
  Type(rec, text, 'Z');
  EXPECT_EQ(text, "XYZbc");
}

// The caret's index is FirstChar - 1 + CursorPos. After five keys that is 4 - 1 + 2 = 5, the next
// free position; after eight it is 6 - 1 + 2 = 7, the last position, where it stays.
TEST(EditTypingTest, TheWindowScrollsAsTheCaretPassesItsRightEdge) {
  EditRec rec = Field(8, 3);
  std::string text;
  PrepareText(rec, text);
  TypeAll(rec, text, "abcde");
  EXPECT_EQ(text, "abcde   ");
  EXPECT_EQ(rec.FirstChar, 4);
  EXPECT_EQ(rec.CursorPos, 2);
  // Returns the step of "h" alone, the key that fills the last position.
  const Step last = [&] {
    Step s;
    for (char k : std::string("fgh"))
      s = Type(rec, text, k);
    return s;
  }();
  EXPECT_EQ(text, "abcdefgh");
  EXPECT_TRUE(last.passed_end);
  EXPECT_EQ(rec.FirstChar, 6);
  EXPECT_EQ(rec.CursorPos, 2);
}

TEST(EditMoveTest, CursorKeysHomeAndEnd) {
  EditRec rec = Field(10, 4);
  std::string text = "hello";
  PrepareText(rec, text);

  // The end is the position after the last character that is not blank: index 5 for "hello",
  // although the padded text has ten.
  Step end = CaretEnd(rec, text);
  EXPECT_EQ(CaretIndex(rec), 5);
  EXPECT_TRUE(end.window_moved);
  EXPECT_EQ(rec.FirstChar, 3);
  EXPECT_EQ(rec.CursorPos, 3);

  // Embedded fields report the edge instead of scrolling.
  EXPECT_TRUE(CaretRight(rec, false).at_edge);
  EXPECT_EQ(CaretIndex(rec), 5);
  EXPECT_TRUE(CaretRight(rec, true).window_moved);
  EXPECT_EQ(rec.FirstChar, 4);

  // Puts the caret on the left edge of a window that starts at 4, so a step left has to scroll.
  rec.CursorPos = 0;
  EXPECT_TRUE(CaretLeft(rec, false).at_edge);
  EXPECT_TRUE(CaretLeft(rec, true).window_moved);
  EXPECT_EQ(rec.FirstChar, 3);

  EXPECT_TRUE(CaretHome(rec).window_moved);
  EXPECT_EQ(rec.FirstChar, 1);
  EXPECT_EQ(rec.CursorPos, 0);
  EXPECT_FALSE(CaretLeft(rec, true).moved) << "nothing left of the first character";
  EXPECT_FALSE(CaretHome(rec).window_moved);

  // With no trailing blank there is no free position after the text, so the caret stops on the
  // last character.
  std::string full = "0123456789";
  EXPECT_TRUE(CaretEnd(rec, full).window_moved);
  EXPECT_EQ(CaretIndex(rec), 9) << "a full text puts the caret on the last position";
  EXPECT_FALSE(CaretRight(rec, true).moved);

  std::string blank;
  PrepareText(rec, blank);
  CaretEnd(rec, blank);
  EXPECT_EQ(CaretIndex(rec), 0);
}

// The text keeps its six characters throughout, a blank entering at the right for each one
// removed. Delete takes the character under the caret and leaves the caret there; Backspace takes
// the one before it and steps back.
TEST(EditDeleteTest, DelAndBackspace) {
  EditRec rec = Field(6, 6);
  std::string text = "abcdef";
  rec.CursorPos = 2;
  Delete(rec, text);
  EXPECT_EQ(text, "abdef ");
  EXPECT_EQ(CaretIndex(rec), 2);
  Backspace(rec, text);
  EXPECT_EQ(text, "adef  ");
  EXPECT_EQ(CaretIndex(rec), 1);
  Backspace(rec, text);
  EXPECT_EQ(text, "def   ");
  EXPECT_FALSE(Backspace(rec, text).text_changed) << "Backspace on the first character does nothing";
  EXPECT_EQ(text, "def   ");
}

TEST(EditDeleteTest, BackspaceAtTheLeftEdgeMovesTheWindowBackByHalf) {
  EditRec rec = Field(20, 6);
  std::string text = "abcdefghijklmnop";
  PrepareText(rec, text);
  rec.FirstChar = 11;  // window "klmnop", caret on "k"
  rec.CursorPos = 0;
  // The caret is at index 10, so the "j" at index 9 goes. The window moves back by half its width,
  // from 11 to 8, and the caret lands in its third cell: 8 - 1 + 2 = 9.
  const Step step = Backspace(rec, text);
  EXPECT_TRUE(step.window_moved);
  EXPECT_EQ(rec.FirstChar, 8);
  EXPECT_EQ(CaretIndex(rec), 9);
  EXPECT_EQ(text.substr(0, 16), "abcdefghiklmnop ");

  // Half of a width of 1 rounds down to 0, which would leave the caret outside the window; the
  // step back is at least 1.
  EditRec narrow = Field(5, 1);
  std::string t = "abc  ";
  narrow.FirstChar = 3;
  narrow.CursorPos = 0;
  Backspace(narrow, t);
  EXPECT_EQ(narrow.FirstChar, 2) << "a one-character window still moves back";
  EXPECT_EQ(t, "ac   ");
}

// Cell 3 holds a dash, so the caret goes on to 4. Cells outside the field are pulled to its ends,
// 40 to the last index 10 and -3 to 0.
TEST(EditCellTest, AClickPlacesTheCaretOnACharacterOffTheDashes) {
  EditRec rec = Field(0, 0, 1);
  CaretToCell(rec, 3);
  EXPECT_EQ(CaretIndex(rec), 4);
  CaretToCell(rec, 40);
  EXPECT_EQ(CaretIndex(rec), 10);
  CaretToCell(rec, -3);
  EXPECT_EQ(CaretIndex(rec), 0);
}

}  // namespace
}  // namespace kova::edit

// The edit field on a fresh machine: the record reset after a call and Keep, the display call, and the
// results of turns ended by keys, including those of an embedded field and a combo box's field.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/controls/edit_field.h"
#include "gui/controls/testing/control_test.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

// Keys as the keyboard delivers them: a character, or an extended key by its scan code.
struct Key {
  // A key with a character is reported in EndKey as that character, one without as its negative
  // scan code: Esc gives 27, Down with scan code 0x50 (80) gives -80.
  uint8_t scan;
  uint8_t character;
};
constexpr Key kEsc{0x01, 27}, kRight{0x4D, 0}, kLeft{0x4B, 0}, kHome{0x47, 0}, kEnd{0x4F, 0}, kDown{0x50, 0},
    kF1{0x3B, 0}, kCtrlL{0x26, 12}, kCtrlD{0x20, 4}, kIns{0x52, 0};
// One scan code serves for all characters, because the turn reports such a key by its character:
// 'q' is expected in EndKey as 'q'.
Key Char(char c) {
  return {0x1E, static_cast<uint8_t>(c)};
}

class EditFieldTest : public testing::ControlTest {
 protected:
  // The record is shared and keeps fields such as Column and CursorPos after a call, so each test
  // starts from a default one.
  void SetUp() override {
    ControlTest::SetUp();
    TheEditRec() = EditRec{};
  }

  // A field of 20 characters, 8 shown, at column 10, row 40.
  static void Place(EditRec& rec) {
    // Sets only position, size, caret and blinking; flags such as Mask stay as they are. It is
    // needed again before a further turn, because the caret stays where the last turn left it.
    // CursorPos counts from 0, FirstChar from 1.
    rec.Column = 10;
    rec.Y = 40;
    rec.MaxLength = 20;
    rec.VisibleWidth = 8;
    rec.FirstChar = 1;
    rec.CursorPos = 0;
    rec.InsertMode = -1;
    rec.BlinkTicks = 0;
  }

  // The keys are queued before the call, because EditField returns only when the turn has ended.
  // The last key, or a host's Poll, therefore has to end it.
  static void Press(const std::vector<Key>& keys) {
    for (const Key& k : keys)
      pc::KeyboardPress(k.scan, k.character);
  }
};

EditRec FilledRecord() {
  EditRec rec;
  // Filled by position, so a change in the order of the header's fields would move these values to
  // other fields.
  rec.Header = {0, 0, 5, -1, 0, 0, -2, 0, -1};  // Update -1 (a display call), Reserved 5
  rec.ComboWideGap = -1;
  rec.ComboNarrowGap = -1;
  rec.Y = 60;
  rec.Column = 12;
  rec.ReadOnly = -1;
  rec.MaxLength = 30;
  rec.VisibleWidth = 9;
  rec.InsertMode = -1;
  rec.Colour = 0x0E01;
  rec.AutoTab = -1;
  rec.CursorPos = 3;
  rec.FirstChar = 2;
  // Has to differ from 4, the value a call without Keep puts back, or the reset would not show.
  rec.BlinkTicks = 9;
  rec.CaseMode = -1;
  rec.Embedded = -1;
  rec.Border = -1;
  rec.ComboSort = -1;
  rec.ComboLetterJump = -1;
  rec.Font = 0;
  rec.Edge3D = -2;
  rec.NumericOnly = -1;
  rec.ComboRows = 7;
  rec.ComboNoVScroll = -1;
  rec.ComboHScroll = -1;
  rec.ComboHStep = 4;
  rec.ComboRuled = -1;
  rec.ComboRuleColour = 0x0102;
  rec.MouseGiven = -1;
  rec.FieldMouseX = 11;
  rec.FieldMouseY = 12;
  rec.FieldMouseButtons = 1;
  rec.EndKey = 27;
  return rec;
}

// Where the expected value equals the one in FilledRecord, such as Y 60, the call keeps the field;
// where it differs, such as BlinkTicks 9 to 4 or ComboHStep 4 to 1, the call has put the default
// back. The second half repeats the call with Keep.
TEST_F(EditFieldTest, ACallWithoutKeepResetsTheFamilyFieldsAndKeepsTheOthers) {
  struct FieldCase {
    const char* field;
    std::function<int32_t(const EditRec&)> get;
    int32_t after;
  };
  const std::vector<FieldCase> cases = {
      {"Update", [](const EditRec& r) { return r.Header.Update; }, 0},
      {"TabStop", [](const EditRec& r) { return r.Header.TabStop; }, -1},
      {"Enabled", [](const EditRec& r) { return r.Header.Enabled; }, -1},
      {"ReturnOnChange", [](const EditRec& r) { return r.Header.FamilyFlag; }, 0},
      {"Reserved", [](const EditRec& r) { return r.Header.Reserved; }, 5},
      {"ComboWideGap", [](const EditRec& r) { return r.ComboWideGap; }, 0},
      {"ComboNarrowGap", [](const EditRec& r) { return r.ComboNarrowGap; }, 0},
      {"Y", [](const EditRec& r) { return r.Y; }, 60},
      {"Column", [](const EditRec& r) { return r.Column; }, 12},
      {"ReadOnly", [](const EditRec& r) { return r.ReadOnly; }, 0},
      {"MaxLength", [](const EditRec& r) { return r.MaxLength; }, 30},
      {"VisibleWidth", [](const EditRec& r) { return r.VisibleWidth; }, 9},
      {"InsertMode", [](const EditRec& r) { return r.InsertMode; }, -1},
      {"Colour", [](const EditRec& r) { return r.Colour; }, 0x0E01},
      {"AutoTab", [](const EditRec& r) { return r.AutoTab; }, 0},
      {"CursorPos", [](const EditRec& r) { return r.CursorPos; }, 3},
      {"FirstChar", [](const EditRec& r) { return r.FirstChar; }, 2},
      {"BlinkTicks", [](const EditRec& r) { return r.BlinkTicks; }, 4},
      {"CaseMode", [](const EditRec& r) { return r.CaseMode; }, 0},
      {"Mask", [](const EditRec& r) { return r.Mask; }, 0},
      {"Embedded", [](const EditRec& r) { return r.Embedded; }, 0},
      {"Border", [](const EditRec& r) { return r.Border; }, -1},
      {"ComboSort", [](const EditRec& r) { return r.ComboSort; }, 0},
      {"ComboLetterJump", [](const EditRec& r) { return r.ComboLetterJump; }, 0},
      {"Edge3D", [](const EditRec& r) { return r.Edge3D; }, 0},
      {"NumericOnly", [](const EditRec& r) { return r.NumericOnly; }, 0},
      {"ComboRows", [](const EditRec& r) { return r.ComboRows; }, 0},
      {"ComboNoVScroll", [](const EditRec& r) { return r.ComboNoVScroll; }, 0},
      {"ComboHScroll", [](const EditRec& r) { return r.ComboHScroll; }, 0},
      {"ComboHStep", [](const EditRec& r) { return r.ComboHStep; }, 1},
      {"ComboRuled", [](const EditRec& r) { return r.ComboRuled; }, -1},
      {"ComboRuleColour", [](const EditRec& r) { return r.ComboRuleColour; }, 0x0102},
      {"MouseGiven", [](const EditRec& r) { return r.MouseGiven; }, 0},
      {"FieldMouseX", [](const EditRec& r) { return r.FieldMouseX; }, 11},
      {"EndKey", [](const EditRec& r) { return r.EndKey; }, 27},
  };
  TheEditRec() = FilledRecord();
  std::string text = "abc";
  EXPECT_EQ(EditField(text), 0);
  const EditRec after = TheEditRec();
  for (const FieldCase& c : cases)
    EXPECT_EQ(c.get(after), c.after) << c.field;
  EXPECT_EQ(text, std::string("ABC") + std::string(27, ' ')) << "padded to MaxLength, in the field's case";

  TheEditRec() = FilledRecord();
  TheEditRec().Header.Keep = -1;
  EditField(text);
  // Keep holds for one call: it is cleared although the rest stays, so it has to be set again for
  // the next.
  EXPECT_EQ(TheEditRec().Header.Keep, 0);
  EXPECT_EQ(TheEditRec().AutoTab, -1) << "Keep: the record survives the call";
  EXPECT_EQ(TheEditRec().ComboHStep, 4);
  EXPECT_EQ(Controls().ActiveControlKind, kNoControl);
}

TEST_F(EditFieldTest, TheDisplayCallDrawsRegistersAndNeverWaits) {
  EditRec& rec = TheEditRec();
  Place(rec);
  rec.Header.Draw = rec.Header.Register = rec.Header.Update = -1;
  rec.Edge3D = -1;
  // This mask makes a text of 8 characters with a dash at index 3. The empty string therefore
  // comes back as three blanks, the dash and four blanks, not padded to the MaxLength of 20.
  rec.Mask = 3;
  std::string text;
  HotSpots().FocusNumber = 1;
  EXPECT_EQ(EditField(text), 0);
  EXPECT_EQ(text, "   -    ");
  EXPECT_EQ(HotSpots().FocusNumber, 1);
  // The box (68, 37)-(140, 57): 8 cells of the mask plus one, in the control colours, sunken lines outside.
  const HotSpotState& hs = HotSpots();
  // Row 1 is the first hot spot registered after the reset in SetUp. The first cell starts at (10
  // - 1) * 8 = 72 and the box 4 pixels before it, at 68; nine cells of 8 pixels end at 68 + 72 =
  // 140.
  EXPECT_EQ(hs.table[1][kHsColX1], 68);
  EXPECT_EQ(hs.table[1][kHsColY1], 37);
  EXPECT_EQ(hs.table[1][kHsColX2], 140);
  EXPECT_EQ(hs.table[1][kHsColY2], 57);
  EXPECT_EQ(testing::PixelAt(70, 40), 15);
  EXPECT_EQ(testing::PixelAt(100, 36), 8);   // top edge: Gray
  EXPECT_EQ(testing::PixelAt(100, 58), 15);  // bottom edge: BrightWhite
  EXPECT_FALSE(testing::PixelsOfColour(0, 96, 40, 103, 55).empty()) << "the dash of cell 3";
  EXPECT_TRUE(testing::PixelsOfColour(0, 72, 40, 95, 55).empty()) << "blank cells";
}

struct TurnCase {
  const char* name;
  // Runs after Place, so it can override what Place sets, as the scrolled cases do with FirstChar.
  std::function<void(EditRec&)> setup;
  std::string text;
  std::vector<Key> keys;
  int16_t result;
  std::string text_after;  // trailing blanks dropped
  int16_t end_key;
};

TEST_F(EditFieldTest, KeysEndTheTurnWithTheirResults) {
  const auto plain = [](EditRec&) {};
  const auto embedded = [](EditRec& r) { r.Embedded = -1; };
  const auto scrolled = [](EditRec& r) {
    r.Embedded = -1;
    r.FirstChar = 3;
  };
  // The keys of a case stop at the one that should end the turn. With ReturnOnChange 'q' is
  // enough, while moves need an Esc after them. In an embedded field 8 characters wide, eight
  // Rights are enough to carry the caret from the first cell past the last, which gives
  // kEditScrollRight; the end of a text of 12 characters lies outside those 8 cells, so End gives
  // kEditEndBeyond.
  const std::vector<TurnCase> cases = {
      {"Esc", plain, "abc", {Char('x'), kEsc}, kCtlKeyEnded, "xabc", 27},
      {"Enter", plain, "", {Char('1'), Char('2'), {0x1C, 13}}, kCtlKeyEnded, "12", 13},
      {"F1", plain, "", {kF1}, kEditHelp, "", -59},
      {"an unused extended key", plain, "", {{0x48, 0}}, kCtlKeyEnded, "", -72},
      {"Ctrl+L is no text outside a list box", plain, "ab", {kCtrlL, kEsc}, kCtlKeyEnded, "ab", 27},
      {"ReturnOnChange ends after the change",
       [](EditRec& r) { r.ReturnOnChange() = -1; },
       "",
       {Char('q')},
       kEditChanged,
       "q",
       'q'},
      {"ReturnOnChange: moves change nothing",
       [](EditRec& r) { r.ReturnOnChange() = -1; },
       "ab",
       {kRight, kEnd, kIns, kEsc},
       kCtlKeyEnded,
       "ab",
       27},
      {"case forced on the whole text",
       [](EditRec& r) { r.CaseMode = -1; },
       "mixed Case",
       {Char('z'), kEsc},
       kCtlKeyEnded,
       "ZMIXED CASE",
       27},
      {"lower case", [](EditRec& r) { r.CaseMode = -2; }, "ABC", {kEsc}, kCtlKeyEnded, "abc", 27},
      {"AutoTab on the last digit",
       [](EditRec& r) {
         // The mask supplies the dashes: the digits 1 to 6 become 12-34-56. The sixth fills the
         // last place, and AutoTab ends the turn there with kCtlTab, so no Esc is queued.
         r.Mask = 5;
         r.AutoTab = -1;
       },
       "",
       {Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6')},
       kCtlTab,
       "12-34-56",
       '6'},
      {"read-only",
       [](EditRec& r) { r.ReadOnly = -1; },
       "ab",
       {Char('x'), {0x53, 0}, {0x0E, 8}, kEsc},
       kCtlKeyEnded,
       "ab",
       27},
      {"a combo box field is read-only",
       [](EditRec& r) { r.ComboNarrowGap = -1; },
       "ab",
       {Char('x'), kEsc},
       kCtlKeyEnded,
       "ab",
       27},
      {"embedded: Right at the window edge",
       embedded,
       "",
       {kEnd, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight},
       kEditScrollRight,
       "",
       -77},
      {"embedded: Left at the window edge", scrolled, "", {kLeft}, kEditScrollLeft, "", -75},
      {"embedded: Home beyond the window", scrolled, "", {kHome}, kEditHomeBeyond, "", -71},
      {"embedded: Home within the window", embedded, "ab", {kRight, kHome, kEsc}, kCtlKeyEnded, "ab", 27},
      {"embedded: End beyond the window",
       embedded,
       "abcdefghijkl",
       {kEnd},
       kEditEndBeyond,
       "abcdefghijkl",
       -79},
      {"embedded: Ctrl+L", embedded, "", {kCtrlL}, kEditCtrlL, "", 12},
      {"embedded: Ctrl+D", embedded, "", {kCtrlD}, kEditCtrlD, "", 4},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetControlState();
    // A turn can end before the queue is empty, and the keys left over would be typed into the
    // next case.
    FlushKeys();
    EditRec& rec = TheEditRec();
    rec = EditRec{};
    Place(rec);
    c.setup(rec);
    std::string text = c.text;
    // A masked text has the length of its mask, the others are padded to MaxLength. Mask is read
    // before the call, while it still holds what the setup gave it.
    const size_t length = rec.Mask != 0 ? 8 : 20;
    Press(c.keys);
    EXPECT_EQ(EditField(text), c.result);
    // For a blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the comparison is
    // with an empty string.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text_after);
    EXPECT_EQ(text.size(), length);
    EXPECT_EQ(rec.EndKey, c.end_key);
    EXPECT_EQ(Controls().LastKey, c.end_key);
  }
}

TEST_F(EditFieldTest, ACaretOfMinusOneStartsAfterTheText) {
  EditRec& rec = TheEditRec();
  Place(rec);
  rec.CursorPos = -1;
  std::string text = "abc";
  Press({Char('d'), kEsc});
  EditField(text);
  EXPECT_EQ(text.substr(0, 5), "abcd ");
  // The -1 has been replaced by a real position: 3 after "abc", then 4 after the 'd'. The field
  // survives the call, so a next turn would start there.
  EXPECT_EQ(rec.CursorPos, 4);
}

TEST_F(EditFieldTest, DownInAComboFieldMovesTheFocusToTheDropButton) {
  // The field and, registered after it, its drop button.
  for (int16_t x : {20, 200}) {
    // HotSpot takes its arguments from this shared state, so the rectangle is filled in before the
    // request. Numbers follow the order of registration: the field at x 20 becomes 1, the button
    // at x 200 becomes 2.
    HotSpotState& hs = HotSpots();
    hs.HsX1 = x;
    hs.HsY1 = 30;
    hs.HsX2 = static_cast<int16_t>(x + 100);
    hs.HsY2 = 50;
    hs.HsRequest = HsRegister;
    HotSpot();
  }
  HotSpots().FocusNumber = 1;
  EditRec& rec = TheEditRec();
  Place(rec);
  rec.ComboWideGap = -1;
  std::string text;
  Press({kDown});
  EXPECT_EQ(EditField(text), kCtlKeyEnded);
  EXPECT_EQ(HotSpots().FocusNumber, 2);
  EXPECT_EQ(rec.EndKey, -80);

  // Place does not touch ComboWideGap; the first call cleared it, as Keep was not set. The focus
  // is still 2 from that turn, so the last check shows that this Down leaves it alone.
  Place(rec);  // without a gap flag, Down is just an unused key
  Press({kDown});
  EXPECT_EQ(EditField(text), kCtlKeyEnded);
  EXPECT_EQ(HotSpots().FocusNumber, 2);
}

// Watches one pixel of the caret cell at every poll and ends the turn with Esc after `flips_wanted` changes
// or after `limit`, whichever comes first.
class CaretWatch : public pc::HostLink {
 public:
  // With 0 the count is ignored and only the limit ends the turn.
  int flips_wanted = 0;
  std::chrono::milliseconds limit{0};
  int flips = 0;
  int last = 15;  // the white box: the caret's appearing is the first change
  void Poll() override {
    // Polls may follow before the turn has ended; without this test each would queue another Esc.
    if (done_) return;
    const int pixel = pc::PixelAttribute(72, 40);
    if (pixel != last) ++flips;
    last = pixel;
    if ((flips_wanted > 0 && flips >= flips_wanted) || std::chrono::steady_clock::now() - start_ > limit) {
      done_ = true;
      pc::KeyboardPress(0x01, 27);
    }
  }
  void PlayNotes(std::string_view) override {}

 private:
  // The time runs from construction, so the drawing call made before SetHost counts towards the
  // limit.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool done_ = false;
};

TEST_F(EditFieldTest, TheCaretBlinksOnlyForIntervalsOfOneToFifteenTicks) {
  struct BlinkCase {
    int16_t ticks;
    bool blinks;
  };
  for (const BlinkCase c : {BlinkCase{1, true}, BlinkCase{0, false}, BlinkCase{16, false}}) {
    SCOPED_TRACE(c.ticks);
    FlushKeys();
    CaretWatch watch;
    // Five changes are on, off, on, off, on, which a caret that merely appears cannot reach.
    watch.flips_wanted = c.blinks ? 5 : 0;
    watch.limit = std::chrono::milliseconds(c.blinks ? 20000 : 400);  // generous: ticks are 55 ms
    EditRec& rec = TheEditRec();
    Place(rec);
    rec.Header.Draw = -1;  // the white box first: the caret shows black on it
    std::string text;
    EditField(text);
    // Installed only once the box is white. Earlier, the pixel could differ from the 15 that the
    // watch starts with, and the drawing itself would count as a change.
    pc::SetHost(&watch);
    Place(rec);
    // Has to follow Place, which sets BlinkTicks to 0.
    rec.BlinkTicks = c.ticks;
    EXPECT_EQ(EditField(text), kCtlKeyEnded);
    if (c.blinks) {
      EXPECT_GE(watch.flips, 5);
    } else {
      EXPECT_EQ(watch.flips, 1) << "a steady caret appears once and stays on";
      EXPECT_EQ(watch.last, 0) << "the white cell is black under the caret";
    }
    EXPECT_EQ(pc::PixelAttribute(72, 40), 15) << "the caret is removed when the turn ends";
    pc::SetHost(&host_);  // before the watch goes
  }
}

}  // namespace
}  // namespace kova

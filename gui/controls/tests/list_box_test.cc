// The list family in one process: geometry and thumbs, the record reset and Keep, damaged list files,
// FileList on large and empty directories, ReturnOnChange with ListResume, and the file-backed window that
// never holds more than LoadCount items.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../list_file.h"
#include "../list_geometry.h"
#include "gui/controls/edit_field.h"
#include "gui/controls/list_box.h"
#include "gui/controls/testing/control_test.h"
#include "gui/graphics/input_paths.h"
#include "gui/hw/testing/hand_host.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "mapped_drive.h"
#include "platform/drives.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

// Scan code and character as the keyboard delivers them; the character is 0 for the extended keys
// that move through a list. Tests queue these before calling the control, because a call that
// takes a turn returns only when a key or a change has ended it.
struct Key {
  uint8_t scan;
  uint8_t character;
};
constexpr Key kEsc{0x01, 27}, kDown{0x50, 0}, kEnd{0x4F, 0}, kHome{0x47, 0}, kPgDn{0x51, 0}, kUp{0x48, 0};

void Press(const std::vector<Key>& keys) {
  for (const Key& k : keys)
    pc::KeyboardPress(k.scan, k.character);
}

TEST(ListGeometryTest, TheTextColumnRoundsHalvesToEven) {
  struct Case {
    int16_t x, placed;
  };
  // The placed values follow from a column counted from 1: X / 8 + 1, halves to even, then (column
  // - 1) * 8. X 12 gives 2.5, column 2, placed at 8; X 20 gives 3.5, column 4, placed at 24; X 13
  // gives 2.625, column 3, placed at 16.
  for (const Case c : {Case{13, 16}, Case{12, 8}, Case{20, 24}, Case{4, 8}, Case{28, 24}, Case{29, 32}}) {
    ListRec rec;
    rec.X = c.x;
    rec.VisibleWidth = 10;
    rec.VisibleRows = 4;
    // The record is changed by this call: the rounded position is written back to X, which is what
    // the test reads.
    lists::ComputeGeometry(rec, 16);
    EXPECT_EQ(rec.X, c.placed) << "X " << c.x;
  }
}

TEST(ListGeometryTest, PartsAndThumbsLieWhereTheRulesPutThem) {
  ListRec rec;
  rec.X = 16;
  rec.Y = 40;
  rec.VisibleWidth = 10;
  rec.VisibleRows = 6;
  rec.HScroll = -1;
  const lists::ListGeometry g = lists::ComputeGeometry(rec, 16);
  // Ten characters of 8 pixels and 23 more to the right give 119; six rows of 16 pixels and 8 more
  // give 144. The horizontal bar adds 19 below that, so the hot spot and the text box end at 163.
  EXPECT_EQ(g.x2, 16 + 80 + 23);
  EXPECT_EQ(g.y2, 40 + 96 + 8);
  const controls::Rect hot = g.HotSpot();
  EXPECT_EQ(hot.x1, 16);
  EXPECT_EQ(hot.x2, g.x2);
  EXPECT_EQ(hot.y2, g.y2 + 19);
  const controls::Rect box = g.TextBox();
  EXPECT_EQ(box.x1, 12);
  EXPECT_EQ(box.x2, g.x2);
  EXPECT_EQ(box.y2, g.y2 + 19);
  // Without bars the rectangle and the box shrink to the text area.
  rec.NoVScroll = -1;
  rec.HScroll = 0;
  // Computed again, because the scroll bar flags have changed since the first geometry. Without
  // the vertical bar the hot spot starts 4 pixels left of X, like the text box, and stops 19 short
  // of x2.
  const lists::ListGeometry plain = lists::ComputeGeometry(rec, 16);
  EXPECT_EQ(plain.HotSpot().x1, 12);
  EXPECT_EQ(plain.HotSpot().x2, plain.x2 - 19);
  EXPECT_EQ(plain.TextBox().y2, plain.y2);

  struct ThumbCase {
    int rows;
    int32_t count, current;
    lists::ThumbSpan span;
  };
  // 3 items in 3 rows fill the 16-pixel track; in 6 rows (track 64) of 100 items the 4-pixel thumb of
  // the first is at the top and that of the last at the bottom; of 12 the thumb is half the track.
  rec.NoVScroll = 0;
  for (const ThumbCase c : {ThumbCase{3, 3, 1, {60, 77}}, ThumbCase{6, 100, 1, {60, 69}},
                            ThumbCase{6, 100, 100, {116, 125}}, ThumbCase{6, 12, 1, {60, 97}}}) {
    rec.VisibleRows = static_cast<int16_t>(c.rows);
    const lists::ListGeometry t = lists::ComputeGeometry(rec, 16);
    // The track is two rows shorter than the list, rows * 16 - 32, and starts at y 60. A thumb at
    // the very bottom ends at 60 + track + 1: 77 for 3 rows, 125 for 6.
    EXPECT_EQ(lists::VerticalThumb(t, c.count, c.current), c.span) << c.count << " items, item " << c.current;
  }
}

class ListBoxTest : public testing::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    TheListRec() = ListRec{};
  }

  // Sets the place and size only. X 40 is a multiple of 8, so the rounding to text columns leaves
  // it unchanged.
  static void Place(ListRec& rec) {
    rec.X = 40;
    rec.Y = 40;
    rec.VisibleWidth = 12;
    rec.VisibleRows = 6;
  }
};

std::vector<std::string> Numbered(int n) {
  // Items count from 1 and element 0 is not one of them, so n items need n + 1 elements:
  // Numbered(10) has 11 and gives an ItemCount of 10.
  std::vector<std::string> items = {""};
  for (int i = 1; i <= n; ++i)
    items.push_back("item " + std::to_string(i));
  return items;
}

TEST_F(ListBoxTest, ACallResetsTheFamilyFieldsUnlessKeep) {
  std::vector<std::string> items = Numbered(10);
  // Both runs start from the same values, each different from its default, so one table of checks
  // can tell reset from kept. Keep itself is expected to be 0 after either run, since it holds for
  // one call only.
  for (const int16_t keep : {0, -1}) {
    ListRec& rec = TheListRec();
    rec = ListRec{};
    Place(rec);
    rec.Header.Draw = -1;
    rec.Header.Keep = keep;
    rec.Colour = 0x0102;
    rec.MarkMode = -1;
    rec.HScroll = -1;
    rec.HStep = 3;
    // The default here is -1, so 0 is the value that makes a reset visible.
    rec.LetterJump = 0;
    rec.Sort = -1;
    rec.LoadCount = 9;
    rec.ListFile = "X.LST";
    rec.Current = 4;
    rec.VisibleRows = 6;
    ListBox(items, "");
    EXPECT_EQ(rec.Header.Keep, 0);
    EXPECT_EQ(rec.Header.Draw, keep == 0 ? 0 : -1);
    EXPECT_EQ(rec.Colour, keep == 0 ? 0 : 0x0102);
    EXPECT_EQ(rec.MarkMode, keep == 0 ? 0 : -1);
    EXPECT_EQ(rec.HScroll, keep == 0 ? 0 : -1);
    EXPECT_EQ(rec.HStep, keep == 0 ? 1 : 3);
    EXPECT_EQ(rec.LetterJump, keep == 0 ? -1 : 0);
    EXPECT_EQ(rec.Sort, keep == 0 ? 0 : -1);
    EXPECT_EQ(rec.LoadCount, keep == 0 ? 1 : 9);
    EXPECT_EQ(rec.ListFile, keep == 0 ? "" : "X.LST");
    // The call counts the array itself when ItemCount is -1. With Keep the count of 10 can still
    // be read; without it the field goes back to -1, and the next call counts again.
    EXPECT_EQ(rec.ItemCount, keep == 0 ? -1 : 10);
    // Kept in either case.
    EXPECT_EQ(rec.Current, 4);
    EXPECT_EQ(rec.X, 40);
    EXPECT_EQ(rec.VisibleRows, 6);
    EXPECT_EQ(rec.State, kListEnded);
  }
}

TEST_F(ListBoxTest, OutOfRangeValuesAreClampedToTheArray) {
  std::vector<std::string> items = Numbered(5);
  ListRec& rec = TheListRec();
  Place(rec);
  rec.Header.Draw = rec.Header.Update = -1;
  // Without Keep the corrected ItemCount would be reset to -1 before the test could read it.
  rec.Header.Keep = -1;
  rec.ItemCount = 50;  // above the array
  rec.VisibleWidth = 0;
  rec.Current = 99;
  rec.CurrentRow = 0;
  rec.FirstColumn = -4;
  EXPECT_EQ(ListBox(items, ""), 0);
  EXPECT_EQ(rec.ItemCount, 5);
  EXPECT_EQ(rec.VisibleWidth, 1);
  EXPECT_EQ(rec.Current, 5);
  // Five items fit in the six rows, so item 5 stands on row 5; the row follows from the clamped
  // item, not from the 0 given.
  EXPECT_EQ(rec.CurrentRow, 5);
  EXPECT_EQ(rec.FirstColumn, 1);
}

TEST_F(ListBoxTest, ReturnOnChangeEndsEveryChangeAndTheNextCallGoesOn) {
  std::vector<std::string> items = Numbered(20);
  ListRec& rec = TheListRec();
  Place(rec);
  rec.Header.Draw = rec.Header.Register = rec.Header.Update = -1;
  ListBox(items, "");
  struct Step {
    std::vector<Key> keys;
    int16_t result;
    int32_t current;
    int16_t state;
    // -1 while the list waits to be continued by the next call, 0 once the turn has really ended.
    int16_t resume;
  };
  // The first Down only enters the list, so the item stays 1 and yet the call ends. In the last
  // step End finds item 20 already current; nothing changes, and without the Esc behind it the
  // call would go on waiting.
  const std::vector<Step> steps = {
      {{kDown}, kCtlActivated, 1, kListEndedOnChange, -1},  // entering the list is a change
      {{kDown}, kCtlActivated, 2, kListEndedOnChange, -1},
      {{kEnd}, kCtlActivated, 20, kListEndedOnChange, -1},
      {{kEnd, kEsc}, kCtlKeyEnded, 20, kListEnded, 0},  // no change: the turn goes on to Esc
  };
  int16_t current = 1;
  for (const Step& s : steps) {
    rec.Current = current;
    rec.CurrentRow = 1;
    Place(rec);
    // Set before every call instead of being relied on to last, because a call without Keep resets
    // fields of the record.
    rec.ReturnOnChange() = -1;
    Press(s.keys);
    EXPECT_EQ(ListBox(items, ""), s.result);
    EXPECT_EQ(rec.Current, s.current);
    EXPECT_EQ(rec.State, s.state);
    EXPECT_EQ(Controls().ListResume, s.resume);
    EXPECT_EQ(HotSpots().ClickTestLock, 0);
    current = static_cast<int16_t>(rec.Current);
  }
}

TEST_F(ListBoxTest, KeysMoveTheCurrentItem) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int32_t current;
    int16_t row;
  };
  // The first Down of each case enters the list on item 1 and does not move. Seven Downs therefore
  // reach item 7, which stands on row 6 after one scroll. PgDn goes first to the last visible row,
  // item 6, and only then on by six to item 12.
  const std::vector<Case> cases = {
      {"End shows 95-100", {kDown, kEnd, kEsc}, 100, 6},
      {"PgDn first to the bottom row", {kDown, kPgDn, kEsc}, 6, 6},
      {"PgDn again by a page", {kDown, kPgDn, kPgDn, kEsc}, 12, 6},
      {"Up at the top stays", {kDown, kUp, kEsc}, 1, 1},
      {"Home after End", {kDown, kEnd, kHome, kEsc}, 1, 1},
      {"Down past the last row scrolls", {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEsc}, 7, 6},
  };
  std::vector<std::string> items = Numbered(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlushKeys();
    ListRec& rec = TheListRec();
    // Current survives a call, so without a new record each case would start on the item where the
    // last one stopped.
    rec = ListRec{};
    Place(rec);
    Press(c.keys);
    EXPECT_EQ(ListBox(items, ""), kCtlKeyEnded);
    EXPECT_EQ(rec.Current, c.current);
    EXPECT_EQ(rec.CurrentRow, c.row);
  }
}

TEST_F(ListBoxTest, TheCurrentRowStaysHighlightedUnlessClearOnExit) {
  // Row 1 of a list at (40, 40): its last cell (x 128..135, y 44..59) is blank, so only its background
  // shows: Highlightcolr's (0) while highlighted, the list's (Controlcolr 15) otherwise.
  std::vector<std::string> items = Numbered(8);
  for (const int16_t clear : {0, -1}) {
    ListRec& rec = TheListRec();
    rec = ListRec{};
    Place(rec);
    rec.Header.Draw = rec.Header.Update = -1;
    ListBox(items, "");
    // The list has been drawn by the call before; this second call takes the turn, in which Down
    // enters the list and highlights row 1 and Esc leaves it.
    Place(rec);
    rec.ClearOnExit = clear;
    rec.Header.FocusMark = 0;
    Press({kDown, kEsc});
    EXPECT_EQ(ListBox(items, ""), kCtlKeyEnded);
    EXPECT_EQ(testing::PixelAt(133, 50), clear == -1 ? 15 : 0) << "ClearOnExit " << clear;
  }
}

TEST_F(ListBoxTest, AComboBoxWithReturnOnChangeKeepsItsListOpenUntilItEnds) {
  // The field at column 20, y 100; its drop button registered after it at tab position 2.
  const auto fill = [](EditRec& e) {
    e.Column = 20;
    e.Y = 100;
    e.MaxLength = 10;
    e.VisibleWidth = 10;
    e.ComboRows = 4;
    e.ReturnOnChange() = -1;
  };
  std::vector<std::string> items = {"", "red", "green", "blue", "cyan", "white"};
  std::string text = "green";
  EditRec& e = TheEditRec();
  fill(e);
  // The field has to register before the combo box, so that it gets tab position 1 and the drop
  // button 2; the steps below check the focus by these numbers.
  e.Header.Draw = e.Header.Register = e.Header.Update = -1;
  EditField(text);
  fill(e);
  e.Header.Draw = e.Header.Register = e.Header.Update = -1;
  ComboBox(text, items, 0);
  // Taken with the list still closed and "green" in the field. The Esc step restores that text, so
  // the screen at the end can be compared with this one pixel by pixel.
  const std::vector<uint8_t> before = testing::Screen();
  HotSpots().FocusNumber = 2;

  struct Step {
    std::vector<Key> keys;
    int16_t result;
    std::string text;
    int16_t resume, active, focus;
  };
  const std::vector<Step> steps = {
      {{kDown}, kCtlActivated, "blue", -1, -1, 2},  // opened after the field's Down; one step down
      {{kDown}, kCtlActivated, "cyan", -1, -1, 2},  // the same list goes on
      {{kEsc}, kCtlKeyEnded, "green", 0, 0, 1},     // Esc: the text before opening, the focus on the field
  };
  // Stands for a field's turn that Down has just ended (scan code 0x50, 80). The combo box then
  // opens its list at "green", and the Down queued for the first step moves to "blue".
  Controls().LastKey = -80;
  for (const Step& s : steps) {
    // The flags and sizes are filled in for every call, while Header.Draw, Register and Update
    // stay unset so that the call takes a turn.
    fill(e);
    Press(s.keys);
    EXPECT_EQ(ComboBox(text, items, 0), s.result);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), s.text);
    EXPECT_EQ(Controls().ListResume, s.resume);
    EXPECT_EQ(Controls().ComboListActive, s.active);
    EXPECT_EQ(HotSpots().FocusNumber, s.focus);
  }
  const std::vector<uint8_t> after = testing::Screen();
  int differing = 0, first = -1;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) {
      // The index is kept to name the place in the message: a row has 640 pixels, so the remainder
      // is x and the quotient y.
      if (first < 0) first = static_cast<int>(i);
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "the screen under the list is back; first at (" << first % 640 << ", "
                          << first / 640 << ")";
}

class ListFileTest : public MappedDriveTest {
 protected:
  void WriteRecords(const std::string& name, int n, int16_t length) {
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i)
      records.push_back("record " + std::to_string(i));
    // All records are stored with the same length, which is why shorter texts come back padded
    // with blanks.
    Write(name, lists::EncodeListFile(records, length));
  }
};

TEST_F(ListFileTest, DamagedFilesGiveTheirStatusAndLeaveTheArray) {
  WriteRecords("GOOD.LST", 10, 16);
  const std::string good = Read("GOOD.LST");
  std::string zero_length = good;
  // Bytes 8 and 9 hold the record length and bytes 14 to 17 the record count, low byte first.
  // Setting the top bit of byte 17 makes the count negative; raising byte 14 from 10 to 11 claims
  // one record more than the file has.
  zero_length[8] = zero_length[9] = 0;
  std::string negative = good;
  negative[17] = static_cast<char>(0x80);
  std::string too_many = good;
  too_many[14] = 11;  // 11 records of 16 bytes in a file that holds 10
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    int16_t status;
  };
  const std::vector<Case> cases = {
      {"missing", "", kListFileNotFound},
      {"shorter than its header", good.substr(0, 12), kListFileDamaged},
      {"record length 0", zero_length, kListFileDamaged},
      {"a count that does not fit", negative, kListFileDamaged},
      {"shorter than its records", too_many, kListFileDamaged},
      {"cut in the last record", good.substr(0, good.size() - 3), kListFileDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first, so that a case without bytes finds no file, whatever an earlier case has
    // written.
    std::filesystem::remove(root_ / "BAD.LST");
    if (!c.bytes.empty()) Write("BAD.LST", c.bytes);
    // Recognisable values, for a failed load must leave both the array and the first record number
    // as they were.
    std::vector<std::string> items = {"keep", "me"};
    int32_t first = 3;
    lists::ListFileHeader header;
    EXPECT_EQ(lists::LoadListWindow("D:\\BAD.LST", first, 4, items, header), c.status);
    EXPECT_EQ(items, (std::vector<std::string>{"keep", "me"}));
    EXPECT_EQ(first, 3);
  }
  std::vector<std::string> items;
  int32_t first = 9;
  lists::ListFileHeader header;
  // Four records are asked for from number 9 of 10, so only 9 and 10 are loaded. Here element 0 is
  // a record, unlike in an array kept in memory.
  ASSERT_EQ(lists::LoadListWindow("D:\\GOOD.LST", first, 4, items, header), 0);
  EXPECT_EQ(first, 9);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "record 9        ");
}

TEST_F(ListFileTest, AListBoxOnADamagedFileReportsItWithoutTouchingTheArray) {
  Write("BAD.LST", std::string(10, 'x'));
  // This fixture does not derive from ControlTest, so the test resets the machine itself before
  // the list box uses it.
  pc::ResetMachine();
  for (const char* file : {"D:\\BAD.LST", "D:\\NONE.LST"}) {
    ListRec rec;
    rec.X = 40;
    rec.Y = 40;
    rec.VisibleWidth = 10;
    rec.VisibleRows = 4;
    rec.FileBacked = -1;
    rec.ListFile = file;
    rec.LoadCount = 10;
    rec.Header.Draw = rec.Header.Update = -1;
    std::vector<std::string> items = {"a", "b"};
    const int16_t status = ListBoxOn(rec, items, "");
    EXPECT_EQ(status,
              std::string(file).find("BAD") != std::string::npos ? kListFileDamaged : kListFileNotFound);
    EXPECT_EQ(items.size(), 2u);
  }
}

TEST_F(ListFileTest, TheFileBackedWindowNeverHoldsMoreThanLoadCount) {
  WriteRecords("BIG.LST", 5000, 20);
  pc::ResetMachine();
  ResetHotSpotState();
  CreateWindowTable();
  ResetControlState();
  testing::HandHost host;
  // The host is local to the test, so it is taken out again at the end, before it is destroyed.
  pc::SetHost(&host);
  std::vector<std::string> items;
  ListRec rec;
  const auto fill = [&](ListRec& r) {
    r.X = 40;
    r.Y = 40;
    r.VisibleWidth = 20;
    r.VisibleRows = 10;
    r.FileBacked = -1;
    r.ListFile = "D:\\BIG.LST";
    r.LoadCount = 30;
    r.ReloadDownMargin = 20;
    r.ReloadUpMargin = 2;
    r.ReturnOnChange() = -1;
  };
  fill(rec);
  // Makes the first call a display call: it loads the first 30 records and returns without a key.
  rec.Header.Update = -1;
  ASSERT_EQ(ListBoxOn(rec, items, ""), 0);
  ASSERT_EQ(items.size(), 30u);
  size_t most = 0;
  // Every move changes the current item, so that every call ends on the change.
  const std::vector<Key> moves = {kDown, kPgDn, kPgDn, kEnd, kUp, kHome};
  for (int pass = 0; pass < 40; ++pass) {
    fill(rec);
    pc::KeyboardPress(moves[static_cast<size_t>(pass) % moves.size()].scan, 0);
    ListBoxOn(rec, items, "");
    most = std::max(most, items.size());
    // The item shown as current is the record of that number.
    const size_t at = static_cast<size_t>(rec.Current - rec.FirstLoaded);
    ASSERT_LT(at, items.size());
    EXPECT_EQ(items[at].substr(0, 7 + std::to_string(rec.Current).size()),
              "record " + std::to_string(rec.Current));
  }
  EXPECT_LE(most, 30u);
  pc::SetHost(nullptr);
}

TEST_F(ListFileTest, FileListCapsAt512AndShowsAPlaceholderWhenEmpty) {
  std::filesystem::create_directories(root_ / "MANY");
  for (int i = 0; i < 600; ++i)
    Write("MANY/F" + std::to_string(i) + ".TXT");
  std::filesystem::create_directories(root_ / "EMPTY");
  std::vector<std::string> items;
  std::string pattern = "D:\\MANY\\*.*";
  EXPECT_EQ(FileList(items, pattern, -1), kListTruncated);
  // 512 names of the 600 and the pattern in element 0.
  ASSERT_EQ(items.size(), 513u);
  EXPECT_EQ(items[0], "D:\\MANY\\*.*");
  for (size_t i = 1; i < items.size(); ++i) {
    EXPECT_EQ(items[i].size(), 12u);
    // Element 0 is the pattern and takes no part in the sort, so comparing starts with the second
    // name.
    if (i > 1) {
      EXPECT_LE(items[i - 1], items[i]) << "sorted ascending";
    }
  }
  pattern = "  D:\\EMPTY\\*.*  ";
  // An empty directory is no error: the result is 0 and the placeholder, padded to the 12
  // characters of a name, takes the place of the first item. The pattern comes back without its
  // outer blanks.
  EXPECT_EQ(FileList(items, pattern, 0), 0);
  EXPECT_EQ(pattern, "D:\\EMPTY\\*.*");
  EXPECT_EQ(items, (std::vector<std::string>{"D:\\EMPTY\\*.*", "No Files    "}));
  // A pattern whose directory part cannot be searched gives its error and the placeholder.
  for (const char* bad : {"D:\\M*\\*.*", "D:\\NOWHERE\\*.TXT"}) {
    pattern = bad;
    EXPECT_NE(FileList(items, pattern, 0), 0) << bad;
    EXPECT_EQ(items.back(), "No Files    ");
  }
}

TEST_F(ListFileTest, DirListPutsDotDotFirstAndTheDrivesLast) {
  std::filesystem::create_directories(root_ / "SUB" / "ZED");
  std::filesystem::create_directories(root_ / "SUB" / "ALPHA");
  std::filesystem::create_directories(root_ / "LEAF");
  // Drives count from 0 for A, so D is 3. The pattern below is empty, and the list shows the
  // current directory of this drive.
  ASSERT_EQ(platform::SetCurrentDrive('D' - 'A'), 0);
  ASSERT_EQ(platform::ChangeDirectory("\\SUB"), 0);
  std::vector<std::string> items;
  std::string pattern;
  EXPECT_EQ(DirList(items, pattern, -1), 0);
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items[1], "..          ");
  EXPECT_EQ(items[2], "ALPHA       ");
  EXPECT_EQ(items[3], "ZED         ");
  EXPECT_EQ(items[4], "C:          ");
  EXPECT_EQ(items.back(), "D:          ");
  ASSERT_EQ(platform::ChangeDirectory("\\LEAF"), 0);
  EXPECT_EQ(DirList(items, pattern, 0), 0);
  EXPECT_EQ(items[1], "..          ");
  // LEAF has no subdirectories, so the drives follow directly after "..".
  EXPECT_EQ(items[2], "C:          ");
  // The root has no parent entry. Once both directories are gone there is nothing to list before
  // the drives, and the placeholder appears.
  ASSERT_EQ(platform::ChangeDirectory("\\"), 0);
  std::filesystem::remove_all(root_ / "SUB");
  std::filesystem::remove_all(root_ / "LEAF");
  EXPECT_EQ(DirList(items, pattern, 0), 0);
  EXPECT_EQ(items[1], "No Directory");
  // The current drive outlasts the test, so it is put back.
  platform::SetCurrentDrive('C' - 'A');
}

TEST_F(ListFileTest, DriveBIsListedOnlyWithTwoFloppyDrives) {
  ASSERT_EQ(setenv("KOVA_DRIVE_A", root_.c_str(), 1), 0);
  // Both letters are mapped in both cases, so only the equipment word can decide whether B
  // appears.
  ASSERT_EQ(setenv("KOVA_DRIVE_B", root_.c_str(), 1), 0);
  platform::ReloadDriveMap();
  struct Case {
    uint16_t equipment;  // bits 6-7: floppy drives - 1
    bool b_listed;
  };
  for (const Case c : {Case{0x0001, false}, Case{0x0041, true}}) {
    // The equipment word of the BIOS data area. 0x0001 has 0 in bits 6-7, one floppy drive; 0x0041
    // has 1 there, two drives.
    pc::MemWrite16(0x0040, 0x0010, c.equipment);
    std::vector<std::string> items;
    std::string pattern = "D:\\*.*";
    DirList(items, pattern, 0);
    const auto listed = [&](const char* drive) {
      return std::find(items.begin(), items.end(), std::string(drive) + ":          ") != items.end();
    };
    EXPECT_TRUE(listed("A"));
    EXPECT_EQ(listed("B"), c.b_listed) << "equipment word " << c.equipment;
    EXPECT_TRUE(listed("D"));
  }
  unsetenv("KOVA_DRIVE_A");
  unsetenv("KOVA_DRIVE_B");
}

}  // namespace
}  // namespace kova

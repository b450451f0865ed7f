// The menu bar on a fresh machine: the layout of titles and menus, the header reset, and the choice,
// key and result of a turn for the keys that move, choose and end.
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/controls/control_records.h"
#include "gui/controls/menu_bar.h"
#include "gui/controls/testing/control_test.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

// Index 0 of each row is the title and items count from 1, so Exit is item 4. The blank text ends
// the File menu, which keeps Hidden out of the layout and out of the arrow keys' wrap.
const MenuTexts kMenus = {
    {"File", "New", "-", "Save", "Exit", "", "Hidden"},
    {"Edit", "Cut", "Copy"},
    {"Help", "About"},
};
// Rows run parallel to kMenus, title included: the -1 at index 3 disables Save.
const MenuFlags kDisabled = {{0, 0, 0, -1, 0}, {0, 0, 0}, {0, 0}};
// Each number is the 1-based position of the hot-key letter in its text: 3 in Cut is t, 2 in Exit
// is x. The separator has 0.
const MenuFlags kHotKeys = {{1, 1, 0, 1, 2}, {1, 3, 1}, {1, 1}};

class MenuBarTest : public testing::ControlTest {
 protected:
  MenuBarTest() : ControlTest(std::chrono::seconds(10)) {}
  void SetUp() override {
    ControlTest::SetUp();
    // The record is shared and outlives a test, so it is cleared before the bar is filled in and
    // drawn.
    TheMenuRec() = MenuRec{};
    Fill();
    TheMenuRec().Header.Draw = TheMenuRec().Header.Register = -1;
    MenuBarDraw(kMenus, kDisabled, kHotKeys);
    HotSpots().FocusNumber = 1;
  }

  // Leaves Header alone, so flags a test sets before RunKeys, such as Keep, still reach the
  // MenuBar call.
  static void Fill() {
    MenuRec& rec = TheMenuRec();
    rec.X1 = 40;
    rec.Y1 = 10;
    rec.X2 = 400;
    rec.Shadow = -1;
  }

  struct Run {
    int16_t result, menu, item, key;
  };
  // All keys are queued before MenuBar runs, so the sequence must include one that ends the turn.
  // The flush drops keys that an earlier run left unread.
  Run RunKeys(const std::vector<std::pair<uint8_t, uint8_t>>& keys) {
    KbFlush();
    host_.Arm();
    for (const auto& [scan, ch] : keys)
      pc::KeyboardPress(scan, ch);
    Fill();
    Run r{};
    r.result = MenuBar(kMenus, kDisabled, kHotKeys, r.menu, r.item, r.key);
    return r;
  }
};

TEST_F(MenuBarTest, LayoutPlacesTitlesAndMenusByColumns) {
  const int h = Fonts().CharHeight;
  const std::vector<MenuPlace> layout = MenuLayout(TheMenuRec(), kMenus);
  ASSERT_EQ(layout.size(), 3u);
  // Titles from column 40 / 8 + 3 = 8, each taking its length + 2 columns.
  EXPECT_EQ(layout[0].title_column, 8);
  EXPECT_EQ(layout[1].title_column, 14);
  EXPECT_EQ(layout[2].title_column, 20);
  EXPECT_EQ(layout[0].title_x1, 48);
  // The title box is 4 + 2 columns of 8 pixels, its right edge inclusive: 48 + 48 - 1 = 95.
  EXPECT_EQ(layout[0].title_x2, 95);
  // The blank item ends the File menu: 4 items, the widest 4 characters + 4 columns.
  EXPECT_EQ(layout[0].items, 4);
  EXPECT_EQ(layout[0].x1, 48);
  EXPECT_EQ(layout[0].y1, 10 + h + 1);
  EXPECT_EQ(layout[0].x2, 48 + 8 * 8);
  EXPECT_EQ(layout[0].y2, 10 + h + 1 + 5 * h);
  // Fill sets neither Y2 nor BarHeight; both are worked out from the font height and written back
  // to the record.
  EXPECT_EQ(TheMenuRec().Y2, 10 + h + 2);
  EXPECT_EQ(TheMenuRec().BarHeight, h + 1);
}

TEST_F(MenuBarTest, KeysMoveChooseAndEnd) {
  constexpr uint8_t kNo = 0;
  const std::pair<uint8_t, uint8_t> enter{0x1C, 13}, esc{0x01, 27}, down{0x50, kNo}, up{0x48, kNo},
      right{0x4D, kNo}, left{0x4B, kNo};
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> keys;
    Run expected;
  };
  // Every run starts on the File title, and opening a menu selects its first item. Down stops on a
  // disabled item: from New it goes to Save (3), then Exit (4), then back to New. Result is -3
  // with or without a choice, so menu and item 0 mean nothing was chosen. The key is the character
  // as typed, or the negated scan code when there is none.
  const std::vector<Case> cases = {
      {"Enter opens, Enter chooses the first item", {enter, enter}, {-3, 1, 1, 13}},
      {"Down skips the separator", {enter, down, down, enter}, {-3, 1, 4, 13}},
      {"Enter on a disabled item does nothing", {enter, down, enter, esc}, {-3, 0, 0, 27}},
      {"Down past the last item wraps to the first", {enter, down, down, down, enter}, {-3, 1, 1, 13}},
      {"Up from the first item wraps to the last", {enter, up, enter}, {-3, 1, 4, 13}},
      {"Right on the last title moves to the first", {right, right, right, enter, enter}, {-3, 1, 1, 13}},
      {"Left from the first title wraps to the last", {left, enter, enter}, {-3, 3, 1, 13}},
      {"Right with a menu open opens the next", {enter, right, down, enter}, {-3, 2, 2, 13}},
      {"A title's hot key opens it, an item's chooses it", {{0x12, 'e'}, {0x14, 'T'}}, {-3, 2, 1, 'T'}},
      {"Alt+letter opens the menu of that hot key", {{0x23, kNo}, {0x19, 'a'}}, {-3, 3, 1, 'a'}},
      {"A hot key of a disabled item chooses nothing", {enter, {0x1F, 's'}, esc}, {-3, 0, 0, 27}},
      {"Tab ends the turn", {{0x0F, 9}}, {-3, 0, 0, 9}},
      {"Another extended key ends the turn", {enter, {0x3B, kNo}}, {-3, 0, 0, -0x3B}},
  };
  for (const Case& c : cases) {
    const Run r = RunKeys(c.keys);
    EXPECT_EQ(r.result, c.expected.result) << c.name;
    EXPECT_EQ(r.menu, c.expected.menu) << c.name;
    EXPECT_EQ(r.item, c.expected.item) << c.name;
    EXPECT_EQ(r.key, c.expected.key) << c.name;
  }
}

TEST_F(MenuBarTest, ClosingAMenuGivesBackTheScreenUnderIt) {
  // Something under the File menu that the menu covers.
  std::vector<uint32_t> before, after;
  pc::RenderScreen(before);
  // Enter opens the menu, Down moves the selection, and a single Esc both closes the menu and ends
  // the turn.
  const Run r = RunKeys({{0x1C, 13}, {0x50, 0}, {0x01, 27}});
  EXPECT_EQ(r.key, 27);
  pc::RenderScreen(after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(HotSpots().FocusNumber, 1);
}

// A call uses up the header flags and restores their defaults, while placement and style fields
// such as X1 and Shadow stay.
TEST_F(MenuBarTest, ACallResetsTheHeaderUnlessKeep) {
  MenuRec& rec = TheMenuRec();
  rec.Header = {-1, 0, 5, 0, 0, 0, -2, 0, -1};
  rec.Font = 0;
  MenuBarDraw(kMenus, kDisabled, kHotKeys);
  EXPECT_EQ(rec.Header.Draw, 0);
  EXPECT_EQ(rec.Header.TabStop, -1);
  EXPECT_EQ(rec.Header.Enabled, -1);
  EXPECT_EQ(rec.Header.FamilyFlag, 0);
  EXPECT_EQ(rec.X1, 40);
  EXPECT_EQ(rec.Shadow, -1);
  // Keep lasts for one call: it preserves TabStop 0 through this turn and is itself cleared.
  rec.Header.Keep = -1;
  rec.Header.TabStop = 0;
  RunKeys({{0x0F, 9}});
  EXPECT_EQ(rec.Header.Keep, 0);
  EXPECT_EQ(rec.Header.TabStop, 0);
}

}  // namespace
}  // namespace kova

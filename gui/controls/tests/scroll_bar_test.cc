// The scroll bars on a fresh machine: the thumb's place and size, the header reset and Keep, and the value
// and result of a turn for each key, the arrows and the track.
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/controls/control_records.h"
#include "gui/controls/scroll_bar.h"
#include "gui/controls/testing/control_test.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

class ScrollBarTest : public testing::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    TheScrollRec() = ScrollRec{};
    // A vertical bar at (100, 50), 240 long: arrows 50..69 and 271..290, track 70..270.
    Fill();
    TheScrollRec().Header.Draw = TheScrollRec().Header.Register = -1;
    VScrollBar();
    HotSpots().FocusNumber = 1;
  }

  static void Fill(float value = 50) {
    ScrollRec& rec = TheScrollRec();
    rec.X = 100;
    rec.Y = 50;
    rec.VLength = 240;
    rec.HLength = 240;
    rec.Min = 0;
    rec.Max = 100;
    rec.PageSize = 10;
    rec.Value = value;
    rec.SmallChange = 1;
    rec.LargeChange = 10;
  }
};

TEST(ScrollThumbTest, SizeAndPlaceFollowThePageAndTheValue) {
  struct Case {
    float page, value, min, max;
    int length;
    int offset, thumb;
  };
  // Track L - 40: thumb track / (Max / PageSize), at least 8; offset (Value - Min) * (track - t) / range.
  const std::vector<Case> cases = {
      {10, 0, 0, 100, 240, 0, 20},     {10, 100, 0, 100, 240, 180, 20}, {10, 50, 0, 100, 240, 90, 20},
      {0, 0, 0, 100, 240, 0, 8},        // PageSize 0 counts as 1: 200 / 100 = 2, raised to 8
      {500, 0, 0, 100, 240, 0, 200},    // PageSize above Max counts as Max: the whole track
      {10, 30, 30, 30, 240, 0, 67},     // Max = Min: the thumb stays at the top
      {10, 150, 0, 100, 240, 180, 20},  // a value past Max keeps the thumb on the track
      {5, 25, 10, 60, 140, 28, 8},      // 100 / 12 rounds to 8; 15 * 92 / 50 = 27.6 rounds to 28
      {10, 0, 0, 0, 240, 0, 200},       // Max 0: no page at all, the thumb fills the track
  };
  for (const Case& c : cases) {
    ScrollRec rec;
    rec.PageSize = c.page;
    rec.Value = c.value;
    rec.Min = c.min;
    rec.Max = c.max;
    const ThumbPlace t = ScrollThumb(rec, c.length);
    EXPECT_EQ(t.offset, c.offset) << "page " << c.page << " value " << c.value;
    EXPECT_EQ(t.length, c.thumb) << "page " << c.page << " value " << c.value;
  }
}

TEST_F(ScrollBarTest, ACallResetsTheHeaderUnlessKeepAndKeepsTheValues) {
  ScrollRec& rec = TheScrollRec();
  rec.Header = {-1, 0, 5, -1, 0, 0, -2, 0, -1};
  VScrollBar();
  EXPECT_EQ(rec.Header.Draw, 0);
  EXPECT_EQ(rec.Header.Update, 0);
  EXPECT_EQ(rec.Header.TabStop, -1);
  EXPECT_EQ(rec.Header.Enabled, -1);
  EXPECT_EQ(rec.Header.FocusMark, -1);
  EXPECT_EQ(rec.Header.FamilyFlag, 0);
  EXPECT_EQ(rec.Header.Reserved, 5);
  EXPECT_EQ(rec.X, 100);
  EXPECT_EQ(rec.Value, 50);
  EXPECT_EQ(rec.LargeChange, 10);

  rec.Header.Update = -1;
  rec.Header.TabStop = 0;
  rec.Header.Keep = -1;
  EXPECT_EQ(VScrollBar(), 0);  // a display call returns at once
  EXPECT_EQ(rec.Header.Keep, 0);
  EXPECT_EQ(rec.Header.TabStop, 0);
  EXPECT_EQ(rec.Header.Update, -1);
  EXPECT_EQ(HotSpots().FocusNumber, 1);
}

TEST_F(ScrollBarTest, PageSizeIsClampedIntoTheRecord) {
  ScrollRec& rec = TheScrollRec();
  rec.Header.Update = -1;
  rec.PageSize = -3;
  VScrollBar();
  EXPECT_EQ(rec.PageSize, 1);
  rec.Header.Update = -1;
  rec.PageSize = 400;
  VScrollBar();
  EXPECT_EQ(rec.PageSize, 100);
}

TEST_F(ScrollBarTest, KeysStepTheValueWithinItsLimits) {
  struct Case {
    const char* name;
    bool vertical;
    float start;
    uint8_t scan, ch;
    int16_t result;
    float value;
  };
  // A key that changes nothing keeps the turn: Esc after it ends with -3 and the value unchanged.
  const std::vector<Case> cases = {
      {"Down", true, 50, 0x50, 0, -2, 51},
      {"Up", true, 50, 0x48, 0, -2, 49},
      {"PgDn", true, 50, 0x51, 0, -2, 60},
      {"PgUp", true, 5, 0x49, 0, -2, 0},
      {"PgDn near Max", true, 95, 0x51, 0, -2, 100},
      {"Home", true, 50, 0x47, 0, -2, 0},
      {"End", true, 50, 0x4F, 0, -2, 100},
      {"Down at Max", true, 100, 0x50, 0, -3, 100},
      {"Up at Min", true, 0, 0x48, 0, -3, 0},
      {"Right", false, 50, 0x4D, 0, -2, 51},
      {"Left", false, 50, 0x4B, 0, -2, 49},
      {"Down on a horizontal bar", false, 50, 0x50, 0, -3, 50},
      {"F1", true, 50, 0x3B, 0, -3, 50},
      {"Enter", true, 50, 0x1C, 13, -3, 50},
  };
  for (const Case& c : cases) {
    Fill(c.start);
    pc::KeyboardPress(c.scan, c.ch);
    pc::KeyboardPress(0x01, 27);
    const int16_t result = c.vertical ? VScrollBar() : HScrollBar();
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(TheScrollRec().Value, c.value) << c.name;
    KbFlush();
  }
}

TEST_F(ScrollBarTest, TabMovesTheFocusAndEndsWithZero) {
  Fill();
  TheScrollRec().Header.Register = -1;
  TheScrollRec().X = 200;  // a second bar: tab position 2
  VScrollBar();
  Fill();
  pc::KeyboardPress(0x0F, 9);
  EXPECT_EQ(VScrollBar(), 0);
  EXPECT_EQ(HotSpots().FocusNumber, 2);
  EXPECT_EQ(Controls().LastKey, 9);
  EXPECT_EQ(TheScrollRec().Value, 50);
}

TEST_F(ScrollBarTest, PressesOnTheArrowsAndTheTrackStep) {
  struct Case {
    const char* name;
    int x, y;
    int16_t result;
    float value;
  };
  // Value 50: the thumb covers 160..180 of the track 70..270.
  const std::vector<Case> cases = {
      {"down arrow", 110, 280, -2, 51},
      {"up arrow", 110, 60, -2, 49},
      {"track after the thumb", 110, 250, -2, 60},
      {"track before the thumb", 110, 100, -2, 40},
      {"the thumb itself", 110, 170, -3, 50},  // nothing happens; the Esc that follows ends the turn
  };
  for (const Case& c : cases) {
    Fill();
    pc::MouseMotion(c.x, c.y);
    pc::MouseButtons(1);
    host_.release_after = host_.polls + 3;
    pc::KeyboardPress(0x01, 27);
    EXPECT_EQ(VScrollBar(), c.result) << c.name;
    EXPECT_EQ(TheScrollRec().Value, c.value) << c.name;
    pc::MouseButtons(0);
    KbFlush();
  }
}

TEST_F(ScrollBarTest, ValuesArePixelsOfTheThumb) {
  // After End the thumb sits at the bottom of the track: its raised frame's light top edge at 250.
  Fill();
  pc::KeyboardPress(0x4F, 0);
  ASSERT_EQ(VScrollBar(), -2);
  EXPECT_EQ(testing::PixelAt(105, 251), Colours().BrightWhite);
  EXPECT_EQ(testing::PixelAt(105, 200), Config().Scrollbarcolr);
}

}  // namespace
}  // namespace kova

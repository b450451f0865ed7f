/*
 * Exercises pointer shapes, hiding and showing, movement limits, double clicks, key polling and
 * the current path. Input is fed in through the pc functions for mouse motion, buttons and keys,
 * and results are read from the driver's view in pc::Pointer or from the return values. Hide and
 * show calls have to balance, which is why the tests pair them with care. Truth values are the
 * integers -1 and 0.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gui/graphics/drawing.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/keyboard_services.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

using testing::GraphicsTest;

// The base set-up forgets the mouse, so it has to be reset before a test can use it. If no driver
// answers with -1, the ASSERT fails and the test body is not run.
class PointerTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    int16_t present = 0;
    MouseReset(present);
    ASSERT_EQ(present, -1);
  }
};

// Sixteen characters fill one mask row, the first being the highest bit: 1010... becomes 0xAAAA.
// The absent rows of both masks become 0. Hot spots 0 and 17 are out of range, and both are
// replaced by 1 in the caller's variables as well as in the driver.
TEST_F(PointerTest, ShapeStringsArePaddedIntoMaskWords) {
  std::string bits = "1010101010101010";
  int16_t hot_x = 0, hot_y = 17;
  SetPointerShape(bits, hot_x, hot_y);
  const pc::PointerView view = pc::Pointer();
  EXPECT_EQ(view.screen_mask[0], 0xAAAA);
  for (int row = 1; row < 16; ++row)
    EXPECT_EQ(view.screen_mask[row], 0) << row;
  for (int row = 0; row < 16; ++row)
    EXPECT_EQ(view.cursor_mask[row], 0) << row;
  EXPECT_EQ(hot_x, 1);
  EXPECT_EQ(hot_y, 1);
  EXPECT_EQ(view.hot_x, 1);
  EXPECT_EQ(view.hot_y, 1);
}

// One row from each mask is enough to tell the three shapes apart.
TEST_F(PointerTest, TheThreeShapesReachTheDriver) {
  struct Case {
    void (*set)();
    int hot_x, hot_y;
    uint16_t screen_row1, cursor_row14;
  };
  const std::vector<Case> cases = {
      {SetArrowPointer, 1, 1, 0x9FFF, 0x0180},
      {SetHandPointer, 5, 1, 0xE1FF, 0x0FF0},
      {SetHourglassPointer, 7, 7, 0x0000, 0x7FFE},
  };
  for (const Case& c : cases) {
    c.set();
    const pc::PointerView view = pc::Pointer();
    EXPECT_EQ(view.hot_x, c.hot_x);
    EXPECT_EQ(view.hot_y, c.hot_y);
    EXPECT_EQ(view.screen_mask[1], c.screen_row1);
    EXPECT_EQ(view.cursor_mask[14], c.cursor_row14);
  }
}

// The state string filled by MouseDisable has to be handed back to MouseEnable. If the two
// HideMouse calls in between were counted, the pointer would still be hidden at the end.
TEST_F(PointerTest, DisabledDriverIgnoresHideAndShowUntilEnabled) {
  ShowMouse();
  ASSERT_TRUE(pc::Pointer().visible);
  std::string state;
  MouseDisable(state);
  EXPECT_EQ(Graphics().MouseOff, -1);
  EXPECT_FALSE(state.empty());
  EXPECT_FALSE(pc::Pointer().visible);
  HideMouse();  // would raise the hide count if it reached the driver
  HideMouse();
  MouseEnable(state);
  EXPECT_EQ(Graphics().MouseOff, 0);
  EXPECT_TRUE(pc::Pointer().visible);
}

TEST_F(PointerTest, DrawingHidesAndShowsUnlessTheCallerHoldsThePointer) {
  ShowMouse();
  int16_t x1 = 0, y1 = 0, x2 = 50, y2 = 50, fill = -1;
  int32_t colour = 4;
  DrawLine(x1, y1, x2, y2, colour);
  DrawBox(x1, y1, x2, y2, colour, fill);
  EXPECT_TRUE(pc::Pointer().visible) << "each call shows what it hid";
  HideMouse();
  // With -1 here the drawing calls leave the pointer to the caller, who has already hidden it.
  Graphics().HideMouseHeld = -1;
  DrawLine(x1, y1, x2, y2, colour);
  EXPECT_FALSE(pc::Pointer().visible) << "held: not shown by the line";
  // One ShowMouse balances the one HideMouse above; a further hide by the line would leave the
  // pointer invisible.
  Graphics().HideMouseHeld = 0;
  ShowMouse();
  EXPECT_TRUE(pc::Pointer().visible) << "and not hidden a second time";
}

TEST_F(PointerTest, LimitsKeepThePointerInside) {
  int16_t x_min = 100, x_max = 200, y_min = 50, y_max = 60;
  // The limits go in as both x values and then both y values, unlike the corner order of the
  // drawing calls.
  SetMouseLimits(x_min, x_max, y_min, y_max);
  pc::MouseMotion(600, 400);
  int16_t x, y, buttons;
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 60);
}

void Click(int x, int y) {
  pc::MouseMotion(x, y);
  pc::MouseButtons(1);
  pc::MouseButtons(0);
}

// Clicks two and five return -1. The third starts a new pair, the fourth at x = 10 lies on the
// border and is ignored, and the fifth at x = 11 therefore pairs with the third.
TEST_F(PointerTest, SecondClickInsideIsADoubleClickAndAThirdStartsAgain) {
  Config().DoubleClickTime = 32;
  int16_t x1 = 10, y1 = 10, x2 = 100, y2 = 30, left = 0;
  EXPECT_EQ(DoubleClick(x1, y1, x2, y2, left), 0) << "no release yet";
  Click(50, 20);
  EXPECT_EQ(DoubleClick(x1, y1, x2, y2, left), 0);
  Click(50, 20);
  EXPECT_EQ(DoubleClick(x1, y1, x2, y2, left), -1);
  Click(50, 20);
  EXPECT_EQ(DoubleClick(x1, y1, x2, y2, left), 0);
  Click(10, 20);  // on the edge: not strictly inside
  EXPECT_EQ(DoubleClick(x1, y1, x2, y2, left), 0);
  Click(11, 20);
  EXPECT_EQ(DoubleClick(x1, y1, x2, y2, left), -1) << "the edge click did not reset the interval";
}

// A host that releases Alt after a few polls, as a user letting go of the key.
class AltReleasingHost : public pc::HostLink {
 public:
  // Lets go of Alt on the fifth poll, so that PollKey sees it both held and released while it
  // runs.
  void Poll() override {
    if (++polls_ == 5) pc::KeyboardSetAlt(false);
  }
  void PlayNotes(std::string_view) override {}

 private:
  int polls_ = 0;
};

TEST_F(GraphicsTest, PollKeyPeeksFlushesACrowdedBufferAndReportsAloneAlt) {
  EXPECT_EQ(PollKey(), 0);
  pc::KeyboardPress(0x1E, 'a');
  EXPECT_EQ(PollKey(), 'a');
  EXPECT_EQ(KbCount(), 1) << "the key stays in the buffer";
  pc::KeyboardPress(0x48, 0);
  FlushKeys();
  EXPECT_EQ(KbCount(), 0);
  // A key without a character is reported as its negated scan code: 0x48 is 72, hence -72.
  pc::KeyboardPress(0x48, 0);
  EXPECT_EQ(PollKey(), -72);
  FlushKeys();
  for (int i = 0; i < 13; ++i)
    pc::KeyboardPress(0x1E, 'a');
  EXPECT_EQ(PollKey(), 0) << "more than 12 keys: the buffer is emptied";
  EXPECT_EQ(KbCount(), 0);

  AltReleasingHost host;
  pc::SetHost(&host);
  pc::KeyboardSetAlt(true);
  EXPECT_EQ(PollKey(), -1);
  // The host is a local object, so it must be detached before it goes out of scope.
  pc::SetHost(nullptr);
}

// The root already ends in a backslash and gets no second one. Other directories are upper-cased
// and get one added, while the stored Directory keeps the form without it.
TEST_F(GraphicsTest, CurrentPathEndsInABackslash) {
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  std::string path;
  ASSERT_EQ(::chdir("/"), 0);
  CurrentPath(path);
  EXPECT_EQ(path, "C:\\");
  ASSERT_EQ(::chdir("/usr/share"), 0);
  CurrentPath(path);
  EXPECT_EQ(path, "C:\\USR\\SHARE\\");
  EXPECT_EQ(CurrentPathState().DriveLetter, "C");
  EXPECT_EQ(CurrentPathState().Directory, "\\USR\\SHARE");
  // The working directory belongs to the whole process, so later tests need it put back.
  ASSERT_EQ(::chdir(saved), 0);
}

}  // namespace
}  // namespace kova

/*
 * Runs the mouse services with and without a driver behind interrupt 33h, moving the simulated
 * mouse and comparing what the services report with the machine's own view of the pointer.
 * MouseForget is called before and after every test, so nothing the services remember passes from
 * one test to the next. With a driver present, the tests call MouseReset first and go on only if
 * it answers -1.
 */
#include "gui/hw/mouse_services.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

class MouseTest : public testing::Mode12Test {
 protected:
  void SetUp() override {
    Mode12Test::SetUp();
    MouseForget();
  }
  void TearDown() override { MouseForget(); }
};

TEST_F(MouseTest, WithoutADriverEverythingIsInert) {
  // Vector 33h lies at 0:00CCh. Clearing its offset and its segment makes it null, which stands
  // for a machine without a driver.
  pc::MemWrite16(0, 0x33 * 4, 0);
  pc::MemWrite16(0, 0x33 * 4 + 2, 0);
  int16_t result = 7;
  MouseReset(result);
  EXPECT_EQ(result, 0);
  pc::MouseMotion(100, 50);
  pc::MouseButtons(1);
  // The nonzero starting values show that the call really writes zeros, instead of leaving its
  // arguments alone.
  int16_t x = 1, y = 1, buttons = 1;
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(buttons, 0);
  int16_t ax = 3, bx = 4, cx = 5, dx = 6;
  MouseCall(ax, bx, cx, dx);
  EXPECT_EQ(ax | bx | cx | dx, 0);
  EXPECT_EQ(MouseStateSize(), 0);
  std::string state(1024, '\0');
  EXPECT_EQ(MouseSaveState(state), -1);
  EXPECT_EQ(MouseRestoreState(state), -1);
  MouseShow();
  EXPECT_FALSE(pc::Pointer().visible);
}

TEST_F(MouseTest, WithADriverPositionButtonsAndPointer) {
  int16_t result = 0;
  MouseReset(result);
  ASSERT_EQ(result, -1);
  pc::MouseMotion(100, 50);
  pc::MouseButtons(3);
  int16_t x = 0, y = 0, buttons = 0;
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(buttons, 3);

  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  EXPECT_EQ(cx, 100);
  EXPECT_EQ(dx, 50);

  EXPECT_FALSE(pc::Pointer().visible) << "hidden after a reset";
  MouseShow();
  EXPECT_TRUE(pc::Pointer().visible);
  MouseHide();
  EXPECT_FALSE(pc::Pointer().visible);

  // The string holds 16 screen mask words followed by 16 cursor mask words, low byte first. For i
  // = 2, bytes 4 and 5 are 02h and A0h, read back as A002h.
  std::string masks(64, '\0');
  for (int i = 0; i < 16; ++i) {
    masks[static_cast<size_t>(2 * i)] = static_cast<char>(i);  // screen mask word i = 0xA0i
    masks[static_cast<size_t>(2 * i + 1)] = static_cast<char>(0xA0);
    masks[static_cast<size_t>(32 + 2 * i)] = static_cast<char>(0x10 + i);  // cursor mask word i = 0x051i
    masks[static_cast<size_t>(32 + 2 * i + 1)] = static_cast<char>(0x05);
  }
  MouseSetCursor(4, 6, masks);
  pc::PointerView view = pc::Pointer();
  EXPECT_EQ(view.hot_x, 4);
  EXPECT_EQ(view.hot_y, 6);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(view.screen_mask[i], 0xA000 + i);
    EXPECT_EQ(view.cursor_mask[i], 0x0510 + i);
  }
  // With 63 bytes the masks are one byte short. The hot spot must stay at 4 too, so a call cannot
  // take the position and then reject the masks.
  MouseSetCursor(1, 1, std::string(63, '\xFF'));
  EXPECT_EQ(pc::Pointer().hot_x, 4) << "a short mask string changes nothing";
  EXPECT_EQ(pc::Pointer().screen_mask[0], 0xA000);
}

TEST_F(MouseTest, StateSavesAndRestoresThroughTheCallersBuffer) {
  int16_t result = 0;
  MouseReset(result);
  ASSERT_EQ(result, -1);
  const int16_t size = MouseStateSize();
  ASSERT_GT(size, 0);
  std::string too_small(static_cast<size_t>(size - 1), '\0');
  EXPECT_EQ(MouseSaveState(too_small), -1);
  EXPECT_EQ(too_small, std::string(static_cast<size_t>(size - 1), '\0')) << "nothing saved";

  pc::MouseMotion(200, 100);
  std::string state(static_cast<size_t>(size), '\0');
  ASSERT_EQ(MouseSaveState(state), 0);
  // Position and visibility both change after the save, so the restore has two things to undo: x
  // returns from 10 to 200, and the pointer shown here is hidden again as it was after the reset.
  pc::MouseMotion(10, 20);
  MouseShow();
  EXPECT_EQ(MouseRestoreState(too_small), -1);
  EXPECT_EQ(pc::Pointer().x, 10) << "a short buffer restores nothing";
  ASSERT_EQ(MouseRestoreState(state), 0);
  EXPECT_EQ(pc::Pointer().x, 200);
  EXPECT_EQ(pc::Pointer().y, 100);
  EXPECT_FALSE(pc::Pointer().visible) << "the hide count comes back with the state";
}

}  // namespace
}  // namespace kova

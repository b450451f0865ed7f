// The mouse driver at INT 33h and what the host draws from it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "tests/test_support.h"

namespace pc {
namespace {

using testing::Call;

// Drives the mouse driver from both ends: INT 33h calls with a function number in AX play the
// program, while MouseMotion, MouseButtons and Pointer() play the host. The machine is shared
// global state, so the fixture resets it and the driver before each test. A change made on one
// side is then usually read back on the other, with Position() turning the registers of function 3
// into a State.
struct State {
  int x, y, buttons;
};
// CX and DX are unsigned, so the casts keep a coordinate left of or above zero negative: FFFFh
// reads as -1, not 65535.
State Position() {
  Registers r = Call(0x33, 3);
  return State{static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), r.bx};
}

// The 640x480 mode is set before the driver reset, which is why tests can expect the pointer to
// start at 320,240. A failed ASSERT here skips the test body.
class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    Call(0x10, 0x0012);
    Registers r = Call(0x33, 0);
    ASSERT_EQ(r.ax, 0xFFFF);
    ASSERT_EQ(r.bx, 2);
  }
};

TEST_F(MouseTest, DriverIsInstalledAndResetHidesThePointerAtTheCentre) {
  // A vector is an offset word followed by a segment word; this reads the segment, at 33h * 4 + 2
  // = CEh.
  EXPECT_NE(MemRead16(0, 0x33 * 4 + 2), 0);
  EXPECT_FALSE(Pointer().visible);
  State s = Position();
  EXPECT_EQ(s.x, 320);
  EXPECT_EQ(s.y, 240);
  // The default pointer is an arrow: something in both masks, the top-left pixel part of the shape.
  PointerView view = Pointer();
  EXPECT_NE(view.cursor_mask[5], 0);
  // Bit 15 is the leftmost pixel of a row; a clear screen mask bit removes the background there.
  EXPECT_EQ(view.screen_mask[0] & 0x8000, 0);
}

TEST_F(MouseTest, HideCountNestsAndShowNeverGoesBelowVisible) {
  Call(0x33, 1);
  EXPECT_TRUE(Pointer().visible);
  Call(0x33, 2);
  Call(0x33, 2);
  Call(0x33, 1);
  EXPECT_FALSE(Pointer().visible);
  Call(0x33, 1);
  EXPECT_TRUE(Pointer().visible);
  // If this extra show were counted, the single hide after it would not be enough to hide the
  // pointer.
  Call(0x33, 1);  // one show too many
  Call(0x33, 2);
  EXPECT_FALSE(Pointer().visible);
  // A change of visibility is a change of the picture.
  uint64_t generation = ScreenGeneration();
  Call(0x33, 1);
  EXPECT_GT(ScreenGeneration(), generation);
}

TEST_F(MouseTest, LimitsClampThePointer) {
  Call(0x33, 7, 0, 200, 100);  // either order
  Call(0x33, 8, 0, 50, 60);
  struct Case {
    int host_x, host_y, x, y;
  };
  // Both corners are clamped on each axis separately; 150,55 lies inside 100..200 by 50..60 and
  // passes unchanged.
  const Case cases[] = {{0, 0, 100, 50}, {639, 479, 200, 60}, {150, 55, 150, 55}};
  for (const Case& c : cases) {
    MouseMotion(c.host_x, c.host_y);
    State s = Position();
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
  }
  Call(0x33, 4, 0, 10, 1000);
  State s = Position();
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(s.y, 60);
  // New limits pull a pointer outside them in at once.
  Call(0x33, 7, 0, 0, 50);
  EXPECT_EQ(Position().x, 50);
}

TEST_F(MouseTest, PointerShapeComesFromScreenAndCursorMasks) {
  std::vector<uint8_t> masks;
  for (int word = 0; word < 32; ++word) {
    // Screen words run FF00h..FF0Fh and cursor words 1000h..1F00h, all distinct, so swapped bytes,
    // rows or masks would show up. Each word is stored low byte first.
    uint16_t value = static_cast<uint16_t>(word < 16 ? 0xFF00 | word : 0x0100 * word);
    masks.push_back(static_cast<uint8_t>(value));
    masks.push_back(static_cast<uint8_t>(value >> 8));
  }
  MemWriteBytes(0x5000, 0x10, masks.data(), masks.size());
  // Call() has no ES argument, so the registers for the mask pointer ES:DX are filled by hand.
  Registers r;
  r.ax = 9;
  r.bx = 5;
  r.cx = 1;
  r.es = 0x5000;
  r.dx = 0x10;
  CallInterrupt(0x33, r);
  MouseMotion(30, 40);
  PointerView view = Pointer();
  EXPECT_EQ(view.hot_x, 5);
  EXPECT_EQ(view.hot_y, 1);
  EXPECT_EQ(view.x, 30);
  EXPECT_EQ(view.y, 40);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(view.screen_mask[row], 0xFF00 | row);
    EXPECT_EQ(view.cursor_mask[row], 0x0100 * (row + 16));
  }
}

TEST_F(MouseTest, PressAndReleaseDataCountSinceTheLastQuery) {
  MouseMotion(10, 20);
  MouseButtons(1);
  MouseMotion(11, 21);
  MouseButtons(0);
  MouseMotion(12, 22);
  MouseButtons(1);
  // MouseButtons takes the whole button state, not an event: going from 1 to 3 adds a right press
  // only, so the left count stays at 2.
  MouseButtons(3);
  EXPECT_EQ(Position().buttons, 3);

  Registers r = Call(0x33, 5, 0);  // left presses
  EXPECT_EQ(r.ax, 3);              // buttons down now
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 12);  // where the last press was
  EXPECT_EQ(r.dx, 22);
  EXPECT_EQ(Call(0x33, 5, 0).bx, 0);  // counted again from 0
  r = Call(0x33, 6, 0);               // left releases
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 11);
  EXPECT_EQ(r.dx, 21);
  // The left button queries above must not have cleared the right button's counter.
  EXPECT_EQ(Call(0x33, 5, 1).bx, 1);  // right presses
  EXPECT_EQ(Call(0x33, 6, 1).bx, 0);
}

TEST_F(MouseTest, StateSaveAndRestoreRoundTrip) {
  uint16_t size = Call(0x33, 0x15).bx;
  ASSERT_GT(size, 0);
  ASSERT_LT(size, 1024);
  Call(0x33, 7, 0, 10, 300);
  Call(0x33, 8, 0, 20, 200);
  Call(0x33, 4, 0, 123, 145);
  Call(0x33, 1);
  Call(0x33, 0x1A, 30, 40, 60);
  // Leaves one right button release in the state about to be saved, for the counter check at the
  // end.
  MouseButtons(2);
  MouseButtons(0);
  PointerView saved_view = Pointer();
  Registers r;
  r.ax = 0x16;
  r.es = 0x5000;
  r.dx = 0x40;
  CallInterrupt(0x33, r);

  // Change everything, then restore.
  Call(0x33, 0);
  Call(0x33, 2);
  Call(0x33, 0x1A, 1, 1, 1);
  MouseMotion(600, 400);
  // The earlier call returned its results in r, so it starts afresh here.
  r = Registers{};
  r.ax = 0x17;
  r.es = 0x5000;
  r.dx = 0x40;
  CallInterrupt(0x33, r);

  PointerView view = Pointer();
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.x, saved_view.x);
  EXPECT_EQ(view.y, saved_view.y);
  EXPECT_EQ(std::vector<uint16_t>(view.screen_mask, view.screen_mask + 16),
            std::vector<uint16_t>(saved_view.screen_mask, saved_view.screen_mask + 16));
  r = Call(0x33, 0x1B);
  EXPECT_EQ(r.bx, 30);
  EXPECT_EQ(r.cx, 40);
  EXPECT_EQ(r.dx, 60);
  EXPECT_EQ(Call(0x33, 6, 1).bx, 1);  // the counters came back too
  // The saved limits start at 10 and 20, so a move to 0,0 must stop there.
  MouseMotion(0, 0);                  // and the limits
  EXPECT_EQ(Position().x, 10);
  EXPECT_EQ(Position().y, 20);
}

TEST_F(MouseTest, DisabledDriverHidesThePointerAndIgnoresTheHand) {
  Call(0x33, 1);
  Registers r = Call(0x33, 0x1F);
  EXPECT_EQ(r.ax, 0x1F);
  EXPECT_FALSE(Pointer().visible);
  MouseMotion(5, 5);
  MouseButtons(1);
  EXPECT_EQ(Position().x, 320);
  EXPECT_EQ(Position().buttons, 0);
  Call(0x33, 0x20);
  // Enabling alone brings the pointer back; no second show call is made.
  EXPECT_TRUE(Pointer().visible);
  MouseMotion(5, 5);
  EXPECT_EQ(Position().x, 5);
}

TEST_F(MouseTest, WithoutItsVectorThereIsNoDriver) {
  MemWrite16(0, 0x33 * 4, 0);
  MemWrite16(0, 0x33 * 4 + 2, 0);
  // With no driver to answer, the registers come back as passed in; the marker in BX shows that
  // nothing touched them.
  Registers r = Call(0x33, 0, 0x1234);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx, 0x1234);
  ResetMachine();
  EXPECT_EQ(Call(0x33, 0).ax, 0xFFFF);
}

TEST_F(MouseTest, PositionQueryPollsTheHost) {
  testing::FakeHost host;
  host.on_poll = [](int) { MouseMotion(77, 88); };
  // Declared after host, so it is destroyed first and the machine never keeps a pointer to a dead
  // host.
  testing::ScopedHost installed(&host);
  State s = Position();
  EXPECT_EQ(s.x, 77);
  EXPECT_EQ(s.y, 88);
}

}  // namespace
}  // namespace pc

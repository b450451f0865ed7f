#include "pointer_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host {
namespace {

constexpr uint32_t kGrey = 0x808080;

// A pointer whose top-left 2 x 2 corner shows the four mask combinations:
//   (0,0) screen 1 cursor 0: transparent    (1,0) screen 0 cursor 0: black
//   (0,1) screen 1 cursor 1: inverted       (1,1) screen 0 cursor 1: white
pc::PointerView Corner(int x, int y, int hot_x, int hot_y) {
  pc::PointerView p;
  p.visible = true;
  p.x = x;
  p.y = y;
  p.hot_x = hot_x;
  p.hot_y = hot_y;
  for (uint16_t& row : p.screen_mask)
    row = 0xFFFF;
  p.cursor_mask[1] = 0xC000;
  p.screen_mask[0] = 0xBFFF;  // row 0: column 1 black, column 0 transparent
  p.screen_mask[1] = 0xBFFF;  // row 1: column 0 inverted, column 1 white
  return p;
}

TEST(PointerOverlay, AndThenXorAtThePositionMinusTheHotSpot) {
  std::vector<uint32_t> frame(8 * 4, kGrey);
  DrawPointer(Corner(3, 2, 1, 1), 8, 4, frame);
  EXPECT_EQ(frame[1 * 8 + 2], kGrey);              // transparent
  EXPECT_EQ(frame[1 * 8 + 3], 0x000000u);          // black
  EXPECT_EQ(frame[2 * 8 + 2], kGrey ^ 0xFFFFFFu);  // inverted
  EXPECT_EQ(frame[2 * 8 + 3], 0xFFFFFFu);          // white
  EXPECT_EQ(std::count(frame.begin(), frame.end(), kGrey), 8 * 4 - 3);
}

TEST(PointerOverlay, ClippedAtTheEdgesAndAbsentWhenHidden) {
  std::vector<uint32_t> frame(4 * 4, kGrey);
  DrawPointer(Corner(0, 0, 1, 1), 4, 4, frame);  // the corner's top row and left column are off screen
  EXPECT_EQ(frame[0], 0xFFFFFFu);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), kGrey), 15);

  std::vector<uint32_t> untouched(4 * 4, kGrey);
  pc::PointerView hidden = Corner(1, 1, 0, 0);
  hidden.visible = false;
  DrawPointer(hidden, 4, 4, untouched);
  DrawPointer(Corner(100, -100, 0, 0), 4, 4, untouched);
  EXPECT_EQ(std::count(untouched.begin(), untouched.end(), kGrey), 16);
}

}  // namespace
}  // namespace host

#include "pointer_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host {
namespace {

// A palette in which no colour is black or white, and a screen whose pixel values are x mod 16, so that
// a pointer drawn in colours instead of pixel values shows.
std::array<uint32_t, 16> Palette() {
  std::array<uint32_t, 16> colours{};
  for (uint32_t v = 0; v < 16; ++v)
    colours[v] = 0x102030u + v * 0x010101u;
  return colours;
}
uint8_t ValueAt(int x, int /*y*/) {
  return static_cast<uint8_t>(x % 16);
}
std::vector<uint32_t> Frame(int width, int height) {
  std::vector<uint32_t> frame;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      frame.push_back(Palette()[ValueAt(x, y)]);
  }
  return frame;
}

// A pointer whose top-left 2 x 2 corner shows the four mask combinations:
//   (0,0) screen 1 cursor 0: transparent    (1,0) screen 0 cursor 0: value 0
//   (0,1) screen 1 cursor 1: value inverted (1,1) screen 0 cursor 1: value 15
pc::PointerView Corner(int x, int y, int hot_x, int hot_y) {
  pc::PointerView p;
  p.visible = true;
  p.x = x;
  p.y = y;
  p.hot_x = hot_x;
  p.hot_y = hot_y;
  for (uint16_t& row : p.screen_mask)
    row = 0xFFFF;
  p.screen_mask[0] = 0xBFFF;
  p.screen_mask[1] = 0xBFFF;
  p.cursor_mask[1] = 0xC000;
  return p;
}

TEST(PointerOverlay, AndThenXorOnPixelValuesAtThePositionMinusTheHotSpot) {
  std::vector<uint32_t> frame = Frame(8, 4);
  DrawPointer(Corner(3, 2, 1, 1), 8, 4, ValueAt, Palette(), frame);
  std::vector<uint32_t> expected = Frame(8, 4);
  expected[1 * 8 + 3] = Palette()[0];       // screen mask clear: value 0
  expected[2 * 8 + 2] = Palette()[2 ^ 15];  // both set: value 2 inverted
  expected[2 * 8 + 3] = Palette()[15];      // cursor mask only: value 15
  EXPECT_EQ(frame, expected);
}

TEST(PointerOverlay, ClippedAtTheEdgesAndAbsentWhenHidden) {
  std::vector<uint32_t> frame = Frame(4, 4);
  DrawPointer(Corner(0, 0, 1, 1), 4, 4, ValueAt, Palette(), frame);  // top row and left column are off
  std::vector<uint32_t> expected = Frame(4, 4);
  expected[0] = Palette()[15];
  EXPECT_EQ(frame, expected);

  std::vector<uint32_t> untouched = Frame(4, 4);
  pc::PointerView hidden = Corner(1, 1, 0, 0);
  hidden.visible = false;
  DrawPointer(hidden, 4, 4, ValueAt, Palette(), untouched);
  DrawPointer(Corner(100, -100, 0, 0), 4, 4, ValueAt, Palette(), untouched);
  EXPECT_EQ(untouched, Frame(4, 4));
}

}  // namespace
}  // namespace host

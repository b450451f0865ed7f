/*
 * Checks that block copies between video addresses keep all four planes intact and touch nothing
 * outside their rectangle. One test saves a rectangle to video memory below the visible lines,
 * blanks the screen and restores it. The other moves a rectangle by several distances and compares
 * the whole screen with a model computed on an ordinary pixel array. Screens are compared as
 * arrays of one colour per pixel, 640 to a line, while the routines count columns and widths in
 * bytes of 8 pixels.
 */
#include "gui/hw/vga_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

using testing::ExpectDefaultAdapterState;
using testing::Mode12Test;

class VgaBlockTest : public Mode12Test {};

TEST_F(VgaBlockTest, SaveAndRestoreThroughTheOffScreenArea) {
  testing::PaintPattern();
  const std::vector<uint8_t> original = testing::Screen();
  const int column = 3, row = 100, width = 7, height = 9;
  // Direction 0 copies from the screen to the segment, 1 copies back. The visible lines end at
  // offset 480 * 80 = 38400, so the 63 packed bytes at 40960 are out of sight.
  VgaSaveRestoreRect(column, row, width, height, 0xAA00, 0);
  ExpectDefaultAdapterState("save");
  // The rectangle lies packed at AA00:0000, that is offset 40960 of the planes.
  for (int plane = 0; plane < 4; ++plane) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        ASSERT_EQ(testing::PlaneByte(plane, 40960 + r * width + c),
                  testing::PlaneByte(plane, (row + r) * 80 + column + c))
            << "plane " << plane << " row " << r << " byte " << c;
      }
    }
  }
  EXPECT_EQ(testing::Screen(), original) << "saving changes nothing visible";

  // Overwrite the screen, then bring the rectangle back.
  pc::PortOut16(pc::kSequencerIndex, 0x0F02);
  // The map mask is 0Fh here, so one zero byte clears 8 pixels in all four planes. The loop stops
  // at 38400 and leaves the saved copy alone.
  for (int offset = 0; offset < 480 * 80; ++offset)
    pc::MemWrite8(0xA000, static_cast<uint16_t>(offset), 0);
  VgaSaveRestoreRect(column, row, width, height, 0xAA00, 1);
  ExpectDefaultAdapterState("restore");
  const std::vector<uint8_t> restored = testing::Screen();
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= column * 8 && x < (column + width) * 8 && y >= row && y < row + height;
      const size_t at = static_cast<size_t>(y * 640 + x);
      ASSERT_EQ(restored[at], inside ? original[at] : 0) << x << "," << y;
    }
  }
}

// The move modelled on whole bytes: each moved byte carries its 8 pixels; everything else stays.
std::vector<uint8_t> ExpectedMove(const std::vector<uint8_t>& before, int column, int row, int width,
                                  int height, int dx, int dy) {
  // Pixels are read from the untouched input and written to the copy, so overlap cannot disturb
  // the model.
  std::vector<uint8_t> after = before;
  const int bytes = width - std::abs(dx), rows = height - std::abs(dy);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < bytes; ++c) {
      // The source skips the bytes that would leave the rectangle on the left or top. With column
      // 10, width 6 and dx -3, bytes 13 to 15 go to 10 to 12.
      const int sx = column + c + (dx < 0 ? -dx : 0), sy = row + r + (dy < 0 ? -dy : 0);
      const int tx = column + c + (dx > 0 ? dx : 0), ty = row + r + (dy > 0 ? dy : 0);
      for (int p = 0; p < 8; ++p) {
        after[static_cast<size_t>(ty * 640 + tx * 8 + p)] =
            before[static_cast<size_t>(sy * 640 + sx * 8 + p)];
      }
    }
  }
  return after;
}

TEST_F(VgaBlockTest, MoveRectHandlesOverlapInEveryDirection) {
  struct Case {
    int dx, dy;
  };
  // The signs cover both copy directions on each axis. The last two shifts equal the full width
  // and height, so nothing is left to move and the screen must stay as it was.
  const std::vector<Case> cases = {{2, 3},  {-2, 3}, {2, -3}, {-3, -2}, {1, 0},
                                   {0, -1}, {0, 0},  {6, 0},  {0, 12}};
  const int column = 10, row = 50, width = 6, height = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dx " << c.dx << " dy " << c.dy);
    pc::ResetMachine();
    testing::SetMode12();
    testing::PaintPattern();
    const std::vector<uint8_t> before = testing::Screen();
    VgaMoveRect(column, row, width, height, static_cast<int16_t>(c.dx), static_cast<int16_t>(c.dy));
    ASSERT_EQ(testing::Screen(), ExpectedMove(before, column, row, width, height, c.dx, c.dy));
    ExpectDefaultAdapterState("VgaMoveRect");
  }
}

}  // namespace
}  // namespace kova

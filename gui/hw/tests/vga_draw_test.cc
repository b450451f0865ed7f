/*
 * Checks the line, box and pixel routines pixel by pixel on a 640 x 480 screen of 16 colours. The
 * expected result comes either from a written list of points or from the screen captured before
 * the call, combined with the drawing colour in plain integer arithmetic. Neighbouring pixels and
 * lines are compared too, because the routines write whole video bytes and depend on the bit mask
 * to spare the rest. Tests that loop over cases reset the machine for each one, so that no pixels
 * or registers carry over.
 */
#include "gui/hw/vga_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

using testing::ExpectDefaultAdapterState;
using testing::Mode12Test;
using testing::PixelAt;
using Points = std::set<std::pair<int, int>>;

// The pixels of colour c in the top-left 64 x 32 corner of a screen that was black.
Points PixelsOfColour(int c) {
  Points found;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (PixelAt(x, y) == c) found.insert({x, y});
    }
  }
  return found;
}

// An empty pixel set does not mean that nothing is drawn: it stands for the horizontal case, whose
// 16 points the test fills in itself.
struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  Points pixels;
};

class VgaLineTest : public Mode12Test {};

TEST_F(VgaLineTest, DrawsExactlyTheBresenhamPixels) {
  // For 0,0 to 2,1 the error starts at 2 * 1 - 2 = 0, so the first step moves on both axes to 1,1;
  // the error becomes -2 and the next step moves only x, to 2,1. Starting from the other end also
  // steps both axes first and passes through 1,0, so the two directions give different pixels.
  const std::vector<LineCase> cases = {
      {"single point", 0, 0, 0, 0, {{0, 0}}},
      {"shallow", 0, 0, 7, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {"error 0 steps the minor axis", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {"the same line backwards", 2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
      {"steep", 0, 0, 3, 7, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}},
      {"diagonal up-left", 12, 14, 9, 11, {{12, 14}, {11, 13}, {10, 12}, {9, 11}}},
      {"horizontal across bytes, right to left", 20, 5, 5, 5, {}},
      {"vertical upwards", 9, 9, 9, 4, {{9, 4}, {9, 5}, {9, 6}, {9, 7}, {9, 8}, {9, 9}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ResetMachine();
    testing::SetMode12();
    VgaLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
            static_cast<int16_t>(c.y2), 12);
    Points expected = c.pixels;
    if (expected.empty()) {
      for (int x = 5; x <= 20; ++x)
        expected.insert({x, 5});
    }
    EXPECT_EQ(PixelsOfColour(12), expected);
    // Counting the black pixels also catches stray pixels of a third colour, which the set of
    // colour 12 would not show.
    EXPECT_EQ(PixelsOfColour(0).size(), 64u * 32u - expected.size()) << "nothing else changed";
    ExpectDefaultAdapterState("VgaLine");
  }
}

TEST_F(VgaLineTest, CombinesWithTheOldPixelsByFunction) {
  struct OpCase {
    int op;
    std::function<int(int, int)> combine;
  };
  // The index is the function number of the data rotate register. Multiplying it by 2048 puts it
  // in bits 3 and 4 of the high byte of the colour word, for example 3 becomes 18h.
  const std::vector<OpCase> ops = {
      {0, [](int, int c) { return c; }},
      {1, [](int old, int c) { return old & c; }},
      {2, [](int old, int c) { return old | c; }},
      {3, [](int old, int c) { return old ^ c; }},
  };
  const int colour = 0b1010;
  for (const OpCase& op : ops) {
    SCOPED_TRACE(op.op);
    pc::ResetMachine();
    testing::SetMode12();
    testing::PaintPattern(40);
    const std::vector<uint8_t> before = testing::Screen();
    VgaLine(3, 17, 630, 17, static_cast<int16_t>(colour + 2048 * op.op));
    for (int y = 16; y <= 18; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int old = before[static_cast<size_t>(y * 640 + x)];
        const int expected = (y == 17 && x >= 3 && x <= 630) ? op.combine(old, colour) : old;
        ASSERT_EQ(PixelAt(x, y), expected) << "x " << x << " y " << y;
      }
    }
    ExpectDefaultAdapterState("VgaLine with a function");
  }
}

TEST_F(VgaLineTest, HorizontalSpansEndExactlyWhereverTheyFallInTheirBytes) {
  // Inside one byte, on byte boundaries, one whole byte, whole bytes with partial ends, the whole line.
  const std::vector<std::pair<int, int>> spans = {{3, 5},   {8, 15},    {0, 7},   {7, 8},    {6, 17},
                                                  {8, 16},  {7, 15},    {9, 40},  {16, 23},  {0, 639},
                                                  {1, 638}, {632, 639}, {-9, 10}, {630, 700}};
  // For 6 to 17, byte 1 is written whole and pixels 6, 7, 16 and 17 go through the bit mask; 3 to
  // 5 has no whole byte. The spans -9 to 10 and 630 to 700 are cut to 0 to 10 and 630 to 639.
  for (const auto& [xa, xb] : spans) {
    SCOPED_TRACE(std::to_string(xa) + ".." + std::to_string(xb));
    pc::ResetMachine();
    testing::SetMode12();
    testing::PaintPattern(40);
    const std::vector<uint8_t> before = testing::Screen();
    // The larger x is passed first, so the routine has to swap the ends. XOR exposes a pixel
    // written twice, as it would return to its old colour.
    VgaLine(static_cast<int16_t>(xb), 17, static_cast<int16_t>(xa), 17, 0b0110 + 2048 * 3);
    for (int y = 16; y <= 18; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int old = before[static_cast<size_t>(y * 640 + x)];
        const int expected = (y == 17 && x >= xa && x <= xb) ? old ^ 0b0110 : old;
        ASSERT_EQ(PixelAt(x, y), expected) << "x " << x << " y " << y;
      }
    }
    ExpectDefaultAdapterState("horizontal VgaLine");
  }
}

TEST_F(VgaLineTest, ClipsPixelsOutsideTheScanLineAndThePlane) {
  VgaLine(-6, 3, 4, 3, 9);         // would spill onto the end of line 2
  VgaLine(635, 6, 645, 6, 9);      // would spill onto the start of line 7
  VgaLine(100, 830, 100, 900, 9);  // beyond the 64 KB plane: would wrap onto the top lines
  for (int x = 0; x < 640; ++x) {
    EXPECT_EQ(PixelAt(x, 2), 0) << x;
    EXPECT_EQ(PixelAt(x, 3), x <= 4 ? 9 : 0) << x;
    EXPECT_EQ(PixelAt(x, 6), x >= 635 ? 9 : 0) << x;
    EXPECT_EQ(PixelAt(x, 7), 0) << x;
  }
  for (int y = 0; y < 80; ++y)
    EXPECT_EQ(PixelAt(100, y), 0) << y;
}

// Each corner belongs to one horizontal and one vertical line of the frame, so it is XORed twice:
// old ^ 15 ^ 15 is old again. The other edge pixels are hit once.
TEST_F(VgaLineTest, XorFrameLeavesTheCornersUnchanged) {
  testing::PaintPattern(60);
  const std::vector<uint8_t> before = testing::Screen();
  const int x1 = 13, y1 = 7, x2 = 45, y2 = 30, colour = 0x0F;
  VgaFrameBox(x1, y1, x2, y2, colour + 2048 * 3);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int old = before[static_cast<size_t>(y * 640 + x)];
      const bool on_edge =
          ((y == y1 || y == y2) && x >= x1 && x <= x2) || ((x == x1 || x == x2) && y >= y1 && y <= y2);
      const bool corner = (x == x1 || x == x2) && (y == y1 || y == y2);
      const int expected = on_edge && !corner ? old ^ colour : old;
      ASSERT_EQ(PixelAt(x, y), expected) << "x " << x << " y " << y;
    }
  }
  ExpectDefaultAdapterState("VgaFrameBox");
}

TEST_F(VgaLineTest, FillBoxCoversTheRectangleWhicheverCornersAreGiven) {
  // The first corner is the bottom right one. VgaFillBox orders the two y values, and VgaLine
  // swaps the x values on each row.
  VgaFillBox(30, 20, 10, 5, 6);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(PixelAt(x, y), (x >= 10 && x <= 30 && y >= 5 && y <= 20) ? 6 : 0) << x << "," << y;
    }
  }
  ExpectDefaultAdapterState("VgaFillBox");
}

TEST_F(VgaLineTest, PutPixelSetsOnePixelAndHonoursTheWriteOp) {
  testing::PaintPattern(10);
  const std::vector<uint8_t> before = testing::Screen();
  VgaPutPixel(21, 4, 5);
  int16_t op = 3;
  VgaSetWriteOp(op);
  // Function 3 shifted left by 3 bits gives 18h, which is XOR.
  EXPECT_EQ(testing::GraphicsRegister(3), 0x18);
  VgaPutPixel(22, 4, 5);
  EXPECT_EQ(testing::GraphicsRegister(3), 0x18) << "the write op stays for the next pixels";
  // VgaPutPixel leaves the function select alone, so XOR stays in force until it is set back to
  // replace here.
  op = 0;
  VgaSetWriteOp(op);
  for (int y = 3; y <= 5; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int old = before[static_cast<size_t>(y * 640 + x)];
      int expected = old;
      if (y == 4 && x == 21) expected = 5;
      if (y == 4 && x == 22) expected = old ^ 5;
      EXPECT_EQ(PixelAt(x, y), expected) << x << "," << y;
    }
  }
  ExpectDefaultAdapterState("VgaPutPixel");
}

}  // namespace
}  // namespace kova

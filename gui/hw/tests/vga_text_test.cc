#include "gui/hw/vga_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

using testing::ExpectDefaultAdapterState;
using testing::Mode12Test;
using testing::PixelAt;

// The current graphics font, read the way the routines read it: vector 43h and 0040:0085.
int CharHeight() {
  return pc::MemRead16(0x40, 0x85);
}
bool GlyphBit(unsigned char c, int row, int column) {
  const uint16_t offset = pc::MemRead16(0, 0x10C), segment = pc::MemRead16(0, 0x10E);
  const uint8_t bits = pc::MemRead8(segment, static_cast<uint16_t>(offset + c * CharHeight() + row));
  return (bits & (0x80 >> column)) != 0;
}

// Screen expected after drawing `text` as cells starting at (x, y): glyph pixels `fore`, the other cell
// pixels `back`; -1 leaves that part as it was.
std::vector<uint8_t> ExpectedText(std::vector<uint8_t> screen, const std::string& text, int x, int y,
                                  int fore, int back) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (int r = 0; r < CharHeight(); ++r) {
      for (int col = 0; col < 8; ++col) {
        const size_t at = static_cast<size_t>((y + r) * 640 + x + static_cast<int>(i) * 8 + col);
        const int colour = GlyphBit(static_cast<unsigned char>(text[i]), r, col) ? fore : back;
        if (colour >= 0) screen[at] = static_cast<uint8_t>(colour);
      }
    }
  }
  return screen;
}

class VgaTextTest : public Mode12Test {};

TEST_F(VgaTextTest, FontIsTheModesRomFont) {
  ASSERT_EQ(CharHeight(), 16);
  int set_bits = 0;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 8; ++c)
      set_bits += GlyphBit('A', r, c);
  }
  EXPECT_GT(set_bits, 10) << "an 'A' has pixels";
}

TEST_F(VgaTextTest, DrawTextAtAnyXWithOptionalParts) {
  struct Case {
    int x, y, fore, back;
  };
  const std::vector<Case> cases = {
      {16, 4, 14, 1},  {13, 7, 14, 1}, {13, 7, 14, -1},     {3, 20, -1, 2},
      {29, 2, -1, -1}, {7, 0, 0, 15},  {631 - 8, 30, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " fore " << c.fore << " back " << c.back);
    pc::ResetMachine();
    testing::SetMode12();
    testing::PaintPattern(60);
    const std::string text = "Ag#";
    const std::vector<uint8_t> expected =
        ExpectedText(testing::Screen(), c.x > 600 ? "A" : text, c.x, c.y, c.fore, c.back);
    const int16_t x = static_cast<int16_t>(c.x), y = static_cast<int16_t>(c.y);
    const int16_t fore = static_cast<int16_t>(c.fore), back = static_cast<int16_t>(c.back);
    VgaDrawText(c.x > 600 ? std::string("A") : text, x, y, fore, back);
    ASSERT_EQ(testing::Screen(), expected);
    ExpectDefaultAdapterState("VgaDrawText");
  }
}

TEST_F(VgaTextTest, DrawTextOfAnEmptyStringDrawsNothing) {
  testing::PaintPattern(20);
  const std::vector<uint8_t> before = testing::Screen();
  const int16_t x = 5, y = 5, fore = 15, back = 0;
  VgaDrawText("", x, y, fore, back);
  EXPECT_EQ(testing::Screen(), before);
}

TEST_F(VgaTextTest, DrawTextStepsRowsByTheBiosColumnCount) {
  // With 40 columns in the BIOS data area the text starts at offset y * 40 + x / 8 (scan line 5, byte 1)
  // and glyph row r lands 40 bytes after row r - 1: alternately on the left and the right half of a line.
  pc::MemWrite16(0x40, 0x4A, 40);
  const int16_t x = 8, y = 10, fore = 15, back = 4;
  VgaDrawText("M", x, y, fore, back);
  for (int r = 0; r < CharHeight(); ++r) {
    const int line = y / 2 + r / 2, left = 8 + (r % 2) * 320;
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(PixelAt(left + c, line), GlyphBit('M', r, c) ? 15 : 4) << "glyph row " << r << " pixel " << c;
    }
  }
}

TEST_F(VgaTextTest, TextCellWrapsToTheNextCharacterLine) {
  testing::PaintPattern(80);
  const std::vector<uint8_t> before = testing::Screen();
  const int row = 20, h = CharHeight();
  VgaTextCell(static_cast<int16_t>(row), 79, "ABC", 0x0104);  // background 1, foreground 4
  std::vector<uint8_t> expected = ExpectedText(before, "AB", 78 * 8, row, 4, 1);
  expected = ExpectedText(expected, "C", 0, row + h, 4, 1);
  EXPECT_EQ(testing::Screen(), expected);
  ExpectDefaultAdapterState("VgaTextCell");
}

TEST_F(VgaTextTest, TransparentTextCellWritesOnlyTheGlyph) {
  testing::PaintPattern(40);
  const std::vector<uint8_t> before = testing::Screen();
  VgaTextCellTransparent(3, 10, "Wq", 0x010E);
  EXPECT_EQ(testing::Screen(), ExpectedText(before, "Wq", 9 * 8, 3, 14, -1));
  ExpectDefaultAdapterState("VgaTextCellTransparent");
}

}  // namespace
}  // namespace kova

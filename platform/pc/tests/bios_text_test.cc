// The character, cursor, scroll and pixel services of the video BIOS.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "tests/test_support.h"

namespace pc {
namespace {

using testing::Call;
using testing::High;
using testing::Low;

void Teletype(const std::string& text, uint8_t colour = 0) {
  for (char c : text)
    Call(0x10, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)), colour);
}
std::string TextRow(int row, int columns) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    text += static_cast<char>(MemRead8(0xB800, static_cast<uint16_t>((row * 80 + column) * 2)));
  }
  return text;
}
struct Position {
  int row, column;
};
Position CursorOfPage0() {
  Registers r = Call(0x10, 0x0300);
  return Position{High(r.dx), Low(r.dx)};
}

class BiosTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    Call(0x10, 0x0003);
  }
};

TEST_F(BiosTextTest, TeletypeWritesAtTheCursorAndScrollsAtTheBottom) {
  Teletype("AB\r\nC\bD");
  EXPECT_EQ(TextRow(0, 3), "AB ");
  EXPECT_EQ(TextRow(1, 2), "D ");
  EXPECT_EQ(CursorOfPage0().row, 1);
  EXPECT_EQ(CursorOfPage0().column, 1);
  EXPECT_EQ(MemRead8(0xB800, 1), 0x07);  // the attribute stays

  // From the last column of the last row the text wraps, and the screen moves up by one line.
  Call(0x10, 0x0200, 0, 0, 0x184F);
  Teletype("YZ");
  EXPECT_EQ(MemRead8(0xB800, (23 * 80 + 79) * 2), 'Y');
  EXPECT_EQ(TextRow(24, 2), "Z ");
  EXPECT_EQ(TextRow(0, 2), "D ");  // row 1 moved to row 0
  EXPECT_EQ(CursorOfPage0().row, 24);
  EXPECT_EQ(CursorOfPage0().column, 1);
}

TEST_F(BiosTextTest, RepeatedCharactersStringsAndScrollWindows) {
  Call(0x10, 0x0200, 0, 0, 0x0205);  // row 2, column 5
  Call(0x10, 0x0958, 0x001E, 3);     // 'X' three times, yellow on blue
  EXPECT_EQ(TextRow(2, 9), "     XXX ");
  EXPECT_EQ(MemRead8(0xB800, (2 * 80 + 7) * 2 + 1), 0x1E);
  EXPECT_EQ(CursorOfPage0().column, 5);  // the cursor did not move
  Registers r = Call(0x10, 0x0800);
  EXPECT_EQ(r.ax, 0x1E58);

  // A string with its own attributes, the cursor left where it was.
  const uint8_t cells[] = {'h', 0x4F, 'i', 0x2F};
  MemWriteBytes(0x5000, 0, cells, sizeof cells);
  r = Registers{};
  r.ax = 0x1302;
  r.cx = 2;
  r.dx = 0x0A00;
  r.es = 0x5000;
  r.bp = 0;
  CallInterrupt(0x10, r);
  EXPECT_EQ(MemRead16(0xB800, 10 * 160), 0x4F68);
  EXPECT_EQ(MemRead16(0xB800, 10 * 160 + 2), 0x2F69);
  EXPECT_EQ(CursorOfPage0().row, 2);

  // Scroll rows 2..10, columns 5..6 up by 8: row 10 comes to row 2, the rest is blank in attribute 70h.
  MemWrite16(0xB800, (10 * 80 + 5) * 2, 0x1F51);
  Call(0x10, 0x0608, 0x7000, 0x0205, 0x0A06);
  EXPECT_EQ(MemRead16(0xB800, (2 * 80 + 5) * 2), 0x1F51);
  EXPECT_EQ(MemRead16(0xB800, (3 * 80 + 6) * 2), 0x7020);
  EXPECT_EQ(MemRead16(0xB800, (2 * 80 + 7) * 2), 0x1E58);  // outside the window
  EXPECT_EQ(MemRead16(0xB800, 10 * 160), 0x4F68);          // outside the window
  EXPECT_EQ(MemRead16(0xB800, (10 * 80 + 5) * 2), 0x7020);
}

TEST_F(BiosTextTest, GraphicsCharactersAreTheCurrentFontInColour) {
  Call(0x10, 0x0012);
  PortOut16(kGraphicsIndex, 0x0F08);  // a bit mask the program set: the BIOS must leave it
  Call(0x10, 0x0200, 0, 0, 0x0101);   // row 1, column 1: pixels (8..15, 16..31)
  Teletype("A", 0x0E);
  EXPECT_EQ(CursorOfPage0().column, 2);
  PortOut8(kGraphicsIndex, 8);
  EXPECT_EQ(PortIn8(kGraphicsData), 0x0F);

  Registers r;
  r.ax = 0x1130;
  r.bx = 0x0600;
  CallInterrupt(0x10, r);
  for (int row = 0; row < 16; ++row) {
    uint8_t glyph = MemRead8(r.es, static_cast<uint16_t>(r.bp + 'A' * 16 + row));
    for (int pixel = 0; pixel < 8; ++pixel) {
      uint8_t expected = ((glyph >> (7 - pixel)) & 1) != 0 ? 14 : 0;
      ASSERT_EQ(PixelAttribute(8 + pixel, 16 + row), expected) << pixel << "," << row;
    }
  }
  // With bit 7 of the colour the glyph is XORed: drawing it again in 8Eh clears it.
  Call(0x10, 0x0200, 0, 0, 0x0101);
  Call(0x10, 0x0941, 0x008E, 1);
  for (int y = 16; y < 32; ++y) {
    for (int x = 8; x < 16; ++x)
      ASSERT_EQ(PixelAttribute(x, y), 0);
  }
}

TEST_F(BiosTextTest, GraphicsScrollMovesWholeCharacterLines) {
  Call(0x10, 0x0012);
  Call(0x10, 0x0C05, 0, 3, 16);   // a pixel in character line 1
  Call(0x10, 0x0C07, 0, 4, 479);  // one in the last line
  Call(0x10, 0x0200, 0, 0, 0x1D00);
  Teletype("\n");  // from the last of the 30 lines: everything moves up by 16 pixel rows
  EXPECT_EQ(PixelAttribute(3, 0), 5);
  EXPECT_EQ(PixelAttribute(3, 16), 0);
  EXPECT_EQ(PixelAttribute(4, 463), 7);
  EXPECT_EQ(PixelAttribute(4, 479), 0);
  EXPECT_EQ(CursorOfPage0().row, 29);
}

TEST_F(BiosTextTest, PixelsAreWrittenAndReadBack) {
  Call(0x10, 0x0010);
  Call(0x10, 0x0C05, 0, 100, 349);
  EXPECT_EQ(PixelAttribute(100, 349), 5);
  EXPECT_EQ(Low(Call(0x10, 0x0D00, 0, 100, 349).ax), 5);
  Call(0x10, 0x0C83, 0, 100, 349);  // XOR 3
  EXPECT_EQ(Low(Call(0x10, 0x0D00, 0, 100, 349).ax), 6);
  Call(0x10, 0x0C0F, 0, 100, 350);  // below the screen: nothing
  EXPECT_EQ(Low(Call(0x10, 0x0D00, 0, 100, 350).ax), 0);
  EXPECT_EQ(PixelAttribute(101, 349), 0);
}

}  // namespace
}  // namespace pc

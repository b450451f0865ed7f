// What the host is shown: the visible page through the palette and the DAC, and the change counter.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "tests/test_support.h"

namespace pc {
namespace {

using testing::Call;

// Pixel x of every row of a graphics mode gets colour c (set/reset write of one byte column's bit).
void PaintColumn(int x, uint8_t colour, int height) {
  PortOut16(kGraphicsIndex, static_cast<uint16_t>(colour << 8 | 0x00));
  PortOut16(kGraphicsIndex, 0x0F01);
  PortOut16(kGraphicsIndex, static_cast<uint16_t>((0x80 >> (x % 8)) << 8 | 0x08));
  for (int y = 0; y < height; ++y) {
    auto offset = static_cast<uint16_t>(y * 80 + x / 8);
    (void)MemRead8(0xA000, offset);
    MemWrite8(0xA000, offset, 0xFF);
  }
  PortOut16(kGraphicsIndex, 0x0001);
  PortOut16(kGraphicsIndex, 0xFF08);
}

TEST(RenderTest, GraphicsPagesShowThroughTheDefaultPalette) {
  ResetMachine();
  // The sixteen standard colours of the 16-colour modes, 6-bit components expanded to 8 bits.
  const uint32_t kStandard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (uint8_t mode : {uint8_t{0x12}, uint8_t{0x10}}) {
    SCOPED_TRACE(int{mode});
    Call(0x10, mode);
    int height = ScreenHeight();
    for (uint8_t colour = 0; colour < 16; ++colour)
      PaintColumn(colour * 9 + 3, colour, height);
    std::vector<uint32_t> rgb;
    RenderScreen(rgb);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(640 * height));
    for (int colour = 0; colour < 16; ++colour) {
      int x = colour * 9 + 3;
      EXPECT_EQ(PixelAttribute(x, height - 1), colour);
      EXPECT_EQ(rgb[static_cast<size_t>((height - 1) * 640 + x)], kStandard[colour]) << colour;
      EXPECT_EQ(rgb[static_cast<size_t>(x + 1)], 0u);
    }
    EXPECT_EQ(PixelAttribute(640, 0), 0);  // outside the screen
  }
}

TEST(RenderTest, PlaneEnableAndPaletteSourceAffectOnlyWhatIsShown) {
  ResetMachine();
  Call(0x10, 0x0012);
  PaintColumn(0, 0x0F, 1);
  std::vector<uint32_t> rgb;
  // Colour plane enable 03h: value 15 is shown as colour 3.
  (void)PortIn8(kInputStatus1);
  PortOut8(kAttributeIndexData, 0x32);
  PortOut8(kAttributeIndexData, 0x03);
  RenderScreen(rgb);
  EXPECT_EQ(rgb[0], 0x00AAAAu);
  EXPECT_EQ(PixelAttribute(0, 0), 15);  // the planes still hold 15
  // While a program loads the palette (address source bit clear) the screen shows the overscan colour.
  Call(0x10, 0x1001, 0x0100);  // overscan := 1
  (void)PortIn8(kInputStatus1);
  PortOut8(kAttributeIndexData, 0x00);
  RenderScreen(rgb);
  EXPECT_EQ(rgb[0], 0x0000AAu);
  EXPECT_EQ(rgb[1], 0x0000AAu);
  PortOut8(kAttributeIndexData, 0x00);  // palette register 0 := 0
  PortOut8(kAttributeIndexData, 0x20);
  RenderScreen(rgb);
  EXPECT_EQ(rgb[1], 0x000000u);
}

TEST(RenderTest, TextModeShowsTheCellsInTheRomFont) {
  ResetMachine();
  Call(0x10, 0x0003);
  ASSERT_EQ(ScreenHeight(), 400);
  // Row 1, column 2: a full block, yellow on blue; row 0, column 0: 'A' in bright white on black with
  // attribute bit 7, which is blinking (not a bright background) by default.
  MemWrite16(0xB800, (80 + 2) * 2, 0x1EDB);
  MemWrite16(0xB800, 0, 0x8F41);
  std::vector<uint32_t> rgb;
  RenderScreen(rgb);
  ASSERT_EQ(rgb.size(), 640u * 400u);
  for (int y = 16; y < 32; ++y) {
    for (int x = 16; x < 24; ++x)
      ASSERT_EQ(PixelAttribute(x, y), 14) << x << "," << y;
  }
  EXPECT_EQ(rgb[20 * 640 + 20], 0xFFFF55u);
  EXPECT_EQ(PixelAttribute(24, 20), 0);  // the next cell: a blank (grey on black)
  EXPECT_EQ(PixelAttribute(0, 20), 0);
  int lit = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t value = PixelAttribute(x, y);
      EXPECT_TRUE(value == 15 || value == 0);
      lit += value == 15;
    }
  }
  EXPECT_GT(lit, 10);
  // With blinking off (10h/03h BL=0) bit 7 makes the background bright.
  Call(0x10, 0x1003, 0x0000);
  EXPECT_EQ(PixelAttribute(0, 15), 8);
}

TEST(RenderTest, GenerationGrowsOnVisibleChangesOnly) {
  ResetMachine();
  Call(0x10, 0x0012);
  struct Case {
    const char* name;
    void (*change)();
    bool visible;
  };
  const Case cases[] = {
      {"visible video memory", [] { MemWrite8(0xA000, 479 * 80 + 79, 1); }, true},
      {"off-screen video memory", [] { MemWrite8(0xAA00, 0, 1); }, false},
      {"video memory read", [] { (void)MemRead8(0xA000, 0); }, false},
      {"graphics controller register", [] { PortOut16(kGraphicsIndex, 0x0F01); }, false},
      {"DAC colour", [] { Call(0x10, 0x1010, 0x0003, 0x0101, 0x0100); }, true},
      {"palette register", [] { Call(0x10, 0x1000, 0x0203); }, true},
      {"mode set", [] { Call(0x10, 0x0092); }, true},
      {"pointer shown", [] { Call(0x33, 1); }, true},
      {"pointer moved while shown", [] { MouseMotion(10, 10); }, true},
      {"pointer hidden", [] { Call(0x33, 2); }, true},
      {"pointer moved while hidden", [] { MouseMotion(20, 20); }, false},
      {"plain memory", [] { MemWrite8(0x5000, 0, 1); }, false},
  };
  for (const Case& c : cases) {
    uint64_t before = ScreenGeneration();
    c.change();
    EXPECT_EQ(ScreenGeneration() > before, c.visible) << c.name;
  }
}

}  // namespace
}  // namespace pc

// The adapter's rules for video memory, checked plane by plane through the ports and memory of the bus.
#include <gtest/gtest.h>

#include <array>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace pc {
namespace {

constexpr uint16_t kVideo = 0xA000;

void Graphics(uint8_t index, uint8_t value) {
  PortOut16(kGraphicsIndex, static_cast<uint16_t>(value << 8 | index));
}
void MapMask(uint8_t mask) {
  PortOut16(kSequencerIndex, static_cast<uint16_t>(mask << 8 | 0x02));
}

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    Registers r;
    r.ax = 0x0012;
    CallInterrupt(0x10, r);
  }

  // Stores one byte per plane at offset with the default registers (write mode 0, no set/reset).
  static void FillPlanes(uint16_t offset, std::array<uint8_t, 4> bytes) {
    for (int plane = 0; plane < 4; ++plane) {
      MapMask(static_cast<uint8_t>(1 << plane));
      MemWrite8(kVideo, offset, bytes[plane]);
    }
    MapMask(0x0F);
  }

  // The four plane bytes at offset, through read mode 0 and read map select (this reloads the latches).
  static std::array<uint8_t, 4> Planes(uint16_t offset) {
    std::array<uint8_t, 4> bytes{};
    Graphics(5, 0x00);
    for (uint8_t plane = 0; plane < 4; ++plane) {
      Graphics(4, plane);
      bytes[plane] = MemRead8(kVideo, offset);
    }
    Graphics(4, 0);
    return bytes;
  }
};

using Bytes = std::array<uint8_t, 4>;

TEST_F(VgaTest, ReadMapSelectReturnsEachPlaneAndAReadLoadsAllFourLatches) {
  FillPlanes(100, {0x11, 0x22, 0x44, 0x88});
  EXPECT_EQ(Planes(100), (Bytes{0x11, 0x22, 0x44, 0x88}));

  // One read (of plane 0) loads all four latches; write mode 1 stores them elsewhere unchanged.
  Graphics(4, 0);
  EXPECT_EQ(MemRead8(kVideo, 100), 0x11);
  Graphics(5, 0x01);
  MemWrite8(kVideo, 200, 0x00);  // the CPU byte does not matter in write mode 1
  Graphics(5, 0x00);
  EXPECT_EQ(Planes(200), (Bytes{0x11, 0x22, 0x44, 0x88}));
}

TEST_F(VgaTest, WriteMode0CombinesDataAndLatchesThroughFunctionAndBitMask) {
  struct Case {
    const char* name;
    uint8_t function;  // data rotate register bits 3-4
    uint8_t bit_mask;
    uint8_t data;
    Bytes expected;  // old planes are {F0, 0F, FF, 00}
  };
  const Case cases[] = {
      {"replace", 0, 0xFF, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
      {"and", 1, 0xFF, 0x3C, {0x30, 0x0C, 0x3C, 0x00}},
      {"or", 2, 0xFF, 0x3C, {0xFC, 0x3F, 0xFF, 0x3C}},
      {"xor", 3, 0xFF, 0x3C, {0xCC, 0x33, 0xC3, 0x3C}},
      {"replace under mask", 0, 0x81, 0x00, {0x70, 0x0E, 0x7E, 0x00}},
      {"xor under mask", 3, 0x0F, 0xFF, {0xFF, 0x00, 0xF0, 0x0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPlanes(10, {0xF0, 0x0F, 0xFF, 0x00});
    Graphics(3, static_cast<uint8_t>(c.function << 3));
    Graphics(8, c.bit_mask);
    (void)MemRead8(kVideo, 10);  // load the latches
    MemWrite8(kVideo, 10, c.data);
    Graphics(3, 0);
    Graphics(8, 0xFF);
    EXPECT_EQ(Planes(10), c.expected);
  }
}

TEST_F(VgaTest, WriteMode0RotatesTheDataAndSetResetOverridesEnabledPlanes) {
  Graphics(3, 0x03);  // rotate right by 3, replace
  MemWrite8(kVideo, 0, 0x01);
  EXPECT_EQ(Planes(0), (Bytes{0x20, 0x20, 0x20, 0x20}));
  Graphics(3, 0x00);

  // Planes 0 and 2 take their set/reset bits (1 and 0); planes 1 and 3 take the CPU data.
  Graphics(0, 0x03);
  Graphics(1, 0x05);
  MemWrite8(kVideo, 1, 0x5A);
  EXPECT_EQ(Planes(1), (Bytes{0xFF, 0x5A, 0x00, 0x5A}));

  // With enable set/reset on every plane the CPU data only matters as nothing: the colour goes to all.
  Graphics(0, 0x09);
  Graphics(1, 0x0F);
  Graphics(8, 0x18);
  (void)MemRead8(kVideo, 2);
  MemWrite8(kVideo, 2, 0x00);
  EXPECT_EQ(Planes(2), (Bytes{0x18, 0x00, 0x00, 0x18}));
  for (int x = 16; x < 24; ++x)
    EXPECT_EQ(PixelAttribute(x, 0), (x == 19 || x == 20) ? 9 : 0) << x;
}

TEST_F(VgaTest, MapMaskLimitsWritesToTheEnabledPlanes) {
  FillPlanes(5, {0x01, 0x02, 0x03, 0x04});
  MapMask(0x06);
  MemWrite8(kVideo, 5, 0xEE);
  MapMask(0x0F);
  EXPECT_EQ(Planes(5), (Bytes{0x01, 0xEE, 0xEE, 0x04}));
}

TEST_F(VgaTest, WriteMode2SpreadsTheColourBitsOverThePlanes) {
  FillPlanes(7, {0xFF, 0x00, 0xFF, 0x00});
  Graphics(5, 0x02);
  Graphics(8, 0x0F);
  (void)MemRead8(kVideo, 7);
  MemWrite8(kVideo, 7, 0x0A);  // colour 1010b into the four right pixels
  Graphics(5, 0x00);
  Graphics(8, 0xFF);
  EXPECT_EQ(Planes(7), (Bytes{0xF0, 0x0F, 0xF0, 0x0F}));
  EXPECT_EQ(PixelAttribute(56, 0), 5);   // old pixel: planes 0 and 2
  EXPECT_EQ(PixelAttribute(63, 0), 10);  // new pixel

  // XOR in write mode 2: colour 1111b flips every plane of the masked pixels.
  Graphics(5, 0x02);
  Graphics(3, 0x18);
  Graphics(8, 0x80);
  (void)MemRead8(kVideo, 7);
  MemWrite8(kVideo, 7, 0x0F);
  Graphics(3, 0x00);
  Graphics(8, 0xFF);
  EXPECT_EQ(PixelAttribute(56, 0), 10);
}

TEST_F(VgaTest, WriteMode3MasksTheSetResetColourWithTheRotatedData) {
  FillPlanes(9, {0x00, 0x00, 0x00, 0x00});
  Graphics(5, 0x03);
  Graphics(0, 0x06);
  Graphics(3, 0x04);  // rotate by 4
  (void)MemRead8(kVideo, 9);
  MemWrite8(kVideo, 9, 0x0F);  // rotated: F0h = the pixels written
  Graphics(5, 0x00);
  Graphics(3, 0x00);
  EXPECT_EQ(Planes(9), (Bytes{0x00, 0xF0, 0xF0, 0x00}));
}

TEST_F(VgaTest, ReadMode1ComparesColoursWithDontCare) {
  // Pixels (left to right) 0, 1, 3, 7, 15, 5, 9, 3 of one byte.
  const uint8_t colours[8] = {0, 1, 3, 7, 15, 5, 9, 3};
  Bytes planes{};
  for (int pixel = 0; pixel < 8; ++pixel) {
    for (int plane = 0; plane < 4; ++plane) {
      if (((colours[pixel] >> plane) & 1) != 0) planes[plane] |= static_cast<uint8_t>(0x80 >> pixel);
    }
  }
  FillPlanes(30, planes);
  struct Case {
    uint8_t compare, dont_care, expected;
  };
  const Case cases[] = {
      {3, 0x0F, 0x21},  // exactly colour 3: pixels 2 and 7
      {1, 0x01, 0x7F},  // plane 0 set: every pixel but the first
      {1, 0x03, 0x46},  // low bits 01: colours 1, 5, 9
      {0, 0x00, 0xFF},  // nothing compared: every pixel matches
      {15, 0x0F, 0x08},
  };
  Graphics(5, 0x08);
  for (const Case& c : cases) {
    Graphics(2, c.compare);
    Graphics(7, c.dont_care);
    EXPECT_EQ(MemRead8(kVideo, 30), c.expected) << int{c.compare} << "/" << int{c.dont_care};
  }
  Graphics(5, 0x00);
  Graphics(7, 0x0F);
  // The read in mode 1 also loaded the latches.
  EXPECT_EQ(Planes(30), planes);
}

TEST_F(VgaTest, WriteMode1CopiesARectangleThroughTheOffScreenArea) {
  // A 3-byte x 4-row rectangle of distinct colours at byte column 10, row 20.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      FillPlanes(static_cast<uint16_t>((20 + row) * 80 + 10 + column),
                 {static_cast<uint8_t>(row * 16 + column), static_cast<uint8_t>(0xFF - row),
                  static_cast<uint8_t>(column * 85), static_cast<uint8_t>(row ^ column)});
    }
  }
  std::vector<uint8_t> before;
  for (int y = 20; y < 24; ++y) {
    for (int x = 80; x < 104; ++x)
      before.push_back(PixelAttribute(x, y));
  }
  // Save to AA00:0000 (plane offset 40960), clear the screen area, restore it 100 rows lower.
  Graphics(5, 0x01);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      (void)MemRead8(kVideo, static_cast<uint16_t>((20 + row) * 80 + 10 + column));
      MemWrite8(0xAA00, static_cast<uint16_t>(row * 3 + column), 0);
    }
  }
  Graphics(5, 0x00);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column)
      MemWrite8(kVideo, static_cast<uint16_t>((20 + row) * 80 + 10 + column), 0);
  }
  EXPECT_EQ(Planes(40960), (Bytes{0x00, 0xFF, 0x00, 0x00}));
  Graphics(5, 0x01);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      (void)MemRead8(0xAA00, static_cast<uint16_t>(row * 3 + column));
      MemWrite8(kVideo, static_cast<uint16_t>((120 + row) * 80 + 10 + column), 0x55);
    }
  }
  Graphics(5, 0x00);
  std::vector<uint8_t> after;
  for (int y = 120; y < 124; ++y) {
    for (int x = 80; x < 104; ++x)
      after.push_back(PixelAttribute(x, y));
  }
  EXPECT_EQ(after, before);
  for (int x = 80; x < 104; ++x)
    EXPECT_EQ(PixelAttribute(x, 21), 0);
}

TEST_F(VgaTest, AttributeRegistersRoundTripThroughTheFlipFlop) {
  (void)PortIn8(kInputStatus1);
  PortOut8(kAttributeIndexData, 0x05);
  PortOut8(kAttributeIndexData, 0x2A);
  PortOut8(kAttributeIndexData, 0x20);  // index again: the palette reaches the screen
  PortOut8(kAttributeIndexData, 0x05);  // data for palette register 0 while the palette is shown: ignored
  (void)PortIn8(kInputStatus1);         // back to "index"
  PortOut8(kAttributeIndexData, 0x25);
  EXPECT_EQ(PortIn8(kAttributeDataRead), 0x2A);
  EXPECT_EQ(PortIn8(kAttributeIndexData), 0x25);

  // The flip-flop is at "data" now: this write is data for index 25h (palette 5, ignored while shown).
  PortOut8(kAttributeIndexData, 0x3F);
  EXPECT_EQ(PortIn8(kAttributeDataRead), 0x2A);
  // Register 14h (colour select) is written whatever the address source bit.
  PortOut8(kAttributeIndexData, 0x34);
  PortOut8(kAttributeIndexData, 0x01);
  PortOut8(kAttributeIndexData, 0x34);
  EXPECT_EQ(PortIn8(kAttributeDataRead), 0x01);
  PortOut8(kAttributeIndexData, 0x00);  // data again: colour select back to 0

  // The palette register decides the colour on the screen: pixel value 5 is shown with DAC colour 2Ah,
  // which the default DAC holds as the EGA colour rgbRGB = 101010b (red 21, green 42, blue 21).
  MemWrite8(kVideo, 0, 0x00);
  Graphics(0, 5);
  Graphics(1, 0x0F);
  MemWrite8(kVideo, 0, 0xFF);
  std::vector<uint32_t> rgb;
  RenderScreen(rgb);
  EXPECT_EQ(rgb[0], 0x55AA55u);
  EXPECT_EQ(rgb[8], 0x000000u);
}

TEST_F(VgaTest, DacRoundTripsThroughThePortsWithSixBitComponents) {
  const uint32_t generation = static_cast<uint32_t>(ScreenGeneration());
  PortOut8(kDacWriteIndex, 7);
  const uint8_t written[] = {63, 32, 1, 0xFF, 10, 20};  // two colours; FFh keeps its low 6 bits
  for (uint8_t value : written)
    PortOut8(kDacData, value);
  EXPECT_EQ(PortIn8(kDacWriteIndex), 9);
  EXPECT_GT(ScreenGeneration(), generation);
  PortOut8(kDacReadIndex, 7);
  EXPECT_EQ(PortIn8(kDacReadIndex), 0x03);
  const uint8_t expected[] = {63, 32, 1, 63, 10, 20};
  for (uint8_t value : expected)
    EXPECT_EQ(PortIn8(kDacData), value);

  // Pixel value 7 is shown through palette register 7 (07h by default) and the new DAC colour 7.
  Graphics(0, 7);
  Graphics(1, 0x0F);
  MemWrite8(kVideo, 80, 0xFF);
  std::vector<uint32_t> rgb;
  RenderScreen(rgb);
  ASSERT_EQ(rgb.size(), 640u * 480u);
  EXPECT_EQ(rgb[640], 0xFF8204u);  // 63, 32, 1 expanded to 8 bits
}

TEST(VgaPortsTest, MonochromeStatusNeverTogglesAndRetraceDoes) {
  ResetMachine();
  uint8_t first = PortIn8(kMonochromeStatus);
  bool mono_changed = false, retrace_seen = false, display_seen = false;
  for (int i = 0; i < 1000; ++i) {
    mono_changed |= ((PortIn8(kMonochromeStatus) ^ first) & 0x80) != 0;
    uint8_t status = PortIn8(kInputStatus1);
    retrace_seen |= (status & 0x08) != 0;
    display_seen |= (status & 0x08) == 0;
  }
  EXPECT_FALSE(mono_changed);
  EXPECT_TRUE(retrace_seen);
  EXPECT_TRUE(display_seen);
}

}  // namespace
}  // namespace pc

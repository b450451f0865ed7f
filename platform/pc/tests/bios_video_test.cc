// The video BIOS: mode sets and the BIOS data they leave, palette and DAC services, font services, the
// adapter answers, and the timer count in the BIOS data area.
#include <gtest/gtest.h>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "tests/test_support.h"

namespace pc {
namespace {

using testing::Call;
using testing::High;
using testing::Low;

uint32_t FarPointer(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 16) | offset;
}
uint32_t Vector(uint8_t number) {
  return FarPointer(MemRead16(0, static_cast<uint16_t>(number * 4 + 2)),
                    MemRead16(0, static_cast<uint16_t>(number * 4)));
}
uint32_t FontPointer(uint8_t which) {
  Registers r;
  r.ax = 0x1130;
  r.bx = static_cast<uint16_t>(which << 8);
  CallInterrupt(0x10, r);
  return FarPointer(r.es, r.bp);
}

class BiosVideoTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
};

TEST_F(BiosVideoTest, ModeSetLeavesTheBiosDataOfTheMode) {
  struct Case {
    uint8_t mode;
    int width, height;
    uint8_t rows_minus_one;
    uint16_t character_height;
    uint8_t font;  // the 1130h query whose table vector 43h names
  };
  const Case cases[] = {
      {0x12, 640, 480, 29, 16, 6},
      {0x10, 640, 350, 24, 14, 2},
      {0x03, 640, 400, 24, 16, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mode});
    Call(0x10, c.mode);
    EXPECT_EQ(ScreenWidth(), c.width);
    EXPECT_EQ(ScreenHeight(), c.height);
    EXPECT_EQ(MemRead8(0x40, 0x49), c.mode);
    EXPECT_EQ(MemRead16(0x40, 0x4A), 80);
    EXPECT_EQ(MemRead8(0x40, 0x84), c.rows_minus_one);
    EXPECT_EQ(MemRead16(0x40, 0x85), c.character_height);
    EXPECT_EQ(MemRead16(0x40, 0x63), 0x3D4);
    EXPECT_EQ(Vector(0x43), FontPointer(c.font));
    Registers r = Call(0x10, 0x0F00);
    EXPECT_EQ(Low(r.ax), c.mode);
    EXPECT_EQ(High(r.ax), 80);
    EXPECT_EQ(High(r.bx), 0);
  }
  EXPECT_EQ(MemRead16(0x40, 0x10) & 0x30, 0x20);  // equipment: 80-column colour adapter
}

TEST_F(BiosVideoTest, ModeSetClearsTheScreenUnlessBit7AndResetsThePalette) {
  Call(0x10, 0x0012);
  PortOut16(kGraphicsIndex, 0x0F01);  // enable set/reset, set/reset 0 -> write colour 0Fh
  PortOut16(kGraphicsIndex, 0x0F00);
  MemWrite8(0xA000, 0, 0xFF);
  Call(0x10, 0x1000, 0x3F03);  // palette register 3 := 3Fh
  EXPECT_EQ(PixelAttribute(0, 0), 15);

  Call(0x10, 0x0092);  // mode 12h again, memory kept
  EXPECT_EQ(PixelAttribute(7, 0), 15);
  EXPECT_EQ(High(Call(0x10, 0x1007, 0x0003).bx), 0x03);  // the default palette is back
  MemWrite8(0xA000, 1,
            0xFF);  // registers are back at their defaults: a plain write stores FFh in every plane
  EXPECT_EQ(PixelAttribute(8, 0), 15);

  Call(0x10, 0x0012);
  EXPECT_EQ(PixelAttribute(0, 0), 0);
  EXPECT_EQ(PixelAttribute(8, 0), 0);

  // Text mode fills its memory with blanks on grey.
  Call(0x10, 0x0003);
  EXPECT_EQ(MemRead16(0xB800, 0), 0x0720);
  EXPECT_EQ(MemRead16(0xB800, 3998), 0x0720);
}

TEST_F(BiosVideoTest, AModeNotProvidedChangesNothing) {
  Call(0x10, 0x0012);
  uint64_t generation = ScreenGeneration();
  Call(0x10, 0x0013);
  EXPECT_EQ(MemRead8(0x40, 0x49), 0x12);
  EXPECT_EQ(ScreenHeight(), 480);
  EXPECT_EQ(ScreenGeneration(), generation);
}

TEST_F(BiosVideoTest, PaletteAndDacServicesRoundTrip) {
  Call(0x10, 0x0012);
  // Single palette register and overscan.
  Call(0x10, 0x1000, 0x2A05);
  EXPECT_EQ(High(Call(0x10, 0x1007, 0x0005).bx), 0x2A);
  Call(0x10, 0x1001, 0x1100);
  EXPECT_EQ(High(Call(0x10, 0x1008).bx), 0x11);

  // All sixteen registers and the overscan from a table, read back into another.
  uint8_t table[17];
  for (uint8_t i = 0; i < 17; ++i)
    table[i] = static_cast<uint8_t>(63 - i);
  MemWriteBytes(0x5000, 0, table, sizeof table);
  Registers r;
  r.ax = 0x1002;
  r.es = 0x5000;
  r.dx = 0;
  CallInterrupt(0x10, r);
  r = Registers{};
  r.ax = 0x1009;
  r.es = 0x5000;
  r.dx = 0x100;
  CallInterrupt(0x10, r);
  uint8_t back[17];
  MemReadBytes(0x5000, 0x100, back, sizeof back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 17), std::vector<uint8_t>(table, table + 17));
  // The attribute registers behind the service are the ones the ports reach.
  (void)PortIn8(kInputStatus1);
  PortOut8(kAttributeIndexData, 0x24);
  EXPECT_EQ(PortIn8(kAttributeDataRead), 63 - 4);
  (void)PortIn8(kInputStatus1);

  // One DAC register; the components keep 6 bits.
  Call(0x10, 0x1010, 0x0021, 0x2A3F, 0x7F00);  // red 7Fh -> 3Fh, green 2Ah, blue 3Fh
  r = Call(0x10, 0x1015, 0x0021);
  EXPECT_EQ(High(r.dx), 0x3F);
  EXPECT_EQ(High(r.cx), 0x2A);
  EXPECT_EQ(Low(r.cx), 0x3F);
  PortOut8(kDacReadIndex, 0x21);
  EXPECT_EQ(PortIn8(kDacData), 0x3F);
  EXPECT_EQ(PortIn8(kDacData), 0x2A);

  // A block of DAC registers.
  uint8_t colours[3 * 4];
  for (uint8_t i = 0; i < sizeof colours; ++i)
    colours[i] = static_cast<uint8_t>(i * 5);
  MemWriteBytes(0x5000, 0x200, colours, sizeof colours);
  r = Registers{};
  r.ax = 0x1012;
  r.bx = 0x40;
  r.cx = 4;
  r.es = 0x5000;
  r.dx = 0x200;
  CallInterrupt(0x10, r);
  r.ax = 0x1017;
  r.bx = 0x40;
  r.cx = 4;
  r.dx = 0x300;
  CallInterrupt(0x10, r);
  uint8_t read_back[sizeof colours];
  MemReadBytes(0x5000, 0x300, read_back, sizeof read_back);
  EXPECT_EQ(std::vector<uint8_t>(read_back, read_back + 12), std::vector<uint8_t>(colours, colours + 12));
}

TEST_F(BiosVideoTest, PaletteServiceColoursReachTheScreen) {
  Call(0x10, 0x0012);
  // The kernel's way: palette register 1 names DAC register 1, whose colour becomes 31, 0, 0.
  Call(0x10, 0x1000, 0x0101);
  Call(0x10, 0x1010, 0x0001, 0x0000, 0x1F00);
  PortOut16(kGraphicsIndex, 0x0100);  // set/reset: colour 1
  PortOut16(kGraphicsIndex, 0x0F01);
  MemWrite8(0xA000, 0, 0xFF);
  std::vector<uint32_t> rgb;
  RenderScreen(rgb);
  EXPECT_EQ(rgb[0], 0x7D0000u);  // 31 -> 7Dh
  EXPECT_EQ(rgb[8], 0x000000u);
}

TEST_F(BiosVideoTest, AdapterAnswersAVgaWithAColourDisplay) {
  Registers r = Call(0x10, 0x1A00);
  EXPECT_EQ(Low(r.ax), 0x1A);
  EXPECT_EQ(Low(r.bx), 0x08);
  r = Call(0x10, 0x1200, 0xFF10);
  EXPECT_EQ(High(r.bx), 0);  // colour
  EXPECT_EQ(Low(r.bx), 3);   // 256 KB
  EXPECT_EQ(Low(r.cx), 9);   // switch settings
}

TEST_F(BiosVideoTest, FontServicesSetTheGraphicsFontHeightAndRows) {
  Call(0x10, 0x0012);
  struct Case {
    uint16_t ax;
    uint8_t font;  // 1130h query naming the same table
    uint16_t height;
    uint8_t rows;  // DL
  };
  const Case cases[] = {{0x1122, 2, 14, 30}, {0x1123, 3, 8, 43}, {0x1124, 6, 16, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    Call(0x10, c.ax, 0x0000, c.height, c.rows);
    EXPECT_EQ(Vector(0x43), FontPointer(c.font));
    EXPECT_EQ(MemRead16(0x40, 0x85), c.height);
    EXPECT_EQ(MemRead8(0x40, 0x84), c.rows - 1);
    Registers r;
    r.ax = 0x1130;
    r.bx = 0x0600;
    CallInterrupt(0x10, r);
    EXPECT_EQ(r.cx, c.height);  // the height of the font in use, whichever table was asked for
    EXPECT_EQ(Low(r.dx), c.rows - 1);
  }
  // A user font: the vector names the caller's table; BL = 2 asks for 25 rows whatever DL says.
  Registers r;
  r.ax = 0x1121;
  r.bx = 0x0002;
  r.cx = 14;
  r.dx = 99;
  r.es = 0x6000;
  r.bp = 0x0123;
  CallInterrupt(0x10, r);
  EXPECT_EQ(Vector(0x43), FarPointer(0x6000, 0x0123));
  EXPECT_EQ(MemRead16(0x40, 0x85), 14);
  EXPECT_EQ(MemRead8(0x40, 0x84), 24);
  EXPECT_EQ(FontPointer(1), FarPointer(0x6000, 0x0123));
}

TEST_F(BiosVideoTest, TimerCountIsTheClockAtTheMomentOfTheRead) {
  testing::FakeHost host;
  testing::ScopedHost installed(&host);
  {
    testing::FixedClock clock(3600.0);  // 01:00
    uint32_t expected = static_cast<uint32_t>(3600.0 * platform::kTicksPerSecond);
    EXPECT_EQ(MemRead32(0x40, 0x6C), expected);
    EXPECT_EQ(MemRead16(0x40, 0x6C), expected & 0xFFFF);
    EXPECT_EQ(MemRead8(0x40, 0x6E), (expected >> 16) & 0xFF);
    MemWrite16(0x40, 0x6C, 0);  // the count cannot be written
    EXPECT_EQ(MemRead32(0x40, 0x6C), expected);
  }
  EXPECT_GE(host.polls, 4);  // every read let the host deliver input and time
  int polls = host.polls;
  (void)MemRead16(0x40, 0x6A);  // next to the count, but not the count
  EXPECT_EQ(host.polls, polls);
}

}  // namespace
}  // namespace pc

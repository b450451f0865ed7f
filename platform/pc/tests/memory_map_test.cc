// Real-mode addressing and the regions of the memory map.
#include <gtest/gtest.h>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace pc {
namespace {

TEST(MemoryMapTest, SegmentsOverlapAndAddressesWrap) {
  ResetMachine();
  MemWrite8(0x1234, 0x0010, 0xA5);
  EXPECT_EQ(MemRead8(0x1235, 0x0000), 0xA5);
  MemWrite8(0xFFFF, 0x0010, 0x5A);  // one past 1 MB is address 0 (the first vector's low byte)
  EXPECT_EQ(MemRead8(0x0000, 0x0000), 0x5A);
  // A word at offset FFFFh takes its high byte from offset 0 of the same segment.
  MemWrite16(0x5000, 0xFFFF, 0xBEEF);
  EXPECT_EQ(MemRead8(0x5000, 0xFFFF), 0xEF);
  EXPECT_EQ(MemRead8(0x5000, 0x0000), 0xBE);
  EXPECT_EQ(MemRead16(0x5000, 0xFFFF), 0xBEEF);
  MemWrite16(0x5000, 0x0002, 0x3412);
  MemWrite16(0x5000, 0x0004, 0x7856);
  EXPECT_EQ(MemRead32(0x5000, 0x0002), 0x78563412u);
}

TEST(MemoryMapTest, RomAndTheMissingMonochromeAdapterIgnoreWrites) {
  ResetMachine();
  uint8_t rom = MemRead8(0xC000, 0x2600 + 'A' * 16 + 5);
  MemWrite8(0xC000, 0x2600 + 'A' * 16 + 5, static_cast<uint8_t>(~rom));
  EXPECT_EQ(MemRead8(0xC000, 0x2600 + 'A' * 16 + 5), rom);
  MemWrite8(0xB000, 0, 0x12);
  EXPECT_EQ(MemRead8(0xB000, 0), 0xFF);
  MemWrite8(0xB800, 0, 0x12);
  EXPECT_EQ(MemRead8(0xB800, 0), 0x12);
}

}  // namespace
}  // namespace pc

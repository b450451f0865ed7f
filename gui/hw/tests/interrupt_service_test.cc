#include "gui/hw/interrupt_service.h"

#include <gtest/gtest.h>

#include "gui/hw/bios_services.h"
#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

class CallInterruptTest : public testing::Mode12Test {};

TEST_F(CallInterruptTest, RegistersGoInAndComeBackInTheSameBlock) {
  // Video BIOS 1130h with BH = 6: ES:BP := the 8x16 font, CX := its height, DL := rows - 1.
  RegisterBlock block;
  block.ax = 0x1130;
  block.bx = 0x0600;
  block.es = -1;
  int16_t number = 0x10;
  CallInterrupt(number, block, block);
  EXPECT_EQ(number, 0x10);
  EXPECT_EQ(block.cx, 16);
  EXPECT_EQ(block.dx & 0xFF, 29);
  const auto es = static_cast<uint16_t>(block.es), bp = static_cast<uint16_t>(block.bp);
  // The 8x16 font pointer is the one vector 43h holds in mode 12h.
  EXPECT_EQ(es, pc::MemRead16(0, kVectorGraphicsFont + 2));
  EXPECT_EQ(bp, pc::MemRead16(0, kVectorGraphicsFont));
}

TEST_F(CallInterruptTest, NumberAbove255CallsNothing) {
  RegisterBlock in;
  in.ax = 0x0003;  // would switch to text mode
  RegisterBlock out;
  out.ax = 0x1234;
  int16_t number = 0x110;
  CallInterrupt(number, in, out);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(out.ax, 0x1234);
  EXPECT_EQ(pc::ScreenHeight(), 480) << "still in mode 12h";
}

}  // namespace
}  // namespace kova

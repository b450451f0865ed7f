// Shared set-up of the hardware-service tests: a fresh machine in mode 12h, the registers read back through
// the ports, and pixels of the planes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace kova::testing {

inline uint8_t GraphicsRegister(uint8_t index) {
  pc::PortOut8(pc::kGraphicsIndex, index);
  return pc::PortIn8(pc::kGraphicsData);
}

inline uint8_t SequencerRegister(uint8_t index) {
  pc::PortOut8(pc::kSequencerIndex, index);
  return pc::PortIn8(pc::kSequencerData);
}

// Write mode 0, read mode 0, function replace, enable set/reset 0, bit mask FFh, colour don't care 0Fh,
// map mask 0Fh.
inline void ExpectDefaultAdapterState(const char* after) {
  SCOPED_TRACE(after);
  EXPECT_EQ(GraphicsRegister(5) & 0x0B, 0) << "graphics mode (read and write mode)";
  EXPECT_EQ(GraphicsRegister(3), 0) << "data rotate / function";
  EXPECT_EQ(GraphicsRegister(1), 0) << "enable set/reset";
  EXPECT_EQ(GraphicsRegister(8), 0xFF) << "bit mask";
  EXPECT_EQ(GraphicsRegister(7) & 0x0F, 0x0F) << "colour don't care";
  EXPECT_EQ(SequencerRegister(2) & 0x0F, 0x0F) << "map mask";
}

inline void SetMode12() {
  pc::Registers r;
  r.ax = 0x0012;
  pc::CallInterrupt(0x10, r);
}

// Planes read directly (read mode 0, read map select), so tests see video memory beyond the visible page
// too; leaves read map select at 0.
inline uint8_t PlaneByte(int plane, uint32_t offset) {
  pc::PortOut8(pc::kGraphicsIndex, 4);
  pc::PortOut8(pc::kGraphicsData, static_cast<uint8_t>(plane));
  const uint8_t value = pc::MemRead8(0xA000, static_cast<uint16_t>(offset));
  pc::PortOut8(pc::kGraphicsIndex, 4);
  pc::PortOut8(pc::kGraphicsData, 0);
  return value;
}

inline int PixelAt(int x, int y) {
  return pc::PixelAttribute(x, y);
}

// Every pixel of the visible screen, row by row.
inline std::vector<uint8_t> Screen() {
  std::vector<uint8_t> pixels(static_cast<size_t>(pc::ScreenWidth() * pc::ScreenHeight()));
  for (int y = 0; y < pc::ScreenHeight(); ++y) {
    for (int x = 0; x < pc::ScreenWidth(); ++x)
      pixels[static_cast<size_t>(y * 640 + x)] = pc::PixelAttribute(x, y);
  }
  return pixels;
}

// Paints every plane byte of the first `lines` scan lines with a pattern that differs per plane and byte,
// so that pixels of one byte have different colours (direct plane writes through the map mask).
inline void PaintPattern(int lines = 480) {
  pc::PortOut16(pc::kGraphicsIndex, 0xFF08);  // bit mask FFh
  for (int plane = 0; plane < 4; ++plane) {
    pc::PortOut16(pc::kSequencerIndex, static_cast<uint16_t>(0x02 | ((1 << plane) << 8)));
    for (int offset = 0; offset < lines * 80; ++offset) {
      pc::MemWrite8(0xA000, static_cast<uint16_t>(offset),
                    static_cast<uint8_t>((offset * 37 + plane * 91 + (offset / 80) * 13) ^ (0x5A >> plane)));
    }
  }
  pc::PortOut16(pc::kSequencerIndex, 0x0F02);
}

// Each test starts from a machine just switched to mode 12h.
class Mode12Test : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine();
    SetMode12();
  }
};

}  // namespace kova::testing

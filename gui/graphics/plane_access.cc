/*
 * Reads and writes pixels of the planar 16-colour video memory through the graphics controller's
 * registers. ReadRow gathers attributes plane by plane, while MaskedWriter collects pixels and
 * passes each finished byte to WriteMasked. The registers are shared state, so ReadRow restores
 * the mode it found and WriteMasked ends with mode 0 and a full bit mask.
 */
#include "plane_access.h"

#include "platform/pc/bus.h"

namespace kova::gfx {

uint8_t GraphicsRegister(uint8_t index) {
  pc::PortOut8(pc::kGraphicsIndex, index);
  return pc::PortIn8(pc::kGraphicsData);
}

void SetGraphicsRegister(uint8_t index, uint8_t value) {
  // The low byte reaches the index port and the high byte the data port after it: index 8 with FFh
  // goes out as FF08h.
  pc::PortOut16(pc::kGraphicsIndex, static_cast<uint16_t>(index | (value << 8)));
}

void ReadRow(int y, int x0, int count, uint8_t* attributes) {
  for (int i = 0; i < count; ++i)
    attributes[i] = 0;
  const uint8_t mode = GraphicsRegister(5);
  SetGraphicsRegister(5, static_cast<uint8_t>(mode & ~0x08));  // read mode 0
  const int first_byte = x0 / 8, last_byte = (x0 + count - 1) / 8;
  for (int plane = 0; plane < 4; ++plane) {
    SetGraphicsRegister(4, static_cast<uint8_t>(plane));
    for (int b = first_byte; b <= last_byte; ++b) {
      // Pixel (20, 2) lies in byte 2 * 80 + 2 = 162, under bit mask 08h.
      const uint8_t bits = pc::MemRead8(kVideoSegment, static_cast<uint16_t>(y * kBytesPerLine + b));
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        if (x < x0 || x >= x0 + count) continue;
        if (bits & (0x80 >> bit)) attributes[x - x0] |= static_cast<uint8_t>(1 << plane);
      }
    }
  }
  SetGraphicsRegister(4, 0);
  SetGraphicsRegister(5, mode);
}

void WriteMasked(int offset, uint8_t mask, uint8_t colour) {
  if (mask == 0) return;
  SetGraphicsRegister(5, 0x02);
  SetGraphicsRegister(8, mask);
  const auto at = static_cast<uint16_t>(offset);
  pc::MemRead8(kVideoSegment, at);  // loads the latches, which the function combines with
  pc::MemWrite8(kVideoSegment, at, static_cast<uint8_t>(colour & 0x0F));
  SetGraphicsRegister(5, 0x00);
  SetGraphicsRegister(8, 0xFF);
}

void MaskedWriter::Add(int x, int y) {
  const int offset = y * kBytesPerLine + x / 8;
  // Only consecutive pixels of the same byte share a write; returning to an earlier byte writes it
  // again.
  if (offset != offset_) {
    Flush();
    offset_ = offset;
  }
  mask_ |= static_cast<uint8_t>(0x80 >> (x % 8));
}

void MaskedWriter::Flush() {
  if (offset_ >= 0) WriteMasked(offset_, mask_, colour_);
  offset_ = -1;
  mask_ = 0;
}

}  // namespace kova::gfx

// Direct access to the planes for the graphics services: reading pixels through read map select and
// writing a byte's worth of pixels in one colour through write mode 2.
//
// Graphics controller (index 3CEh, data 3CFh): 3 data rotate / function select (bits 3-4), 4 read map
// select, 5 graphics mode (bits 0-1 write mode, bit 3 read mode), 8 bit mask.
#pragma once

#include <cstdint>
#include <vector>

namespace kova::gfx {

inline constexpr uint16_t kVideoSegment = 0xA000;
inline constexpr int kBytesPerLine = 80;

uint8_t GraphicsRegister(uint8_t index);
void SetGraphicsRegister(uint8_t index, uint8_t value);

// The attributes of pixels x0..x0 + count - 1 of row y (all inside the screen), read plane by plane.
void ReadRow(int y, int x0, int count, uint8_t* attributes);

// Writes `colour` into the pixels of `mask` in video byte `offset` (write mode 2), combined by the function
// select that is set; leaves write mode 0 and bit mask FFh.
void WriteMasked(int offset, uint8_t mask, uint8_t colour);

// Collects pixels of one colour byte by byte and writes each byte once.
class MaskedWriter {
 public:
  explicit MaskedWriter(uint8_t colour) : colour_(colour) {}
  ~MaskedWriter() { Flush(); }
  void Add(int x, int y);
  void Flush();

 private:
  uint8_t colour_;
  int offset_ = -1;
  uint8_t mask_ = 0;
};

}  // namespace kova::gfx

// The VGA DAC: 256 colours of three 6-bit components (red, green, blue, 0..63).
//
//   port 3C6h  pel mask (ANDed with the DAC index on the way to the screen)
//   port 3C7h  write: read index (the next 3C9h reads start there); read: 3 after a read index was set,
//              0 after a write index
//   port 3C8h  write: write index; read: the write index
//   port 3C9h  data: three writes (or reads) of red, green, blue, then the index moves to the next colour
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

struct DacColor {
  uint8_t red = 0, green = 0, blue = 0;  // 0..63
};

class Dac {
 public:
  static constexpr int kColorCount = 256;

  // The default colours of the 16-colour modes: the 64 EGA colours (rgbRGB bits) in entries 0-63, repeated
  // in the three other quarters.
  void Reset();

  void WriteReadIndex(uint8_t index);
  void WriteWriteIndex(uint8_t index);
  uint8_t ReadState() const { return reading_ ? 0x03 : 0x00; }
  uint8_t ReadWriteIndex() const { return write_index_; }
  void WriteData(uint8_t value);
  uint8_t ReadData();
  uint8_t pel_mask() const { return pel_mask_; }
  void set_pel_mask(uint8_t value) { pel_mask_ = value; }

  const DacColor& color(uint8_t index) const { return colors_[index]; }
  void set_color(uint8_t index, DacColor value);

 private:
  std::array<DacColor, kColorCount> colors_{};
  uint8_t read_index_ = 0, read_component_ = 0;
  uint8_t write_index_ = 0, write_component_ = 0;
  DacColor pending_{};
  bool reading_ = false;
  uint8_t pel_mask_ = 0xFF;
};

}  // namespace pc::vga

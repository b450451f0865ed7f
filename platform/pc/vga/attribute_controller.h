// The VGA attribute controller (port 3C0h for index and data writes, 3C1h for data reads). Writes to 3C0h
// alternate between the index and the data, following an internal flip-flop that a read of the input
// status register 3DAh puts back to "index".
//
//   index 00h-0Fh  palette registers: the 6-bit colour (DAC index) of each 4-bit pixel value
//   index 10h      mode control: bit 0 graphics, bit 3 blink, bit 7 palette bits 4-5 from colour select
//   index 11h      overscan colour
//   index 12h      colour plane enable: bits 0-3 mask the pixel value
//   index 13h      horizontal pel panning
//   index 14h      colour select: bits 0-1 = DAC index bits 4-5 (with mode control bit 7), bits 2-3 = bits
//   6-7
//
// Bit 5 of the index (palette address source) must be set for the palette to reach the screen: while it
// is clear the adapter shows the overscan colour, as programs see after writing the palette without
// setting it again; while it is set, writes to the palette registers (00h-0Fh) are ignored.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

class AttributeController {
 public:
  static constexpr uint8_t kPaletteCount = 16;
  static constexpr uint8_t kModeControl = 0x10;
  static constexpr uint8_t kOverscanColor = 0x11;
  static constexpr uint8_t kColorPlaneEnable = 0x12;
  static constexpr uint8_t kHorizontalPanning = 0x13;
  static constexpr uint8_t kColorSelect = 0x14;
  static constexpr uint8_t kRegisterCount = 0x15;
  static constexpr uint8_t kPaletteAddressSource = 0x20;

  // The default EGA palette (0-5, 14h, 7, 38h-3Fh) and the mode control of a graphics or text mode.
  void Reset(bool text_mode);

  // Port 3C0h write: index or data, by the flip-flop.
  void Write(uint8_t value);
  // Port 3C0h read: the index register (with the address source bit).
  uint8_t ReadIndex() const { return index_; }
  // Port 3C1h read: the register the index selects.
  uint8_t ReadData() const;
  // A read of 3DAh.
  void ResetFlipFlop() { expecting_data_ = false; }

  uint8_t palette(uint8_t entry) const { return registers_[entry & 0x0F] & 0x3F; }  // index 00h-0Fh
  void set_palette(uint8_t entry, uint8_t value) { registers_[entry & 0x0F] = value & 0x3F; }
  uint8_t mode_control() const { return registers_[kModeControl]; }  // index 10h
  void set_mode_control(uint8_t value) { registers_[kModeControl] = value; }
  uint8_t overscan_color() const { return registers_[kOverscanColor]; }  // index 11h
  void set_overscan_color(uint8_t value) { registers_[kOverscanColor] = value; }
  uint8_t color_plane_enable() const { return registers_[kColorPlaneEnable] & 0x0F; }  // index 12h
  uint8_t color_select() const { return registers_[kColorSelect] & 0x0F; }             // index 14h
  void set_color_select(uint8_t value) { registers_[kColorSelect] = value & 0x0F; }
  bool blink_enabled() const { return (registers_[kModeControl] & 0x08) != 0; }
  bool palette_visible() const { return (index_ & kPaletteAddressSource) != 0; }

  // The DAC index of a 4-bit pixel value, through the plane enable, the palette and the colour select.
  uint8_t DacIndex(uint8_t pixel) const;

 private:
  bool expecting_data_ = false;
  uint8_t index_ = kPaletteAddressSource;
  std::array<uint8_t, kRegisterCount> registers_{};
};

}  // namespace pc::vga

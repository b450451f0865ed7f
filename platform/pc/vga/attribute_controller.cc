/*
 * Holds the attribute controller's registers and turns a pixel value into a DAC index. Write sends
 * a byte to the register chosen by an earlier index byte, so a caller that cannot know which kind
 * comes next has to call ResetFlipFlop first. DacIndex reads the registers afresh on each call, so
 * a change shows in the next pixel looked up.
 */
#include "vga/attribute_controller.h"

namespace pc::vga {

void AttributeController::Reset(bool text_mode) {
  static constexpr uint8_t kDefaultPalette[kPaletteCount] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (uint8_t i = 0; i < kPaletteCount; ++i)
    registers_[i] = kDefaultPalette[i];
  registers_[kModeControl] = text_mode ? 0x0C : 0x01;
  registers_[kOverscanColor] = 0x00;
  registers_[kColorPlaneEnable] = 0x0F;
  registers_[kHorizontalPanning] = text_mode ? 0x08 : 0x00;
  registers_[kColorSelect] = 0x00;
  // With the address source bit set from the start, port writes to the palette are dropped until
  // an index with bit 5 clear is written.
  index_ = kPaletteAddressSource;
  expecting_data_ = false;
}

void AttributeController::Write(uint8_t value) {
  if (!expecting_data_) {
    index_ = value & 0x3F;
  } else {
    uint8_t index = index_ & 0x1F;
    if (index < kPaletteCount) {
      // The palette registers are loaded only while the address source bit is clear (the screen
      // shows the overscan colour meanwhile); with it set the writes are ignored.
      if (!palette_visible()) registers_[index] = value & 0x3F;
    } else if (index < kRegisterCount) {
      registers_[index] = value;
    }
  }
  expecting_data_ = !expecting_data_;
}

uint8_t AttributeController::ReadData() const {
  uint8_t index = index_ & 0x1F;
  return index < kRegisterCount ? registers_[index] : 0x00;
}

uint8_t AttributeController::DacIndex(uint8_t pixel) const {
  uint8_t colour = palette(pixel & color_plane_enable());
  uint8_t select = color_select();
  // With mode control 80h, colour select 06h and palette value 14h, this gives 24h, and the next
  // line adds 40h for 64h.
  if ((mode_control() & 0x80) != 0) colour = static_cast<uint8_t>((colour & 0x0F) | ((select & 0x03) << 4));
  return static_cast<uint8_t>(colour | ((select & 0x0C) << 4));
}

}  // namespace pc::vga

/*
 * Sets the graphics controller's start values for text or graphics and reads back the register the
 * index selects.
 */
#include "vga/graphics_controller.h"

namespace pc::vga {

void GraphicsController::Reset(bool text_mode) {
  index_ = 0;
  registers_.fill(0);
  registers_[kGraphicsMode] = text_mode ? 0x10 : 0x00;
  registers_[kMiscellaneous] = text_mode ? 0x0E : 0x05;
  registers_[kColorDontCare] = 0x0F;
  registers_[kBitMask] = 0xFF;
}

uint8_t GraphicsController::ReadData() const {
  uint8_t index = index_ & 0x0F;
  // Indexes 9 to 0Fh have no register.
  return index < kRegisterCount ? registers_[index] : 0xFF;
}

}  // namespace pc::vga

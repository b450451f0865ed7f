/*
 * Sets the sequencer's start values for text or graphics and reads back the selected register.
 */
#include "vga/sequencer.h"

namespace pc::vga {

void Sequencer::Reset(bool text_mode) {
  index_ = 0;
  registers_[kReset] = 0x03;
  registers_[kClockingMode] = text_mode ? 0x00 : 0x01;
  // Text leaves planes 0 and 1 writable, graphics all four.
  registers_[kMapMask] = text_mode ? 0x03 : 0x0F;
  registers_[kCharacterMapSelect] = 0x00;
  registers_[kMemoryMode] = text_mode ? 0x02 : 0x06;
}

uint8_t Sequencer::ReadData() const {
  uint8_t index = index_ & 0x07;
  return index < kRegisterCount ? registers_[index] : 0xFF;
}

}  // namespace pc::vga

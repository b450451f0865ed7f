/*
 * Keeps the colour table and the byte-at-a-time protocol that fills and reads it. Reads and writes
 * each have their own index and component counter, so one does not disturb the other's position.
 * The reading flag only records which index was set last, for ReadState; it does not block
 * ReadData or WriteData.
 */
#include "vga/dac.h"

namespace pc::vga {
namespace {

// One component of an EGA colour number: the primary bit counts 42, the secondary (low-intensity) 21.
uint8_t EgaComponent(uint8_t ega, int primary_bit, int secondary_bit) {
  // For colour 14h, bit 2 gives red 42, bit 4 gives green 21 and blue stays 0.
  return static_cast<uint8_t>(((ega >> primary_bit) & 1) * 42 + ((ega >> secondary_bit) & 1) * 21);
}

}  // namespace

void Dac::Reset() {
  for (int i = 0; i < kColorCount; ++i) {
    auto ega = static_cast<uint8_t>(i & 0x3F);
    colors_[i] = DacColor{EgaComponent(ega, 2, 5), EgaComponent(ega, 1, 4), EgaComponent(ega, 0, 3)};
  }
  read_index_ = read_component_ = write_index_ = write_component_ = 0;
  reading_ = false;
  pel_mask_ = 0xFF;
}

void Dac::WriteReadIndex(uint8_t index) {
  read_index_ = index;
  read_component_ = 0;
  reading_ = true;
}

void Dac::WriteWriteIndex(uint8_t index) {
  write_index_ = index;
  write_component_ = 0;
  reading_ = false;
}

void Dac::WriteData(uint8_t value) {
  uint8_t component = value & 0x3F;
  if (write_component_ == 0) pending_.red = component;
  if (write_component_ == 1) pending_.green = component;
  if (write_component_ == 2) {
    pending_.blue = component;
    // The entry changes only when blue arrives; setting a new write index after one or two bytes
    // leaves it as it was.
    colors_[write_index_] = pending_;
    ++write_index_;
    write_component_ = 0;
    return;
  }
  ++write_component_;
}

uint8_t Dac::ReadData() {
  const DacColor& colour = colors_[read_index_];
  uint8_t value = read_component_ == 0 ? colour.red : read_component_ == 1 ? colour.green : colour.blue;
  if (++read_component_ == 3) {
    read_component_ = 0;
    // The 8-bit index wraps from 255 to 0, so it stays inside the table.
    ++read_index_;
  }
  return value;
}

void Dac::set_color(uint8_t index, DacColor value) {
  colors_[index] = DacColor{static_cast<uint8_t>(value.red & 0x3F), static_cast<uint8_t>(value.green & 0x3F),
                            static_cast<uint8_t>(value.blue & 0x3F)};
}

}  // namespace pc::vga

// The VGA sequencer (index port 3C4h, data port 3C5h). Of its registers only the map mask affects the
// planar model; the others are kept so that a program reads back what it wrote.
//
//   index 0  reset
//   index 1  clocking mode
//   index 2  map mask: bit n enables writes to plane n
//   index 3  character map select
//   index 4  memory mode
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

class Sequencer {
 public:
  static constexpr uint8_t kReset = 0;
  static constexpr uint8_t kClockingMode = 1;
  static constexpr uint8_t kMapMask = 2;
  static constexpr uint8_t kCharacterMapSelect = 3;
  static constexpr uint8_t kMemoryMode = 4;
  static constexpr uint8_t kRegisterCount = 5;

  // The state a mode set leaves (planar 16-colour graphics or text).
  void Reset(bool text_mode);

  void WriteIndex(uint8_t value) { index_ = value; }
  uint8_t ReadIndex() const { return index_; }
  void WriteData(uint8_t value) {  // inline: the map mask changes with every plane of a drawing call
    uint8_t index = index_ & 0x07;
    if (index >= kRegisterCount) return;
    registers_[index] = index == kMapMask ? (value & 0x0F) : value;
  }
  uint8_t ReadData() const;

  // Index 2, bits 0-3.
  uint8_t map_mask() const { return registers_[kMapMask] & 0x0F; }
  void set_map_mask(uint8_t value) { registers_[kMapMask] = value & 0x0F; }

 private:
  uint8_t index_ = 0;
  std::array<uint8_t, kRegisterCount> registers_{};
};

}  // namespace pc::vga

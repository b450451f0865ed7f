// The VGA graphics controller (index port 3CEh, data port 3CFh): how the CPU's reads and writes of
// video memory combine with the four planes and their latches.
//
//   index 0  set/reset             bits 0-3: the value written to plane n when its enable bit is set
//   index 1  enable set/reset      bits 0-3: plane n takes its set/reset bit instead of the CPU data
//   index 2  colour compare        bits 0-3: the colour read mode 1 looks for
//   index 3  data rotate           bits 0-2: rotate count; bits 3-4: function (0 replace, 1 AND, 2 OR, 3 XOR)
//   index 4  read map select       bits 0-1: the plane read mode 0 returns
//   index 5  graphics mode         bits 0-1: write mode 0-3; bit 3: read mode 0/1; bit 4: odd/even
//   index 6  miscellaneous         bit 0: graphics; bits 2-3: memory map
//   index 7  colour don't care     bits 0-3: the planes read mode 1 compares
//   index 8  bit mask              bit n set: the write changes pixel bit n, else the latch is kept
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

enum class LogicalFunction : uint8_t { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };

// Graphics mode (index 5) bits 0-1: how a CPU write reaches the planes (planar_memory.h).
enum class WriteMode : uint8_t {
  kCpuData = 0,   // the rotated CPU byte, or set/reset where enabled
  kLatches = 1,   // the latches as they are
  kColour = 2,    // the CPU byte's low four bits as a colour
  kSetReset = 3,  // set/reset, the rotated CPU byte ANDed into the bit mask
};

// Graphics mode (index 5) bit 3: what a CPU read returns.
enum class ReadMode : uint8_t {
  kPlane = 0,          // the byte of the plane read map select names
  kColourCompare = 1,  // the pixels that match colour compare
};

class GraphicsController {
 public:
  static constexpr uint8_t kSetReset = 0;
  static constexpr uint8_t kEnableSetReset = 1;
  static constexpr uint8_t kColorCompare = 2;
  static constexpr uint8_t kDataRotate = 3;
  static constexpr uint8_t kReadMapSelect = 4;
  static constexpr uint8_t kGraphicsMode = 5;
  static constexpr uint8_t kMiscellaneous = 6;
  static constexpr uint8_t kColorDontCare = 7;
  static constexpr uint8_t kBitMask = 8;
  static constexpr uint8_t kRegisterCount = 9;

  // The state a mode set leaves: everything 0 except colour don't care 0Fh and bit mask FFh.
  void Reset(bool text_mode);

  void WriteIndex(uint8_t value) { index_ = value; }
  uint8_t ReadIndex() const { return index_; }
  void WriteData(uint8_t value) {  // inline: every drawing call programs these registers
    uint8_t index = index_ & 0x0F;
    if (index < kRegisterCount) registers_[index] = value;
  }
  uint8_t ReadData() const;

  uint8_t set_reset() const { return registers_[kSetReset] & 0x0F; }               // index 0
  uint8_t enable_set_reset() const { return registers_[kEnableSetReset] & 0x0F; }  // index 1
  uint8_t color_compare() const { return registers_[kColorCompare] & 0x0F; }       // index 2
  uint8_t rotate_count() const { return registers_[kDataRotate] & 0x07; }          // index 3
  LogicalFunction function() const {                                               // index 3
    return static_cast<LogicalFunction>((registers_[kDataRotate] >> 3) & 0x03);
  }
  uint8_t read_map_select() const { return registers_[kReadMapSelect] & 0x03; }  // index 4
  WriteMode write_mode() const {                                                 // index 5
    return static_cast<WriteMode>(registers_[kGraphicsMode] & 0x03);
  }
  ReadMode read_mode() const {  // index 5
    return static_cast<ReadMode>((registers_[kGraphicsMode] >> 3) & 0x01);
  }
  uint8_t color_dont_care() const { return registers_[kColorDontCare] & 0x0F; }  // index 7
  uint8_t bit_mask() const { return registers_[kBitMask]; }                      // index 8

 private:
  uint8_t index_ = 0;
  std::array<uint8_t, kRegisterCount> registers_{};
};

}  // namespace pc::vga

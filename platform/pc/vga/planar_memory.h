// The four 64 KB planes of the 16-colour adapter, seen by the CPU at A000:0000-A000:FFFF, and the four
// latches. Byte offset o of every plane holds the pixels of one byte column: in the graphics modes pixel
// (x, y) is bit 7 - (x mod 8) of offset y * 80 + x / 8, plane n giving bit n of its 4-bit value. The
// visible page starts at offset 0; the memory after it (from offset 40960, segment AA00h, for example)
// is ordinary video memory that the latch copies of write mode 1 can use.
//
// Read (every read loads all four latches from the addressed byte):
//   read mode 0: the latch of the plane that read map select names
//   read mode 1: bit n = 1 where, for every plane that colour don't care includes, the pixel's plane bit
//                equals that plane's bit of colour compare
// Write (into the planes that the map mask enables):
//   write mode 0: the CPU byte rotated right by the rotate count; planes with enable set/reset take their
//                 set/reset bit (all ones or all zeros) instead; then the function with the latch, then the
//                 bit mask (clear bits keep the latch)
//   write mode 1: the latches are stored as they are (function and bit mask do not apply)
//   write mode 2: bit n of the CPU byte, as all ones or zeros, for plane n; function; bit mask
//   write mode 3: the set/reset bits for every plane; function; bit mask ANDed with the rotated CPU byte
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vga/graphics_controller.h"
#include "vga/sequencer.h"

namespace pc::vga {

class PlanarMemory {
 public:
  static constexpr int kPlaneCount = 4;
  static constexpr uint32_t kPlaneSizeBytes = 0x10000;

  // Zeroes the planes and the latches.
  void Clear();

  uint8_t Read(uint16_t offset, const GraphicsController& graphics);
  void Write(uint16_t offset, uint8_t value, const GraphicsController& graphics, const Sequencer& sequencer);
  // `size` consecutive reads or writes from offset (offset + size <= kPlaneSizeBytes), with the same
  // result as one call per byte: the registers do not change during a run.
  void ReadRun(uint16_t offset, uint8_t* data, size_t size, const GraphicsController& graphics);
  void WriteRun(uint16_t offset, const uint8_t* data, size_t size, const GraphicsController& graphics,
                const Sequencer& sequencer);
  // Read then write back the value read, for each byte of the run in turn.
  void ReadWriteBackRun(uint16_t offset, size_t size, const GraphicsController& graphics,
                        const Sequencer& sequencer);

  // Direct access for the display (no latch effects).
  uint8_t plane_byte(int plane, uint16_t offset) const { return planes_[plane][offset]; }
  // For the BIOS services that write the planes without going through the registers.
  uint8_t& plane_byte_ref(int plane, uint16_t offset) { return planes_[plane][offset]; }
  const uint8_t* plane_data(int plane) const { return planes_[plane].data(); }
  uint8_t latch(int plane) const { return latches_[plane]; }
  // The 4-bit value of one pixel of a graphics mode (80 bytes a line).
  uint8_t PixelValue(uint32_t offset, int bit) const;

 private:
  std::array<std::array<uint8_t, kPlaneSizeBytes>, kPlaneCount> planes_{};
  std::array<uint8_t, kPlaneCount> latches_{};
};

}  // namespace pc::vga

/*
 * Carries CPU accesses to the four planes through the latches, as the graphics controller and the
 * sequencer's map mask direct. Read fills the latches and Write combines with whatever they hold,
 * so a write that must keep part of a byte needs a read of that same offset first. The run
 * functions give the result of byte-by-byte calls, copying whole blocks where the registers allow
 * it.
 */
#include "vga/planar_memory.h"

#include <cstring>

namespace pc::vga {
namespace {

uint8_t RotateRight(uint8_t value, uint8_t count) {
  count &= 7;
  if (count == 0) return value;
  // The cast drops what the left shift pushes past bit 7: 81h rotated by 1 is 40h | 80h = C0h.
  return static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

uint8_t Combine(LogicalFunction function, uint8_t data, uint8_t latch) {
  switch (function) {
    case LogicalFunction::kReplace:
      return data;
    case LogicalFunction::kAnd:
      return data & latch;
    case LogicalFunction::kOr:
      return data | latch;
    case LogicalFunction::kXor:
      return data ^ latch;
  }
  return data;
}

uint8_t AllBits(uint8_t bits, int plane) {
  return ((bits >> plane) & 1) != 0 ? 0xFF : 0x00;
}

}  // namespace

void PlanarMemory::Clear() {
  for (auto& plane : planes_)
    plane.fill(0);
  latches_.fill(0);
}

uint8_t PlanarMemory::Read(uint16_t offset, const GraphicsController& graphics) {
  // All four latches load before the read mode is looked at, because a later Write may need any of
  // them.
  for (int plane = 0; plane < kPlaneCount; ++plane)
    latches_[plane] = planes_[plane][offset];
  if (graphics.read_mode() == ReadMode::kPlane) return latches_[graphics.read_map_select()];
  uint8_t matches = 0xFF;
  uint8_t compare = graphics.color_compare();
  uint8_t dont_care = graphics.color_dont_care();
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (((dont_care >> plane) & 1) == 0) continue;
    // XOR leaves 0 where the plane bit equals the compare bit, so the inverse marks matching
    // pixels. If no plane is included, the result stays FFh.
    matches &= static_cast<uint8_t>(~(latches_[plane] ^ AllBits(compare, plane)));
  }
  return matches;
}

void PlanarMemory::Write(uint16_t offset, uint8_t value, const GraphicsController& graphics,
                         const Sequencer& sequencer) {
  const uint8_t map_mask = sequencer.map_mask();
  const WriteMode write_mode = graphics.write_mode();
  // The CPU byte is ignored here; only the address and the map mask matter, so one read and one
  // write copy eight pixels.
  if (write_mode == WriteMode::kLatches) {
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      if (((map_mask >> plane) & 1) != 0) planes_[plane][offset] = latches_[plane];
    }
    return;
  }
  const uint8_t rotated = RotateRight(value, graphics.rotate_count());
  uint8_t bit_mask = graphics.bit_mask();
  // A bit mask of F0h and a rotated byte of 3Ch leave 30h, so only bits 4 and 5 can change.
  if (write_mode == WriteMode::kSetReset) bit_mask &= rotated;
  // The planes that take one bit as all ones or all zeros instead of the rotated byte, and those bits:
  // set/reset where enabled (write mode 0) or everywhere (write mode 3), the CPU byte (write mode 2).
  const uint8_t fixed_planes = write_mode == WriteMode::kCpuData ? graphics.enable_set_reset() : 0x0F;
  const uint8_t fixed_bits = write_mode == WriteMode::kColour ? value : graphics.set_reset();
  const LogicalFunction function = graphics.function();
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (((map_mask >> plane) & 1) == 0) continue;
    const uint8_t latch = latches_[plane];
    const uint8_t data = ((fixed_planes >> plane) & 1) != 0 ? AllBits(fixed_bits, plane) : rotated;
    const uint8_t combined = Combine(function, data, latch);
    // Masked-off bits come from the latch, not from the byte now in the plane: combined FFh, mask
    // 0Fh and latch A5h store AFh.
    planes_[plane][offset] = static_cast<uint8_t>((combined & bit_mask) | (latch & ~bit_mask));
  }
}

void PlanarMemory::ReadRun(uint16_t offset, uint8_t* data, size_t size, const GraphicsController& graphics) {
  // An empty run must leave the latches alone, and size - 1 below would wrap at offset 0.
  if (size == 0) return;
  if (graphics.read_mode() != ReadMode::kPlane) {
    for (size_t i = 0; i < size; ++i)
      data[i] = Read(static_cast<uint16_t>(offset + i), graphics);
    return;
  }
  // Unlike the loop above, the block copy does not wrap at 64 KB, so it depends on the run ending
  // within the plane.
  std::memcpy(data, &planes_[graphics.read_map_select()][offset], size);
  const size_t last = offset + size - 1;
  // Single reads would leave the last byte's values in the latches, so the block copy has to set
  // them too.
  for (int plane = 0; plane < kPlaneCount; ++plane)
    latches_[plane] = planes_[plane][last];
}

void PlanarMemory::WriteRun(uint16_t offset, const uint8_t* data, size_t size,
                            const GraphicsController& graphics, const Sequencer& sequencer) {
  // Write mode 0 with nothing in the way (no rotation, replace, no set/reset, every bit) stores the bytes as
  // they are in each enabled plane and leaves the latches alone.
  const bool plain = graphics.write_mode() == WriteMode::kCpuData && graphics.rotate_count() == 0 &&
                     graphics.function() == LogicalFunction::kReplace && graphics.bit_mask() == 0xFF &&
                     (graphics.enable_set_reset() & sequencer.map_mask()) == 0;
  if (!plain) {
    // Write does not alter the latches, so every byte of the run combines with the same four
    // values.
    for (size_t i = 0; i < size; ++i)
      Write(static_cast<uint16_t>(offset + i), data[i], graphics, sequencer);
    return;
  }
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (((sequencer.map_mask() >> plane) & 1) != 0) std::memcpy(&planes_[plane][offset], data, size);
  }
}

void PlanarMemory::ReadWriteBackRun(uint16_t offset, size_t size, const GraphicsController& graphics,
                                    const Sequencer& sequencer) {
  for (size_t i = 0; i < size; ++i) {
    const auto at = static_cast<uint16_t>(offset + i);
    // Read runs before Write's body, so each byte meets its own latches. A ReadRun followed by a
    // WriteRun would combine them all with the last byte's.
    Write(at, Read(at, graphics), graphics, sequencer);
  }
}

uint8_t PlanarMemory::PixelValue(uint32_t offset, int bit) const {
  uint8_t value = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    // Bits set in planes 0 and 2 alone give 1 + 4 = 5. Masking the offset wraps it within the
    // plane.
    value |= static_cast<uint8_t>(((planes_[plane][offset & 0xFFFF] >> bit) & 1) << plane);
  }
  return value;
}

}  // namespace pc::vga

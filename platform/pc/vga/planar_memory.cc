#include "vga/planar_memory.h"

namespace pc::vga {
namespace {

uint8_t RotateRight(uint8_t value, uint8_t count) {
  count &= 7;
  if (count == 0) return value;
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

// The byte a write gives one plane before the function and the bit mask (write modes 0, 2 and 3).
uint8_t PlaneData(WriteMode mode, const GraphicsController& graphics, int plane, uint8_t value,
                  uint8_t rotated) {
  switch (mode) {
    case WriteMode::kCpuData:
      return ((graphics.enable_set_reset() >> plane) & 1) != 0 ? AllBits(graphics.set_reset(), plane)
                                                               : rotated;
    case WriteMode::kColour:
      return AllBits(value, plane);
    case WriteMode::kSetReset:
    case WriteMode::kLatches:  // handled before: the latches are stored whole
      break;
  }
  return AllBits(graphics.set_reset(), plane);
}

}  // namespace

void PlanarMemory::Clear() {
  for (auto& plane : planes_)
    plane.fill(0);
  latches_.fill(0);
}

uint8_t PlanarMemory::Read(uint16_t offset, const GraphicsController& graphics) {
  for (int plane = 0; plane < kPlaneCount; ++plane)
    latches_[plane] = planes_[plane][offset];
  if (graphics.read_mode() == ReadMode::kPlane) return latches_[graphics.read_map_select()];
  uint8_t matches = 0xFF;
  uint8_t compare = graphics.color_compare();
  uint8_t dont_care = graphics.color_dont_care();
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (((dont_care >> plane) & 1) == 0) continue;
    matches &= static_cast<uint8_t>(~(latches_[plane] ^ AllBits(compare, plane)));
  }
  return matches;
}

void PlanarMemory::Write(uint16_t offset, uint8_t value, const GraphicsController& graphics,
                         const Sequencer& sequencer) {
  const uint8_t map_mask = sequencer.map_mask();
  const WriteMode write_mode = graphics.write_mode();
  if (write_mode == WriteMode::kLatches) {
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      if (((map_mask >> plane) & 1) != 0) planes_[plane][offset] = latches_[plane];
    }
    return;
  }
  const uint8_t rotated = RotateRight(value, graphics.rotate_count());
  uint8_t bit_mask = graphics.bit_mask();
  if (write_mode == WriteMode::kSetReset) bit_mask &= rotated;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (((map_mask >> plane) & 1) == 0) continue;
    const uint8_t data = PlaneData(write_mode, graphics, plane, value, rotated);
    const uint8_t combined = Combine(graphics.function(), data, latches_[plane]);
    planes_[plane][offset] = static_cast<uint8_t>((combined & bit_mask) | (latches_[plane] & ~bit_mask));
  }
}

uint8_t PlanarMemory::PixelValue(uint32_t offset, int bit) const {
  uint8_t value = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    value |= static_cast<uint8_t>(((planes_[plane][offset & 0xFFFF] >> bit) & 1) << plane);
  }
  return value;
}

}  // namespace pc::vga

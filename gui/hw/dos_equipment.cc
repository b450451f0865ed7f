/*
 * Fetches the 16-bit equipment word from the BIOS data area at 0040:0010 and lets
 * DecodeEquipmentWord split it into the three counts.
 */
#include "gui/hw/dos_services.h"
#include "platform/pc/bus.h"

namespace kova {
namespace {
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kEquipmentWordOffset = 0x0010;
}  // namespace

void EquipmentInfo(int16_t& floppies, int16_t& printers, int16_t& serial_ports) {
  DecodeEquipmentWord(pc::MemRead16(kBiosDataSegment, kEquipmentWordOffset), floppies, printers,
                      serial_ports);
}

}  // namespace kova

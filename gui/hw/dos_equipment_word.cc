#include "gui/hw/dos_services.h"

namespace kova {

// Equipment word bits: 0 diskette drives present, 6-7 diskette drives - 1, 9-11 serial ports,
// 14-15 printers.
void DecodeEquipmentWord(uint16_t word, int16_t& floppies, int16_t& printers, int16_t& serial_ports) {
  floppies = static_cast<int16_t>(((word >> 6) & 0x3) + 1);
  printers = static_cast<int16_t>((word >> 14) & 0x3);
  serial_ports = static_cast<int16_t>((word >> 9) & 0x7);
}

}  // namespace kova

/*
 * Reads the BIOS timer tick count as a signed 32-bit value.
 */
#include "gui/hw/bios_services.h"
#include "platform/pc/bus.h"

namespace kova {

int32_t BiosTicks() {
  return static_cast<int32_t>(pc::MemRead32(kBiosDataSegment, kBiosTimerTicks));
}

}  // namespace kova

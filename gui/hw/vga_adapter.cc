#include "gui/hw/vga_adapter.h"

#include "gui/hw/bios_services.h"
#include "platform/pc/bus.h"

namespace kova {
namespace {

// The answer of the first detection that found something; process-wide, as the adapter does not change
// while the program runs.
int16_t g_adapter_type = 0;

constexpr uint16_t kMonochromeStatus = 0x3BA;  // bit 7: vertical retrace
constexpr uint16_t kMonochromeCrtc = 0x3B4;
constexpr int kRetraceProbes = 32768;

bool ControllerIsMonochrome() {
  return (pc::MemRead16(kBiosDataSegment, kBiosCrtcBase) & 0xFF) == (kMonochromeCrtc & 0xFF);
}

// Video BIOS 1A00h: true when supported (AL = 1Ah); `display` := the active display code (BL).
bool DisplayCombination(uint8_t& display, uint8_t& al) {
  pc::Registers r;
  r.ax = 0x1A00;
  pc::CallInterrupt(0x10, r);
  al = static_cast<uint8_t>(r.ax & 0xFF);
  display = static_cast<uint8_t>(r.bx & 0xFF);
  return al == 0x1A;
}

int16_t Detect() {
  int16_t flags = 0;
  const uint8_t first = pc::PortIn8(kMonochromeStatus) & 0x80;
  for (int i = 1; i < kRetraceProbes; ++i) {
    if ((pc::PortIn8(kMonochromeStatus) & 0x80) != first) {
      flags |= 1;
      break;
    }
  }

  uint8_t display = 0, al = 0;
  if (DisplayCombination(display, al)) {
    if (display == 7) return flags | (ControllerIsMonochrome() ? 16 : 512);
    if (display == 8) return flags | (ControllerIsMonochrome() ? 16 : 32);
  }

  // EGA information: BL comes back changed when an EGA (or later) answers. CL = switch settings,
  // BH = 0 colour, 1 monochrome.
  pc::Registers r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  pc::CallInterrupt(0x10, r);
  if ((r.bx & 0xFF) != 0x10) {
    const bool colour = (r.bx >> 8) == 0;
    const bool high_switches = (r.cx & 0x06) == 0x06;
    if (high_switches && colour) return flags | 256;
    if (!high_switches) return flags | (colour ? 8 : 4);
  }

  if (ControllerIsMonochrome()) return flags;
  DisplayCombination(display, al);
  if (al == 0) return flags | 2;
  return flags | (display == 0x0B ? 64 : 128);
}

}  // namespace

int16_t VideoAdapterType() {
  if (g_adapter_type != 0) return g_adapter_type;
  g_adapter_type |= Detect();
  return g_adapter_type;
}

void VideoAdapterTypeForget() {
  g_adapter_type = 0;
}

}  // namespace kova

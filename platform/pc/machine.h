// The one stand-in PC of the process: real-mode memory, the VGA units, the mouse driver and the link to
// the host. The program side reaches it through bus.h, the host side through host_link.h; the services
// of the BIOS and the drivers are implemented in the files beside this one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mouse_driver.h"
#include "platform/pc/host_link.h"
#include "vga/attribute_controller.h"
#include "vga/dac.h"
#include "vga/graphics_controller.h"
#include "vga/planar_memory.h"
#include "vga/sequencer.h"

namespace pc {

struct Machine {
  static constexpr uint32_t kMemorySizeBytes = 0x100000;

  std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySizeBytes, 0);
  vga::Sequencer sequencer;
  vga::GraphicsController graphics;
  vga::AttributeController attribute;
  vga::Dac dac;
  vga::PlanarMemory planes;
  uint8_t misc_output = 0x63;
  uint8_t crtc_index = 0;
  std::array<uint8_t, 0x19> crtc{};
  uint32_t status_reads = 0;  // port 3DAh: retrace and display enable alternate per read

  MouseDriver mouse;
  HostLink* host = nullptr;
  uint64_t generation = 1;
  uint8_t mode = 0x03;  // the current BIOS video mode

  bool text_mode() const { return mode == 0x03; }
  int screen_width() const { return 640; }
  int screen_height() const { return mode == 0x12 ? 480 : mode == 0x10 ? 350 : 400; }
  // Bytes of one plane that the visible graphics page covers.
  uint32_t visible_page_bytes() const { return static_cast<uint32_t>(screen_height()) * 80; }

  void Changed() { ++generation; }

  // Plain RAM access for the services (no latch or timer effects), little-endian.
  uint8_t Peek8(uint32_t linear) const { return memory[linear & 0xFFFFF]; }
  uint16_t Peek16(uint32_t linear) const {
    return static_cast<uint16_t>(Peek8(linear) | (Peek8(linear + 1) << 8));
  }
  void Poke8(uint32_t linear, uint8_t value) { memory[linear & 0xFFFFF] = value; }
  void Poke16(uint32_t linear, uint16_t value) {
    Poke8(linear, static_cast<uint8_t>(value));
    Poke8(linear + 1, static_cast<uint8_t>(value >> 8));
  }
  uint8_t Bda8(uint16_t offset) const { return Peek8(0x400u + offset); }
  uint16_t Bda16(uint16_t offset) const { return Peek16(0x400u + offset); }
  void SetBda8(uint16_t offset, uint8_t value) { Poke8(0x400u + offset, value); }
  void SetBda16(uint16_t offset, uint16_t value) { Poke16(0x400u + offset, value); }
  void SetVector(uint8_t number, uint16_t segment, uint16_t offset) {
    Poke16(number * 4u, offset);
    Poke16(number * 4u + 2, segment);
  }
};

// The machine, built (in text mode, with the ROM fonts loaded) on first use. Inline: every port and
// memory access of the program asks for it.
Machine* CreateMachine();
inline Machine& TheMachine() {
  static Machine* const machine = CreateMachine();
  return *machine;
}

// Lets the host deliver input and time (see HostLink::Poll); nothing without a host.
void PollHost();

// The services behind CallInterrupt.
void VideoBiosCall(Machine& machine, Registers& registers);
void KeyboardBiosCall(Machine& machine, Registers& registers);
// The character, cursor, scroll and pixel functions of INT 10h; false for a function it does not serve.
bool TextServiceCall(Machine& machine, Registers& registers);
// Sets a BIOS video mode (03h, 10h, 12h; bit 7 keeps video memory); false for a mode not provided.
bool SetVideoMode(Machine& machine, uint8_t mode_and_flags);
// Power-on state of memory, BIOS data, vectors and ROM.
void InitializeBiosData(Machine& machine);

}  // namespace pc

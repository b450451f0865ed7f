// The program side of the stand-in PC: I/O ports, real-mode memory and software interrupts. Code above
// the platform (the toolkit's hardware services) talks to the machine only through these calls, as the
// original talked to the hardware, so it keeps its shape:
//
//   PortOut8(0x3C4, 2); PortOut8(0x3C5, 0x0F);       // sequencer map mask: all planes
//   MemWrite8(0xA000, offset, 0xFF);                  // a write to video memory goes through the VGA model
//   Registers r{}; r.ax = 0x0012; CallInterrupt(0x10, r);   // BIOS: set mode 12h
//
// Real-mode memory is a 1 MB address space addressed by segment:offset (linear = segment * 16 + offset,
// wrapping at 1 MB):
//   0000:0000  interrupt vectors (1Fh and 43h point at the graphics fonts)
//   0040:0000  BIOS data area: equipment word (10h), keyboard flags (17h), keyboard buffer head/tail
//              (1Ah/1Ch) and buffer (1Eh..3Dh), video mode (49h), columns (4Ah), timer ticks (6Ch, a read
//              gives the current BIOS tick count), rows - 1 (84h), character height (85h). A read of the
//              tick count, the keyboard flags or the buffer tail lets the host poll first (these are the
//              places the PC's interrupts change), so a loop watching them sees input and time arrive.
//   A000:0000  video memory, 64 KB per plane, through the VGA model (latches, read and write modes)
//   B800:0000  text-mode video memory
//   C000:0000  video ROM: the 8x8, 8x14 and 8x16 character sets
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Ports of the VGA model.
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kGraphicsIndex = 0x3CE;
inline constexpr uint16_t kGraphicsData = 0x3CF;
inline constexpr uint16_t kAttributeIndexData = 0x3C0;
inline constexpr uint16_t kAttributeDataRead = 0x3C1;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kDacPelMask = 0x3C6;
inline constexpr uint16_t kInputStatus1 = 0x3DA;      // a read also resets the attribute flip-flop
inline constexpr uint16_t kMonochromeStatus = 0x3BA;  // no monochrome adapter: reads FFh, bit 7 never changes

void PortOut8(uint16_t port, uint8_t value);
// A word write: the low byte to port, the high byte to port + 1 (index and data in one OUT).
void PortOut16(uint16_t port, uint16_t value);
uint8_t PortIn8(uint16_t port);

uint8_t MemRead8(uint16_t segment, uint16_t offset);
void MemWrite8(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t MemRead16(uint16_t segment, uint16_t offset);
void MemWrite16(uint16_t segment, uint16_t offset, uint16_t value);
uint32_t MemRead32(uint16_t segment, uint16_t offset);
// Byte runs, one MemRead8 / MemWrite8 per byte (the offset wraps within the segment): for handing tables
// to the services (a pointer shape at ES:DX, a palette block) and reading their answers.
void MemReadBytes(uint16_t segment, uint16_t offset, uint8_t* data, size_t size);
void MemWriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data, size_t size);
// Each of `size` bytes read and the value read written back to it, byte after byte, as a planar drawing
// loop does to let the latches and the function combine a colour into the planes: the same result as
// MemRead8 then MemWrite8 for every offset in turn.
void MemReadWriteBack(uint16_t segment, uint16_t offset, size_t size);

// The registers of a software interrupt call, in and out.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;  // bit 0: carry; bit 6: zero (INT 16h AH=01h/11h: set when no key waits)
};
inline constexpr uint16_t kCarryFlag = 0x0001;
inline constexpr uint16_t kZeroFlag = 0x0040;

// The services of the stand-in BIOS and drivers: 10h video (mode set, palette registers and DAC, the
// display-combination and EGA information queries, character generator and font-pointer queries), 16h
// keyboard, 33h mouse driver. An interrupt or function that is not provided leaves the registers as they
// were, as an empty vector would.
void CallInterrupt(uint8_t number, Registers& registers);

}  // namespace pc

// The bus of the stand-in PC: memory map, I/O ports and interrupt dispatch.
//
// Memory map (linear addresses):
//   00000-9FFFF  RAM (vectors, BIOS data area, and from 0050:0000 free for the program)
//   A0000-AFFFF  VGA planes through the graphics controller (latches, read and write modes)
//   B0000-B7FFF  nothing (no monochrome adapter): reads FFh, writes are lost
//   B8000-BFFFF  text-mode video memory (character, attribute)
//   C0000-FFFFF  ROM: the video BIOS fonts; writes are lost
// The four bytes of the timer tick count at 0040:006C are read from the clock at the moment of the read.
#include "machine.h"

#include <cstring>

#include "bios_data.h"
#include "platform/clock.h"
#include "platform/pc/bus.h"
#include "rom_fonts.h"

namespace pc {
namespace {

bool IsTimerByte(uint32_t linear) {
  return linear >= bios::kTimerTicksLinear && linear < bios::kTimerTicksLinear + 4;
}

// Reads one byte; `ticks` is the tick count read once for a multi-byte access of the timer.
uint8_t ReadByte(Machine& machine, uint32_t linear, uint32_t ticks) {
  linear &= 0xFFFFF;
  if (linear >= bios::kVideoMemoryLinear && linear < bios::kMonochromeMemoryLinear) {
    return machine.planes.Read(static_cast<uint16_t>(linear - bios::kVideoMemoryLinear), machine.graphics);
  }
  if (linear >= bios::kMonochromeMemoryLinear && linear < bios::kTextMemoryLinear) return 0xFF;
  if (IsTimerByte(linear)) return static_cast<uint8_t>(ticks >> (8 * (linear - bios::kTimerTicksLinear)));
  return machine.memory[linear];
}

// The places that the PC's own interrupts change behind the program's back: the keyboard flags and the
// buffer tail (keyboard interrupt) and the tick count (timer). Here input and time arrive only when the
// host polls, so a read of one of them lets the host poll first; a program that waits by watching them
// (Alt held until released, a key count, the clock) then sees them change.
bool IsAsynchronousByte(uint32_t linear) {
  constexpr uint32_t kFlags = bios::Linear(bios::kDataSegment, bios::kKeyboardFlags);
  constexpr uint32_t kTail = bios::Linear(bios::kDataSegment, bios::kKeyboardTail);
  return IsTimerByte(linear) || linear == kFlags || linear == kTail || linear == kTail + 1;
}

// All of them lie in the BIOS data area, between the keyboard flags and the end of the tick count.
constexpr uint32_t kFirstAsynchronousLinear = bios::Linear(bios::kDataSegment, bios::kKeyboardFlags);
constexpr uint32_t kEndAsynchronousLinear = bios::kTimerTicksLinear + 4;
static_assert(bios::Linear(bios::kDataSegment, bios::kKeyboardTail) > kFirstAsynchronousLinear &&
              bios::Linear(bios::kDataSegment, bios::kKeyboardTail) + 1 < kEndAsynchronousLinear);

// True when the `size` bytes from `linear` (no wrap at 1 MB) miss every asynchronous byte.
bool MissesAsynchronousBytes(uint32_t linear, uint32_t size) {
  return linear >= kEndAsynchronousLinear || linear + size <= kFirstAsynchronousLinear;
}

// Polls the host when the access of `size` bytes touches such a place; returns the tick count read once
// for the access (0 when it does not touch the timer).
uint32_t TicksIfNeeded(uint32_t linear, uint32_t size) {
  if (linear + size <= 0x100000 && MissesAsynchronousBytes(linear, size)) return 0;
  bool polled = false;
  for (uint32_t i = 0; i < size; ++i) {
    uint32_t at = (linear + i) & 0xFFFFF;
    if (!IsAsynchronousByte(at)) continue;
    if (!polled) PollHost();
    polled = true;
    if (IsTimerByte(at)) return platform::BiosTicks();
  }
  return 0;
}

void WriteByte(Machine& machine, uint32_t linear, uint8_t value) {
  linear &= 0xFFFFF;
  if (linear >= bios::kVideoMemoryLinear && linear < bios::kMonochromeMemoryLinear) {
    auto offset = static_cast<uint16_t>(linear - bios::kVideoMemoryLinear);
    machine.planes.Write(offset, value, machine.graphics, machine.sequencer);
    if (!machine.text_mode() && offset < machine.visible_page_bytes()) machine.Changed();
    return;
  }
  if (linear >= bios::kMonochromeMemoryLinear && linear < bios::kTextMemoryLinear) return;
  if (linear >= bios::kRomStartLinear) return;
  if (IsTimerByte(linear)) return;
  machine.memory[linear] = value;
  if (linear >= bios::kTextMemoryLinear && machine.text_mode() &&
      linear < bios::kTextMemoryLinear + 80 * 25 * 2) {
    machine.Changed();
  }
}

// A run of `size` bytes from `linear` that lies wholly in video memory (kVideo), wholly in plain RAM
// below it and clear of the asynchronous bytes (kRam), or anything else (kMixed: byte by byte).
enum class RunKind { kVideo, kRam, kMixed };

RunKind KindOfRun(uint16_t segment, uint16_t offset, size_t size) {
  if (size > 0x10000u - offset) return RunKind::kMixed;  // wraps within the segment
  const uint32_t start = (static_cast<uint32_t>(segment) << 4) + offset;
  const uint64_t end = uint64_t{start} + size;
  if (start >= bios::kVideoMemoryLinear && end <= bios::kMonochromeMemoryLinear) return RunKind::kVideo;
  if (end <= bios::kVideoMemoryLinear && MissesAsynchronousBytes(start, static_cast<uint32_t>(size))) {
    return RunKind::kRam;
  }
  return RunKind::kMixed;
}

}  // namespace

Machine* CreateMachine() {
  auto* created = new Machine();
  InitializeBiosData(*created);
  return created;
}

void PollHost() {
  Machine& machine = TheMachine();
  if (machine.host != nullptr) machine.host->Poll();
}

void SetHost(HostLink* host) {
  TheMachine().host = host;
}

void ResetMachine() {
  Machine& machine = TheMachine();
  uint64_t generation = machine.generation;
  HostLink* host = machine.host;
  machine.~Machine();
  new (&machine) Machine();
  machine.host = host;
  machine.generation = generation + 1;
  InitializeBiosData(machine);
}

uint8_t MemRead8(uint16_t segment, uint16_t offset) {
  uint32_t linear = bios::Linear(segment, offset);
  Machine& machine = TheMachine();
  if (linear - bios::kVideoMemoryLinear < vga::PlanarMemory::kPlaneSizeBytes) {  // the common case first
    return machine.planes.Read(static_cast<uint16_t>(linear - bios::kVideoMemoryLinear), machine.graphics);
  }
  return ReadByte(machine, linear, TicksIfNeeded(linear, 1));
}

// Multi-byte accesses take their bytes at offset, offset + 1, ... within the segment (offset FFFFh is
// followed by offset 0 of the same segment, as on the processor).
uint16_t MemRead16(uint16_t segment, uint16_t offset) {
  uint32_t linear = bios::Linear(segment, offset);
  uint32_t ticks = TicksIfNeeded(linear, 2);
  Machine& machine = TheMachine();
  uint32_t next = bios::Linear(segment, static_cast<uint16_t>(offset + 1));
  return static_cast<uint16_t>(ReadByte(machine, linear, ticks) | (ReadByte(machine, next, ticks) << 8));
}

uint32_t MemRead32(uint16_t segment, uint16_t offset) {
  uint32_t linear = bios::Linear(segment, offset);
  uint32_t ticks = TicksIfNeeded(linear, 4);
  Machine& machine = TheMachine();
  uint32_t value = 0;
  for (uint16_t i = 0; i < 4; ++i) {
    uint32_t at = bios::Linear(segment, static_cast<uint16_t>(offset + i));
    value |= static_cast<uint32_t>(ReadByte(machine, at, ticks)) << (8 * i);
  }
  return value;
}

void MemWrite8(uint16_t segment, uint16_t offset, uint8_t value) {
  WriteByte(TheMachine(), bios::Linear(segment, offset), value);
}

void MemWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  Machine& machine = TheMachine();
  WriteByte(machine, bios::Linear(segment, offset), static_cast<uint8_t>(value));
  WriteByte(machine, bios::Linear(segment, static_cast<uint16_t>(offset + 1)),
            static_cast<uint8_t>(value >> 8));
}

// A run that stays inside video memory or plain RAM is done at once, with the same result as byte by
// byte (the latches end as the last byte's read or write leaves them).
void MemReadBytes(uint16_t segment, uint16_t offset, uint8_t* data, size_t size) {
  if (size == 0) return;
  Machine& machine = TheMachine();
  const uint32_t start = bios::Linear(segment, offset);
  switch (KindOfRun(segment, offset, size)) {
    case RunKind::kVideo:
      machine.planes.ReadRun(static_cast<uint16_t>(start - bios::kVideoMemoryLinear), data, size,
                             machine.graphics);
      return;
    case RunKind::kRam:
      std::memcpy(data, &machine.memory[start], size);
      return;
    case RunKind::kMixed:
      break;
  }
  for (size_t i = 0; i < size; ++i)
    data[i] = MemRead8(segment, static_cast<uint16_t>(offset + i));
}

void MemWriteBytes(uint16_t segment, uint16_t offset, const uint8_t* data, size_t size) {
  if (size == 0) return;
  Machine& machine = TheMachine();
  const uint32_t start = bios::Linear(segment, offset);
  switch (KindOfRun(segment, offset, size)) {
    case RunKind::kVideo: {
      const auto plane_offset = static_cast<uint16_t>(start - bios::kVideoMemoryLinear);
      machine.planes.WriteRun(plane_offset, data, size, machine.graphics, machine.sequencer);
      if (!machine.text_mode() && plane_offset < machine.visible_page_bytes()) machine.Changed();
      return;
    }
    case RunKind::kRam:
      std::memcpy(&machine.memory[start], data, size);
      return;
    case RunKind::kMixed:
      break;
  }
  for (size_t i = 0; i < size; ++i)
    MemWrite8(segment, static_cast<uint16_t>(offset + i), data[i]);
}

void MemReadWriteBack(uint16_t segment, uint16_t offset, size_t size) {
  if (size == 0) return;
  Machine& machine = TheMachine();
  if (KindOfRun(segment, offset, size) == RunKind::kVideo) {
    const auto plane_offset = static_cast<uint16_t>(bios::Linear(segment, offset) - bios::kVideoMemoryLinear);
    machine.planes.ReadWriteBackRun(plane_offset, size, machine.graphics, machine.sequencer);
    if (!machine.text_mode() && plane_offset < machine.visible_page_bytes()) machine.Changed();
    return;
  }
  for (size_t i = 0; i < size; ++i) {
    const auto at = static_cast<uint16_t>(offset + i);
    MemWrite8(segment, at, MemRead8(segment, at));
  }
}

void PortOut8(uint16_t port, uint8_t value) {
  Machine& machine = TheMachine();
  switch (port) {
    case kAttributeIndexData:
      machine.attribute.Write(value);
      machine.Changed();
      break;
    case 0x3C2:
      machine.misc_output = value;
      break;
    case kSequencerIndex:
      machine.sequencer.WriteIndex(value);
      break;
    case kSequencerData:
      machine.sequencer.WriteData(value);
      break;
    case kDacPelMask:
      machine.dac.set_pel_mask(value);
      machine.Changed();
      break;
    case kDacReadIndex:
      machine.dac.WriteReadIndex(value);
      break;
    case kDacWriteIndex:
      machine.dac.WriteWriteIndex(value);
      break;
    case kDacData:
      machine.dac.WriteData(value);
      machine.Changed();
      break;
    case kGraphicsIndex:
      machine.graphics.WriteIndex(value);
      break;
    case kGraphicsData:
      machine.graphics.WriteData(value);
      break;
    case 0x3D4:
      machine.crtc_index = value;
      break;
    case 0x3D5:
      if (machine.crtc_index < machine.crtc.size()) machine.crtc[machine.crtc_index] = value;
      break;
    default:
      break;  // no device: the write is lost
  }
}

void PortOut16(uint16_t port, uint16_t value) {
  // The index/data pairs that every drawing call programs go straight to their unit.
  if (port == kGraphicsIndex || port == kSequencerIndex) {
    Machine& machine = TheMachine();
    if (port == kGraphicsIndex) {
      machine.graphics.WriteIndex(static_cast<uint8_t>(value));
      machine.graphics.WriteData(static_cast<uint8_t>(value >> 8));
    } else {
      machine.sequencer.WriteIndex(static_cast<uint8_t>(value));
      machine.sequencer.WriteData(static_cast<uint8_t>(value >> 8));
    }
    return;
  }
  PortOut8(port, static_cast<uint8_t>(value));
  PortOut8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t PortIn8(uint16_t port) {
  Machine& machine = TheMachine();
  switch (port) {
    case kAttributeIndexData:
      return machine.attribute.ReadIndex();
    case kAttributeDataRead:
      return machine.attribute.ReadData();
    case 0x3CC:
      return machine.misc_output;
    case kSequencerIndex:
      return machine.sequencer.ReadIndex();
    case kSequencerData:
      return machine.sequencer.ReadData();
    case kDacPelMask:
      return machine.dac.pel_mask();
    case kDacReadIndex:
      return machine.dac.ReadState();
    case kDacWriteIndex:
      return machine.dac.ReadWriteIndex();
    case kDacData:
      return machine.dac.ReadData();
    case kGraphicsIndex:
      return machine.graphics.ReadIndex();
    case kGraphicsData:
      return machine.graphics.ReadData();
    case 0x3D4:
      return machine.crtc_index;
    case 0x3D5:
      return machine.crtc_index < machine.crtc.size() ? machine.crtc[machine.crtc_index] : 0xFF;
    case kInputStatus1: {
      // Vertical retrace (bit 3) and display enable (bit 0) change on every read, so that a program
      // waiting for the start or the end of a retrace never waits long.
      machine.attribute.ResetFlipFlop();
      ++machine.status_reads;
      return (machine.status_reads & 1) != 0 ? 0x09 : 0x00;
    }
    case kMonochromeStatus:
      return 0xFF;  // no monochrome adapter: an open bus that never toggles
    default:
      return 0xFF;
  }
}

void CallInterrupt(uint8_t number, Registers& registers) {
  Machine& machine = TheMachine();
  // A vector whose segment is 0 has no handler (a program may clear vector 33h to run without a mouse).
  if (machine.Peek16(bios::VectorAddress(number) + 2) == 0) return;
  switch (number) {
    case 0x10:
      VideoBiosCall(machine, registers);
      break;
    case 0x16:
      KeyboardBiosCall(machine, registers);
      break;
    case 0x33:
      if (machine.mouse.Call(registers)) machine.Changed();
      break;
    default:
      break;
  }
}

// Host side: mouse input and the pointer.

void MouseMotion(int x, int y) {
  Machine& machine = TheMachine();
  if (machine.mouse.Move(x, y) && machine.mouse.visible()) machine.Changed();
}

void MouseButtons(int buttons) {
  TheMachine().mouse.SetButtons(buttons);
}

PointerView Pointer() {
  const MouseDriver& mouse = TheMachine().mouse;
  PointerView view;
  view.visible = mouse.visible();
  view.x = mouse.x();
  view.y = mouse.y();
  view.hot_x = mouse.hot_x();
  view.hot_y = mouse.hot_y();
  for (int i = 0; i < 16; ++i) {
    view.screen_mask[i] = mouse.screen_mask()[i];
    view.cursor_mask[i] = mouse.cursor_mask()[i];
  }
  return view;
}

}  // namespace pc

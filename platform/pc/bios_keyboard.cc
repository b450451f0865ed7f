// The keyboard BIOS (INT 16h) and the host's key input. The keys wait in the BIOS buffer at 0040:001E
// (16 words, one always left free, so 15 keys), between the head (0040:001A, the next key to read) and the
// tail (0040:001C, where the next key goes); programs may rewrite head, tail and buffer themselves.
#include "bios_data.h"
#include "machine.h"
#include "platform/pc/host_link.h"

namespace pc {
namespace {

constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
// Extended flags (0040:0018): the left-hand keys held.
constexpr uint8_t kLeftCtrlHeld = 0x01;
constexpr uint8_t kLeftAltHeld = 0x02;

uint16_t BufferStart(const Machine& machine) {
  uint16_t start = machine.Bda16(bios::kKeyboardBufferStartPointer);
  return start == 0 ? bios::kKeyboardBufferStart : start;
}

uint16_t BufferEnd(const Machine& machine) {
  uint16_t end = machine.Bda16(bios::kKeyboardBufferEndPointer);
  return end <= BufferStart(machine) ? bios::kKeyboardBufferEnd : end;
}

uint16_t Advance(const Machine& machine, uint16_t pointer) {
  pointer = static_cast<uint16_t>(pointer + 2);
  return pointer >= BufferEnd(machine) ? BufferStart(machine) : pointer;
}

bool KeyWaiting(const Machine& machine) {
  return machine.Bda16(bios::kKeyboardHead) != machine.Bda16(bios::kKeyboardTail);
}

uint16_t NextKey(const Machine& machine) {
  return machine.Bda16(machine.Bda16(bios::kKeyboardHead));
}

// The standard services (00h, 01h) report the extended keys of the enhanced keyboard (character E0h) with
// character 0, as the old keyboard had them.
uint16_t Standard(uint16_t key) {
  return (key & 0xFF) == 0xE0 ? static_cast<uint16_t>(key & 0xFF00) : key;
}

void SetFlag(uint16_t place, uint8_t bits, bool on) {
  Machine& machine = TheMachine();
  uint8_t flags = machine.Bda8(place);
  machine.SetBda8(place, on ? (flags | bits) : (flags & ~bits));
}

}  // namespace

void KeyboardBiosCall(Machine& machine, Registers& r) {
  uint8_t function = static_cast<uint8_t>(r.ax >> 8);
  switch (function) {
    case 0x00:
    case 0x10: {  // wait for a key and take it
      PollHost();
      // Without a host no key can ever arrive: answer "no key" (0) instead of waiting for ever.
      while (!KeyWaiting(machine) && machine.host != nullptr)
        PollHost();
      if (!KeyWaiting(machine)) {
        r.ax = 0;
        break;
      }
      uint16_t key = NextKey(machine);
      machine.SetBda16(bios::kKeyboardHead, Advance(machine, machine.Bda16(bios::kKeyboardHead)));
      r.ax = function == 0x00 ? Standard(key) : key;
      break;
    }
    case 0x01:
    case 0x11:  // is a key waiting? ZF clear and AX = the key (left in the buffer), else ZF set
      PollHost();
      if (KeyWaiting(machine)) {
        uint16_t key = NextKey(machine);
        r.ax = function == 0x01 ? Standard(key) : key;
        r.flags &= static_cast<uint16_t>(~kZeroFlag);
      } else {
        r.flags |= kZeroFlag;
      }
      break;
    case 0x02:  // AL = the shift flags
      PollHost();
      r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | machine.Bda8(bios::kKeyboardFlags));
      break;
    case 0x12:  // AL = the shift flags, AH = the extended flags
      PollHost();
      r.ax = static_cast<uint16_t>((machine.Bda8(bios::kKeyboardFlags2) << 8) |
                                   machine.Bda8(bios::kKeyboardFlags));
      break;
    case 0x05: {  // store CH scan code, CL character; AL = 0 stored, 1 buffer full
      uint16_t tail = machine.Bda16(bios::kKeyboardTail);
      uint16_t next = Advance(machine, tail);
      if (next == machine.Bda16(bios::kKeyboardHead)) {
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 1);
      } else {
        machine.SetBda16(tail, r.cx);
        machine.SetBda16(bios::kKeyboardTail, next);
        r.ax = r.ax & 0xFF00;
      }
      break;
    }
    default:
      break;
  }
}

void KeyboardPress(uint8_t scan_code, uint8_t character) {
  Machine& machine = TheMachine();
  uint16_t tail = machine.Bda16(bios::kKeyboardTail);
  if (tail < BufferStart(machine) || tail >= BufferEnd(machine) || (tail & 1) != (BufferStart(machine) & 1)) {
    return;  // a tail a program left outside the buffer: the key is lost rather than stored anywhere
  }
  uint16_t next = Advance(machine, tail);
  if (next == machine.Bda16(bios::kKeyboardHead)) return;  // full: the BIOS drops the key (and beeps)
  machine.SetBda16(tail, static_cast<uint16_t>((scan_code << 8) | character));
  machine.SetBda16(bios::kKeyboardTail, next);
}

void KeyboardSetAlt(bool down) {
  SetFlag(bios::kKeyboardFlags, kAlt, down);
  SetFlag(bios::kKeyboardFlags2, kLeftAltHeld, down);
}

void KeyboardSetShift(bool down) {
  SetFlag(bios::kKeyboardFlags, kLeftShift, down);
  if (!down) SetFlag(bios::kKeyboardFlags, kRightShift, false);
}

void KeyboardSetCtrl(bool down) {
  SetFlag(bios::kKeyboardFlags, kCtrl, down);
  SetFlag(bios::kKeyboardFlags2, kLeftCtrlHeld, down);
}

}  // namespace pc

#include "gui/hw/keyboard_services.h"

#include "gui/hw/bios_services.h"
#include "gui/hw/interrupt_service.h"
#include "platform/pc/bus.h"

namespace kova {
namespace {

constexpr int kBufferKeys = 15;  // 16 words; one stays free so that head = tail means empty
constexpr uint16_t kZeroFlag = 0x0040;

// The single program thread is the only one touching the buffer between polls: the stand-in keyboard
// interrupt delivers keys only inside a poll (a keyboard or mouse service, a tick read), so the rewrites
// below need no interrupt lock.
void SetHeadTail(uint16_t head, uint16_t tail) {
  pc::MemWrite16(kBiosDataSegment, kBiosKeyboardHead, head);
  pc::MemWrite16(kBiosDataSegment, kBiosKeyboardTail, tail);
}

}  // namespace

int16_t KbAltDown() {
  return (pc::MemRead8(kBiosDataSegment, kBiosKeyboardFlags) & 0x08) ? -1 : 0;
}

void KbFlush() {
  SetHeadTail(kBiosKeyboardBuffer, kBiosKeyboardBuffer);
}

int16_t KbCount() {
  int difference =
      pc::MemRead16(kBiosDataSegment, kBiosKeyboardTail) - pc::MemRead16(kBiosDataSegment, kBiosKeyboardHead);
  if (difference < 0) difference += 32;
  return static_cast<int16_t>(difference / 2);
}

void KbStuff(const std::string& keys) {
  if (keys.empty()) return;
  uint16_t at = kBiosKeyboardBuffer;
  int stored = 0;
  for (size_t i = 0; i < keys.size() && stored < kBufferKeys; ++i) {
    const auto c = static_cast<uint8_t>(keys[i]);
    uint16_t word;
    if (c != 0) {
      word = c;
    } else if (i + 1 < keys.size()) {
      word = static_cast<uint16_t>(static_cast<uint8_t>(keys[++i]) << 8);
    } else {
      break;  // a 0 without its scan byte
    }
    pc::MemWrite16(kBiosDataSegment, at, word);
    at = static_cast<uint16_t>(at + 2);
    ++stored;
  }
  SetHeadTail(kBiosKeyboardBuffer, at);
}

int16_t KbPeek() {
  pc::Registers r;
  r.ax = 0x0100;
  pc::CallInterrupt(0x16, r);
  if (r.flags & kZeroFlag) return 0;
  const uint8_t character = r.ax & 0xFF;
  if (character != 0) return character;
  return static_cast<int16_t>(-(r.ax >> 8));
}

void KbTake() {
  RegisterBlock r;
  int16_t number = 0x16;
  CallInterrupt(number, r, r);
}

}  // namespace kova

/*
 * Wraps interrupt 33h in calls that pass signed words in and out of the driver's registers.
 * MouseReset has to succeed first, because the flag it sets gates the other driver calls. Masks
 * and saved state travel through offset 0 of the one transfer area, so each such transfer
 * overwrites the one before.
 */
#include "gui/hw/mouse_services.h"

#include "gui/hw/bios_services.h"
#include "gui/hw/interrupt_service.h"
#include "platform/pc/bus.h"

namespace kova {
namespace {

constexpr uint8_t kMouseInterrupt = 0x33;
constexpr size_t kCursorMaskBytes = 64;

// Set by MouseReset from the driver's answer; every other routine is inert while it is 0.
uint8_t g_mouse_driver_present = 0;

// DX stays 0 unless given, so with ES at the transfer segment ES:DX points at the bytes ToTransfer
// placed there.
pc::Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
  pc::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  pc::CallInterrupt(kMouseInterrupt, r);
  return r;
}

// Copies the first `count` bytes of `bytes` into the transfer area (the program's data segment) at offset 0.
void ToTransfer(const std::string& bytes, size_t count) {
  pc::MemWriteBytes(kTransferSegment, 0, reinterpret_cast<const uint8_t*>(bytes.data()), count);
}

}  // namespace

void MouseReset(int16_t& result) {
  // The word at 00CEh is the vector's segment; zero means there is no handler to call.
  if (pc::MemRead16(0, kVectorMouseDriver + 2) == 0) {
    result = 0;
  } else {
    result = static_cast<int16_t>(Call(0).ax);
  }
  // An AX of FFFFh leaves FFh here, while a later reset answering 0 turns the other routines off
  // again.
  g_mouse_driver_present = static_cast<uint8_t>(result & 0xFF);
}

void MouseSetCursor(const int16_t& hot_x, const int16_t& hot_y, const std::string& masks) {
  if (!g_mouse_driver_present || masks.size() < kCursorMaskBytes) return;
  ToTransfer(masks, kCursorMaskBytes);
  Call(9, static_cast<uint16_t>(hot_x), static_cast<uint16_t>(hot_y), 0, kTransferSegment);
}

void MouseGetState(int16_t& x, int16_t& y, int16_t& buttons) {
  if (!g_mouse_driver_present) {
    x = y = buttons = 0;
    return;
  }
  const pc::Registers r = Call(3);
  x = static_cast<int16_t>(r.cx);
  y = static_cast<int16_t>(r.dx);
  buttons = static_cast<int16_t>(r.bx & 7);
}

void MouseHide() {
  if (g_mouse_driver_present) Call(2);
}

void MouseShow() {
  if (g_mouse_driver_present) Call(1);
}

void MouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
  if (!g_mouse_driver_present) {
    ax = bx = cx = dx = 0;
    return;
  }
  // A pointer function called this way takes DX as an offset into the transfer area.
  const pc::Registers r = Call(static_cast<uint16_t>(ax), static_cast<uint16_t>(bx),
                               static_cast<uint16_t>(cx), static_cast<uint16_t>(dx), kTransferSegment);
  ax = static_cast<int16_t>(r.ax);
  bx = static_cast<int16_t>(r.bx);
  cx = static_cast<int16_t>(r.cx);
  dx = static_cast<int16_t>(r.dx);
}

int16_t MouseStateSize() {
  if (!g_mouse_driver_present) return 0;
  return static_cast<int16_t>(Call(0x15).bx);
}

int16_t MouseSaveState(std::string& buffer) {
  // Widening through uint16_t keeps a size such as 8000h at 32768, which the 4096 limit then
  // refuses; as a negative number it would pass that check.
  const int size = static_cast<uint16_t>(MouseStateSize());
  if (!g_mouse_driver_present || size > kTransferSize || buffer.size() < static_cast<size_t>(size)) return -1;
  Call(0x16, 0, 0, 0, kTransferSegment);
  // Only the state's bytes are overwritten; a longer buffer keeps its length and tail.
  pc::MemReadBytes(kTransferSegment, 0, reinterpret_cast<uint8_t*>(buffer.data()), static_cast<size_t>(size));
  return 0;
}

int16_t MouseRestoreState(const std::string& buffer) {
  const int size = static_cast<uint16_t>(MouseStateSize());
  if (!g_mouse_driver_present || size > kTransferSize || buffer.size() < static_cast<size_t>(size)) return -1;
  ToTransfer(buffer, static_cast<size_t>(size));
  Call(0x17, 0, 0, 0, kTransferSegment);
  return 0;
}

void MouseForget() {
  g_mouse_driver_present = 0;
}

}  // namespace kova

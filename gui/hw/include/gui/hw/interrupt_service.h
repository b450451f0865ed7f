// Software interrupts with a register block, and the transfer area through which the toolkit hands
// buffers to the BIOS and the mouse driver.
#pragma once

#include <cstdint>

namespace kova {

// Ten 16-bit words in this order (the layout callers fill).
struct RegisterBlock {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
};

// The program's data segment on this machine: a 4 KB area of conventional memory (9000:0000) through which
// strings are passed to interrupt services that take a segment:offset pointer (mouse pointer masks, the
// mouse driver's state). A DS or ES of -1 in CallInterrupt means this segment.
inline constexpr uint16_t kTransferSegment = 0x9000;
inline constexpr uint16_t kTransferSize = 4096;

// Issues interrupt `number` with the registers of `in` and stores the registers after the call into `out`
// (which may be `in`). A DS or ES word of -1 leaves that register at the data segment. A number outside
// 0..255 is answered by setting it to -1; nothing is called.
void CallInterrupt(int16_t& number, const RegisterBlock& in, RegisterBlock& out);

}  // namespace kova

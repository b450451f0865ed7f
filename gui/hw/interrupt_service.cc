#include "gui/hw/interrupt_service.h"

#include "platform/pc/bus.h"

namespace kova {
namespace {

uint16_t U(int16_t v) {
  return static_cast<uint16_t>(v);
}
int16_t S(uint16_t v) {
  return static_cast<int16_t>(v);
}

}  // namespace

void CallInterrupt(int16_t& number, const RegisterBlock& in, RegisterBlock& out) {
  if (number < 0 || number > 255) {
    number = -1;
    return;
  }
  pc::Registers r;
  r.ax = U(in.ax);
  r.bx = U(in.bx);
  r.cx = U(in.cx);
  r.dx = U(in.dx);
  r.bp = U(in.bp);
  r.si = U(in.si);
  r.di = U(in.di);
  r.flags = U(in.flags);
  r.ds = in.ds == -1 ? kTransferSegment : U(in.ds);
  r.es = in.es == -1 ? kTransferSegment : U(in.es);
  // Interrupts 25h and 26h leave the flags on the stack on a real machine; the stand-in services return
  // them in the register set, so there is nothing to remove here.
  pc::CallInterrupt(static_cast<uint8_t>(number), r);
  out.ax = S(r.ax);
  out.bx = S(r.bx);
  out.cx = S(r.cx);
  out.dx = S(r.dx);
  out.bp = S(r.bp);
  out.si = S(r.si);
  out.di = S(r.di);
  out.flags = S(r.flags);
  out.ds = S(r.ds);
  out.es = S(r.es);
}

}  // namespace kova

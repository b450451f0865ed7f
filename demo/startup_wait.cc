#include "startup_wait.h"

#include <cmath>

#include "gui/hw/interrupt_service.h"
#include "gui/hw/keyboard_services.h"
#include "platform/clock.h"

namespace kovademo {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Takes the waiting key (interrupt 16h, function 0).
void TakeKey() {
  int16_t number = 0x16;
  kova::RegisterBlock regs;
  kova::CallInterrupt(number, regs, regs);
}

}  // namespace

void WaitTwoSecondsOrKey() {
  const double start = platform::TimeOfDay();
  // The end time may lie past midnight, where the time of day starts again from 0: the wait is measured
  // as the time gone since the start.
  const double span = std::round(start + 2.0) - start;
  for (;;) {
    if (kova::KbPeek() != 0) {
      TakeKey();
      return;
    }
    double gone = platform::TimeOfDay() - start;
    if (gone < 0) gone += kSecondsPerDay;
    if (gone >= span) return;
  }
}

}  // namespace kovademo

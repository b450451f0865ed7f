// The PC's clock: BIOS timer ticks counted from midnight, the time of day, and a monotonic clock for
// measuring intervals. Everything in the programs that reads time reads it here, so that a headless run can
// replace the host clock with a virtual one that advances only when the program polls.
#pragma once

#include <cstdint>

namespace platform {

// The BIOS timer runs at 1193180 / 65536 Hz (about 18.2065 ticks a second) and wraps at midnight after
// 0x1800B0 ticks.
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// A source of time. The default source is the host's clock; the headless host installs a virtual one.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Nanoseconds from an arbitrary origin; never decreases.
  virtual uint64_t MonotonicNanoseconds() = 0;
  // Local time of day in seconds since midnight, 0 <= t < 86400.
  virtual double SecondsSinceMidnight() = 0;
  // Called by a loop that polls for something (a key, a lock, the mouse) and found nothing: the host clock
  // sleeps for about the given time so that the loop does not burn a core; a virtual clock advances.
  virtual void Pause(uint32_t microseconds) = 0;
};

// The host clock, used unless another source is installed.
ClockSource& HostClock();

// Installs the source every function below reads; nullptr restores the host clock. Not thread-safe: the
// programs are single-threaded and install their source once at start-up.
void SetClockSource(ClockSource* source);
ClockSource& CurrentClock();

// BIOS tick count since midnight, 0 .. kTicksPerDay - 1.
uint32_t BiosTicks();
// Seconds since midnight, as the language's time-of-day function gives it.
double TimeOfDay();
// Monotonic nanoseconds (for elapsed-time measurements).
uint64_t MonotonicNanoseconds();
// One idle step of a polling loop (see ClockSource::Pause).
void PauseBriefly(uint32_t microseconds = 1000);

// Ticks elapsed from `start` to `now`, both BIOS tick counts, across at most one midnight wrap.
inline uint32_t TicksBetween(uint32_t start, uint32_t now) {
  return now >= start ? now - start : now + kTicksPerDay - start;
}

}  // namespace platform

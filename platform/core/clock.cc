/*
 * Answers time and pause requests through one replaceable source, the host's clocks until
 * SetClockSource installs another, so a replacement changes ticks, time of day, monotonic time and
 * pauses together.
 */
#include "platform/clock.h"

#include <cmath>
#include <ctime>

namespace platform {
namespace {

class HostClockSource final : public ClockSource {
 public:
  uint64_t MonotonicNanoseconds() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  }

  double SecondsSinceMidnight() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t now = ts.tv_sec;
    tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
  }

  void Pause(uint32_t microseconds) override {
    timespec ts{};
    ts.tv_sec = microseconds / 1000000u;
    // The remainder keeps tv_nsec below one second, as nanosleep requires: 2500000 becomes 2 s and
    // 500000000 ns.
    ts.tv_nsec = static_cast<long>(microseconds % 1000000u) * 1000L;
    nanosleep(&ts, nullptr);
  }
};

HostClockSource host_clock;
ClockSource* current = &host_clock;

}  // namespace

ClockSource& HostClock() {
  return host_clock;
}

// Only the pointer is kept, so the source must outlive its use; null brings back the host clock.
void SetClockSource(ClockSource* source) {
  current = source != nullptr ? source : &host_clock;
}

ClockSource& CurrentClock() {
  return *current;
}

// The result stays within 0..kTicksPerDay - 1; the negative test precedes the cast, which is
// undefined for such values.
uint32_t BiosTicks() {
  double ticks = std::floor(current->SecondsSinceMidnight() * kTicksPerSecond);
  if (ticks < 0) return 0;
  auto value = static_cast<uint32_t>(ticks);
  return value >= kTicksPerDay ? kTicksPerDay - 1 : value;
}

double TimeOfDay() {
  return current->SecondsSinceMidnight();
}

uint64_t MonotonicNanoseconds() {
  return current->MonotonicNanoseconds();
}

void PauseBriefly(uint32_t microseconds) {
  current->Pause(microseconds);
}

}  // namespace platform

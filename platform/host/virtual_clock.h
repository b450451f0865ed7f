// The clock of a headless run: it starts at a fixed time of day and moves only when the program polls
// (Advance) or pauses (Pause), so the same program and script always see the same times.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace host {

class VirtualClock final : public platform::ClockSource {
 public:
  // Starts at 09:00:00.
  static constexpr double kStartSecondsSinceMidnight = 9 * 3600.0;

  uint64_t MonotonicNanoseconds() override { return elapsed_ns_; }
  double SecondsSinceMidnight() override;
  void Pause(uint32_t microseconds) override { Advance(uint64_t{microseconds} * 1000u); }

  void Advance(uint64_t nanoseconds) { elapsed_ns_ += nanoseconds; }
  uint64_t ElapsedNanoseconds() const { return elapsed_ns_; }

 private:
  uint64_t elapsed_ns_ = 0;
};

}  // namespace host

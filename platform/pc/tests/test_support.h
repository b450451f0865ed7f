// Helpers shared by the machine's tests: register shorthands and fake hosts and clocks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace pc::testing {

inline Registers Call(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  CallInterrupt(number, r);
  return r;
}

inline uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}
inline uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value);
}

// A host that counts polls, runs an action on each and records note strings.
class FakeHost : public HostLink {
 public:
  void Poll() override {
    ++polls;
    if (on_poll) on_poll(polls);
  }
  void PlayNotes(std::string_view notes) override { played.emplace_back(notes); }

  int polls = 0;
  std::function<void(int)> on_poll;
  std::vector<std::string> played;
};

// Installs a host for the length of a test.
class ScopedHost {
 public:
  explicit ScopedHost(HostLink* host) { SetHost(host); }
  ~ScopedHost() { SetHost(nullptr); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;
};

// A clock standing at a chosen time of day.
class FixedClock : public platform::ClockSource {
 public:
  explicit FixedClock(double seconds) : seconds_(seconds) { platform::SetClockSource(this); }
  ~FixedClock() override { platform::SetClockSource(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  uint64_t MonotonicNanoseconds() override { return 0; }
  double SecondsSinceMidnight() override { return seconds_; }
  void Pause(uint32_t) override {}

 private:
  double seconds_;
};

}  // namespace pc::testing

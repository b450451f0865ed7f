/*
 * Checks the clock that moves only by the steps it is given, both on its own and as the source of
 * the platform's BIOS ticks.
 */
#include "virtual_clock.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(VirtualClock, StartsAtNineAndMovesOnlyWhenAdvanced) {
  VirtualClock clock;
  EXPECT_EQ(clock.SecondsSinceMidnight(), 9 * 3600.0);
  EXPECT_EQ(clock.MonotonicNanoseconds(), 0u);
  EXPECT_EQ(clock.SecondsSinceMidnight(), 9 * 3600.0);  // reading does not move it

  clock.Pause(1500);  // 1.5 ms
  clock.Advance(500000);
  EXPECT_EQ(clock.MonotonicNanoseconds(), 2000000u);
  EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 9 * 3600.0 + 0.002);
}

TEST(VirtualClock, BiosTicksFollowItWhenInstalled) {
  VirtualClock clock;
  platform::SetClockSource(&clock);
  const uint32_t start = platform::BiosTicks();
  EXPECT_EQ(start, static_cast<uint32_t>(9 * 3600.0 * platform::kTicksPerSecond));
  for (int i = 0; i < 1000; ++i)
    platform::PauseBriefly(1000);  // one second of idle polls
  // A second holds about 18.2 ticks and only whole ones count.
  EXPECT_EQ(platform::TicksBetween(start, platform::BiosTicks()), 18u);
  // Must come before the local clock is destroyed, or the platform would be left with a pointer to
  // it.
  platform::SetClockSource(nullptr);
}

TEST(VirtualClock, TwoClocksGivenTheSameStepsAgree) {
  VirtualClock a, b;
  for (uint64_t step : {1ull, 999ull, 1000000ull, 54925401ull, 3600000000000ull}) {
    a.Advance(step);
    b.Advance(step);
    // Compared exactly, not nearly: equal steps, from 1 ns to an hour, must give identical values
    // for runs to be repeatable.
    EXPECT_EQ(a.SecondsSinceMidnight(), b.SecondsSinceMidnight());
  }
}

TEST(VirtualClock, WrapsAtMidnight) {
  VirtualClock clock;
  // The ull suffix makes the product 64-bit; 54,000,000,000,000 ns does not fit in 32 bits.
  clock.Advance(15ull * 3600 * 1000000000u);  // 09:00 + 15 h = 00:00 of the next day
  EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 0.0);
  clock.Advance(250000000u);
  EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 0.25);
  EXPECT_GT(clock.MonotonicNanoseconds(), 15ull * 3600 * 1000000000u);  // monotonic time does not wrap
}

}  // namespace
}  // namespace host

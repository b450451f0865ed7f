/*
 * Checks the clock functions against a source whose time the test sets, so that tick counts and
 * pauses come out exact. The fixture installs that source before each of its tests and puts the
 * host clock back afterwards; the last test reads the host clock itself.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A clock whose time the test sets.
class FixedClock final : public ClockSource {
 public:
  uint64_t MonotonicNanoseconds() override { return nanos; }
  double SecondsSinceMidnight() override { return seconds; }
  void Pause(uint32_t microseconds) override { nanos += microseconds * 1000ull; }
  uint64_t nanos = 0;
  double seconds = 0;
};

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClockSource(&fixed); }
  // The installed source is a member of the fixture, so it has to be uninstalled before the
  // fixture is destroyed.
  void TearDown() override { SetClockSource(nullptr); }
  FixedClock fixed;
};

TEST_F(ClockTest, TicksFollowTheTimeOfDay) {
  struct Case {
    double seconds;
    uint32_t ticks;
  } cases[] = {
      {0.0, 0},
      {1.0, 18},                      // 18.2065 ticks in the first second
      {3600.0, 65543},                // one hour
      {86399.999, kTicksPerDay - 1},  // the last tick before midnight
  };
  // At 86399.999 s the product with kTicksPerSecond is about 1573040.02, already kTicksPerDay, so
  // the last case passes only if the count is held one below it.
  for (const Case& c : cases) {
    fixed.seconds = c.seconds;
    EXPECT_EQ(BiosTicks(), c.ticks) << "at " << c.seconds << " s";
  }
}

TEST_F(ClockTest, PauseAdvancesTheInstalledSource) {
  uint64_t before = MonotonicNanoseconds();
  PauseBriefly(2500);
  EXPECT_EQ(MonotonicNanoseconds() - before, 2500000u);
}

TEST(TicksBetween, CountsAcrossMidnight) {
  EXPECT_EQ(TicksBetween(100, 150), 50u);
  EXPECT_EQ(TicksBetween(kTicksPerDay - 10, 5), 15u);
}

TEST(HostClock, MonotonicNeverGoesBack) {
  SetClockSource(nullptr);
  uint64_t a = MonotonicNanoseconds();
  PauseBriefly(100);
  uint64_t b = MonotonicNanoseconds();
  EXPECT_GT(b, a);
  double t = TimeOfDay();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 86400.0);
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include <cmath>

#include "gui/hw/bios_services.h"
#include "platform/clock.h"

namespace kova {
namespace {

// A clock standing still at a chosen time of day.
class FixedClock final : public platform::ClockSource {
 public:
  explicit FixedClock(double seconds) : seconds_(seconds) {}
  uint64_t MonotonicNanoseconds() override { return 0; }
  double SecondsSinceMidnight() override { return seconds_; }
  void Pause(uint32_t) override {}

 private:
  double seconds_;
};

TEST(BiosTicksTest, ReadsAllFourBytesOfTheTimerCount) {
  // Times whose tick counts need the high word, and the last ticks before midnight.
  for (const double seconds : {0.0, 3600.0, 12 * 3600.0 + 0.5, 86399.9}) {
    SCOPED_TRACE(seconds);
    FixedClock clock(seconds);
    platform::SetClockSource(&clock);
    const auto expected = static_cast<int32_t>(platform::BiosTicks());
    EXPECT_NEAR(expected, seconds * platform::kTicksPerSecond, 1.0);
    EXPECT_EQ(BiosTicks(), expected);
    platform::SetClockSource(nullptr);
  }
}

}  // namespace
}  // namespace kova

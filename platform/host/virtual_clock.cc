#include "virtual_clock.h"

#include <cmath>

namespace host {

double VirtualClock::SecondsSinceMidnight() {
  // Whole nanoseconds are split before the conversion so that a long run keeps full precision.
  const uint64_t whole_seconds = elapsed_ns_ / 1000000000u;
  const double fraction = static_cast<double>(elapsed_ns_ % 1000000000u) / 1e9;
  const double seconds =
      std::fmod(kStartSecondsSinceMidnight + static_cast<double>(whole_seconds % 86400u), 86400.0) + fraction;
  return seconds >= 86400.0 ? seconds - 86400.0 : seconds;
}

}  // namespace host

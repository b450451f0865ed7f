// The stand-in host of the tests that run a modal turn: it counts the polls, lets the left button or Alt go
// after a given number of them (as a hand would), and ends a turn that runs longer than the rescue time
// with Esc, so that a fault shows as a wrong result, never as a hang.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/pc/host_link.h"

namespace kova::testing {

class HandHost : public pc::HostLink {
 public:
  explicit HandHost(std::chrono::seconds rescue_after = std::chrono::seconds(60))
      : rescue_after_(rescue_after) {}

  int release_after = 0;      // > 0: the left button goes up at this poll
  int alt_release_after = 0;  // > 0: Alt goes up at this poll
  int polls = 0;

  void Poll() override {
    ++polls;
    if (release_after > 0 && polls == release_after) pc::MouseButtons(0);
    if (alt_release_after > 0 && polls == alt_release_after) pc::KeyboardSetAlt(false);
    if (!rescued_ && std::chrono::steady_clock::now() - start_ > rescue_after_) {
      rescued_ = true;
      pc::KeyboardPress(0x01, 27);
    }
  }
  void PlayNotes(std::string_view) override {}

  // Starts the rescue time again for the next turn.
  void Arm() {
    start_ = std::chrono::steady_clock::now();
    rescued_ = false;
  }

 private:
  std::chrono::seconds rescue_after_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool rescued_ = false;
};

}  // namespace kova::testing

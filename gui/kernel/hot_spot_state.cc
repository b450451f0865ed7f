/*
 * Holds the single hot-spot state, built on first use and reset by assignment, so references to it
 * stay valid.
 */
#include "gui/kernel/hot_spot_state.h"

namespace kova {

HotSpotState& HotSpots() {
  static HotSpotState state;
  return state;
}

void ResetHotSpotState() {
  HotSpots() = HotSpotState{};
}

}  // namespace kova

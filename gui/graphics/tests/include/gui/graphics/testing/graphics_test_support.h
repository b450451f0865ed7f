// Shared set-up of the graphics tests: a fresh machine in mode 12h with the kernel's screen state, and
// helpers that look at pixels.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gui/config/kernel_config.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/hw/mouse_services.h"
#include "gui/hw/testing/vga_test_support.h"

namespace kova::testing {

using Points = std::set<std::pair<int, int>>;

// The pixels of colour c inside (x0, y0)-(x1, y1).
inline Points PixelsOfColour(int c, int x0 = 0, int y0 = 0, int x1 = 639, int y1 = 479) {
  Points found;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (PixelAt(x, y) == c) found.insert({x, y});
    }
  }
  return found;
}

inline void UseScreenMode(int16_t mode) {
  pc::Registers r;
  r.ax = mode == 12 ? 0x12 : mode == 9 ? 0x10 : 0x03;
  pc::CallInterrupt(0x10, r);
  kova::Screen().ScreenMode = mode;
  kova::Screen().ScreenMaxX = mode == 0 ? 0 : 639;
  kova::Screen().ScreenMaxY = mode == 12 ? 479 : mode == 9 ? 349 : 0;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine();
    MouseForget();
    ResetKernelState();
    ResetGraphicsState();
    ResetTextState();
    Fonts().FontFileLoaded = 0;
    UseScreenMode(12);
  }
};

}  // namespace kova::testing

// Shared set-up of the tests of controls: a fresh machine in mode 12h with the kernel's screen state, empty
// window and hot-spot tables, the controls' shared words at their start-up values, the mouse reset and a
// HandHost (gui/hw/testing/hand_host.h) in place of the window.
#pragma once

#include <chrono>

#include "gui/controls/control_records.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/mouse_services.h"
#include "gui/hw/testing/hand_host.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/host_link.h"

namespace kova::testing {

class ControlTest : public GraphicsTest {
 protected:
  explicit ControlTest(std::chrono::seconds rescue_after = std::chrono::seconds(60)) : host_(rescue_after) {}

  void SetUp() override {
    GraphicsTest::SetUp();
    ResetHotSpotState();
    CreateWindowTable();
    ResetControlState();
    int16_t present = 0;
    MouseReset(present);
    pc::SetHost(&host_);
  }
  void TearDown() override { pc::SetHost(nullptr); }

  HandHost host_;
};

}  // namespace kova::testing

// Shared set-up of the window and hot-spot tests: the kernel freshly configured in mode 12 with the mouse
// reset, and a host that hands the machine one scripted mouse or key input per poll and records the tunes.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "gui/config/ini_file.h"
#include "gui/graphics/screen_stack.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/host_link.h"

namespace kova::testing {

class ScriptedHost : public pc::HostLink {
 public:
  struct Input {
    int x = -1, y = -1;  // -1: no move
    int buttons = -1;    // -1: no change
    uint8_t scan = 0, character = 0;
  };

  // A poll that brings nothing new.
  void Idle() { inputs_.push_back({}); }
  void Move(int x, int y) { inputs_.push_back({x, y, -1, 0, 0}); }
  void MoveWithButtons(int x, int y, int b) { inputs_.push_back({x, y, b, 0, 0}); }
  void Buttons(int b) { inputs_.push_back({-1, -1, b, 0, 0}); }
  void Key(uint8_t scan, uint8_t character) { inputs_.push_back({-1, -1, -1, scan, character}); }
  // Press at (x, y), then release there.
  void Click(int x, int y) {
    Move(x, y);
    Buttons(1);
    Buttons(0);
  }

  void Poll() override {
    if (inputs_.empty()) {
      // A routine that keeps waiting after the script is used up would never end: let go of everything
      // and press Esc once, and note it.
      if (++idle_polls_ == 100000) {
        exhausted = true;
        pc::MouseButtons(0);
        pc::KeyboardPress(0x01, 27);
      }
      return;
    }
    const Input in = inputs_.front();
    inputs_.pop_front();
    if (in.x >= 0) pc::MouseMotion(in.x, in.y);
    if (in.buttons >= 0) pc::MouseButtons(in.buttons);
    if (in.scan != 0 || in.character != 0) pc::KeyboardPress(in.scan, in.character);
  }
  void PlayNotes(std::string_view notes) override { tunes.emplace_back(notes); }

  std::vector<std::string> tunes;
  bool exhausted = false;

 private:
  std::deque<Input> inputs_;
  int idle_polls_ = 0;
};

class WindowTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ScreenStackClear();
    ASSERT_EQ(ReadIniFile(""), kIniDone);
    pc::SetHost(&host);
    int16_t present = 0;
    MouseReset(present);
    ASSERT_EQ(present, -1);
    TheWindowRec() = WindowRec{};
  }
  void TearDown() override {
    EXPECT_FALSE(host.exhausted) << "a routine waited for more input than the test gave";
    pc::SetHost(nullptr);
    ScreenStackClear();
    SetOverflowBoxHandler(nullptr);
  }

  // Fills the shared record and opens the window.
  int16_t Open(int x1, int y1, int x2, int y2, const std::string& title = "Window") {
    WindowRec& rec = TheWindowRec();
    rec.X1 = static_cast<int16_t>(x1);
    rec.Y1 = static_cast<int16_t>(y1);
    rec.X2 = static_cast<int16_t>(x2);
    rec.Y2 = static_cast<int16_t>(y2);
    rec.Title = title;
    return OpenWindow();
  }

  // Registers a control rectangle for the top window.
  int16_t Register(int x1, int y1, int x2, int y2, int16_t enabled = -1, int16_t tab_stop = -1) {
    HotSpotState& hs = HotSpots();
    hs.HsX1 = static_cast<int16_t>(x1);
    hs.HsY1 = static_cast<int16_t>(y1);
    hs.HsX2 = static_cast<int16_t>(x2);
    hs.HsY2 = static_cast<int16_t>(y2);
    hs.HsEnabled = enabled;
    hs.HsTabStop = tab_stop;
    hs.HsRequest = HsRegister;
    HotSpot();
    return hs.HsRow;
  }

  static int16_t Request(int16_t code) {
    HotSpots().HsRequest = code;
    return HotSpot();
  }

  static std::vector<uint8_t> Screenshot() {
    std::vector<uint8_t> pixels;
    pixels.reserve(640 * 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x)
        pixels.push_back(static_cast<uint8_t>(PixelAt(x, y)));
    }
    return pixels;
  }

  ScriptedHost host;
};

}  // namespace kova::testing

#include <gtest/gtest.h>

#include <string_view>

#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/keyboard_services.h"
#include "gui/kernel/decorations.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

// A host that holds the left button for a few polls, then presses one key, as a user would.
class KeyPressingHost : public pc::HostLink {
 public:
  explicit KeyPressingHost(uint8_t scan, uint8_t character) : scan_(scan), character_(character) {}
  void Poll() override {
    ++polls_;
    if (polls_ == 1) pc::MouseButtons(1);
    if (polls_ == 10) pc::MouseButtons(0);
    if (polls_ == 20) pc::KeyboardPress(scan_, character_);
  }
  void PlayNotes(std::string_view) override {}
  int polls() const { return polls_; }

 private:
  uint8_t scan_, character_;
  int polls_ = 0;
};

class WaitKeyTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    int16_t present = 0;
    MouseReset(present);
  }
  void TearDown() override { pc::SetHost(nullptr); }
};

TEST_F(WaitKeyTest, AKeyAfterTheReleaseReturnsAndAWaitingKeyIsDropped) {
  pc::KeyboardPress(0x01, 27);  // an Esc already waiting is discarded, not taken as the answer
  KeyPressingHost host(0x1E, 'a');
  pc::SetHost(&host);
  WaitKeyOrQuit();
  EXPECT_GE(host.polls(), 20) << "waited for the button and the key";
  EXPECT_EQ(KbCount(), 0) << "the answering key is taken";
}

TEST_F(WaitKeyTest, EscEndsTheProgramInTextMode) {
  EXPECT_EXIT(
      {
        KeyPressingHost host(0x01, 27);
        pc::SetHost(&host);
        WaitKeyOrQuit();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kova

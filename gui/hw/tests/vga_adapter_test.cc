#include "gui/hw/vga_adapter.h"

#include <gtest/gtest.h>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

class VideoAdapterTypeTest : public testing::Mode12Test {
 protected:
  void SetUp() override {
    Mode12Test::SetUp();
    VideoAdapterTypeForget();
  }
  void TearDown() override { VideoAdapterTypeForget(); }
};

TEST_F(VideoAdapterTypeTest, ColourVgaAnswers32AndKeepsTheAnswer) {
  EXPECT_EQ(VideoAdapterType(), 32);
  // The CRT controller moving to 3B4h would change a fresh answer; the kept one stays.
  pc::MemWrite16(0x40, 0x63, 0x3B4);
  EXPECT_EQ(VideoAdapterType(), 32);
  VideoAdapterTypeForget();
  EXPECT_EQ(VideoAdapterType(), 16) << "a colour display on the monochrome controller";
}

}  // namespace
}  // namespace kova

// The palette step of the INI reader on the stand-in PC: the VGA's DAC ends up holding the kernel palette
// for the sixteen attributes, and a screen drawn in those attributes shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/config/ini_file.h"
#include "gui/config/kernel_config.h"
#include "gui/config/palette.h"
#include "gui/kernel/screen_mode.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

void SetMode12() {
  pc::Registers r{};
  r.ax = 0x0012;
  pc::CallInterrupt(0x10, r);
  Screen().ScreenMode = 12;
}

// The DAC colour that attribute i shows: palette register i (AX=1007h), then that DAC register (AX=1015h).
PaletteRgb ShownColour(uint8_t attribute) {
  pc::Registers r{};
  r.ax = 0x1007;
  r.bx = attribute;
  pc::CallInterrupt(0x10, r);
  pc::Registers d{};
  d.ax = 0x1015;
  d.bx = r.bx >> 8;
  pc::CallInterrupt(0x10, d);
  return {static_cast<uint8_t>(d.dx >> 8), static_cast<uint8_t>(d.cx >> 8),
          static_cast<uint8_t>(d.cx & 0xFF)};
}

void PutPixel(int x, int y, uint8_t colour) {
  pc::Registers r{};
  r.ax = static_cast<uint16_t>(0x0C00 | colour);
  r.cx = static_cast<uint16_t>(x);
  r.dx = static_cast<uint16_t>(y);
  pc::CallInterrupt(0x10, r);
}

TEST(IniPaletteTest, DefaultReadProgramsTheKernelPalette) {
  pc::ResetMachine();
  ResetKernelState();
  SetMode12();
  const PaletteRgb before = ShownColour(1);  // the standard palette: attribute 1 is blue
  EXPECT_EQ(before.red, 0);
  EXPECT_GT(before.blue, 0);

  ASSERT_EQ(ReadIniFile(""), kIniDone);
  for (uint8_t i = 0; i < 16; ++i) {
    const PaletteRgb want = KernelPaletteEntry(i);
    const PaletteRgb got = ShownColour(i);
    EXPECT_EQ(got.red, want.red) << "attribute " << int{i};
    EXPECT_EQ(got.green, want.green) << "attribute " << int{i};
    EXPECT_EQ(got.blue, want.blue) << "attribute " << int{i};
  }
  // On the screen: attribute 1 is now dark red, 12 bright blue, 7 lighter than 8.
  for (uint8_t i = 0; i < 16; ++i)
    PutPixel(i, 0, i);
  std::vector<uint32_t> rgb;
  pc::RenderScreen(rgb);
  ASSERT_GE(rgb.size(), 16u);
  const auto red = [&](int x) { return rgb[static_cast<size_t>(x)] >> 16 & 0xFF; };
  const auto blue = [&](int x) { return rgb[static_cast<size_t>(x)] & 0xFF; };
  EXPECT_GT(red(1), 0u);
  EXPECT_EQ(blue(1), 0u);
  EXPECT_GT(blue(12), 200u);
  EXPECT_GT(red(7), red(8));
}

TEST(IniPaletteTest, SetpaletteZeroAndOtherModesLeaveTheAdapterAlone) {
  struct Case {
    int16_t mode;
    bool set_mode_12;
    const char* setpalette;
  };
  for (const Case& c : {Case{12, true, "0"}, Case{0, false, "-1"}}) {
    SCOPED_TRACE(c.setpalette);
    pc::ResetMachine();
    ResetKernelState();
    if (c.set_mode_12) SetMode12();
    Screen().ScreenMode = c.mode;
    const PaletteRgb before = ShownColour(1);
    // Through a real file so that the key is read as the kernel reads it.
    char name[] = "/tmp/kova_palette_XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text = std::string("Setpalette=") + c.setpalette + "\r\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    EXPECT_EQ(ReadIniFile(std::string("C:") + name), kIniDone);
    ::unlink(name);
    const PaletteRgb after = ShownColour(1);
    EXPECT_EQ(after.red, before.red);
    EXPECT_EQ(after.blue, before.blue);
    EXPECT_EQ(Colours().Blue, 1);
  }
}

}  // namespace
}  // namespace kova

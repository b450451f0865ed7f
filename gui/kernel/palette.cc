#include "palette.h"

#include "kernel_config.h"

namespace kova {

namespace {

constexpr std::array<PaletteRgb, 16> kKernelPalette{{
    {0, 0, 0},
    {31, 0, 0},
    {0, 31, 0},
    {31, 31, 0},
    {0, 0, 31},
    {31, 0, 31},
    {0, 31, 31},
    {47, 47, 47},
    {31, 31, 31},
    {63, 0, 0},
    {0, 63, 0},
    {63, 63, 0},
    {0, 0, 63},
    {63, 0, 63},
    {0, 63, 63},
    {63, 63, 63},
}};

}  // namespace

PaletteRgb KernelPaletteEntry(int index) {
  if (index < 0 || index > 15) return {};
  return kKernelPalette[static_cast<size_t>(index)];
}

int32_t KernelPaletteValue(int index) {
  const PaletteRgb e = KernelPaletteEntry(index);
  return static_cast<int32_t>(e.blue) * 65536 + static_cast<int32_t>(e.green) * 256 + e.red;
}

int16_t LoadPalette() {
  if (Screen().ScreenMode != 12) return 0;
  // Programming the attribute registers and the DAC goes through the video BIOS of the stand-in PC; it
  // joins here once the PC's interrupt services are linked into the toolkit.
  ColourWords& c = Colours();
  c.Black = 0;
  c.Magenta = 1;
  c.Green = 2;
  c.LightRed = 3;
  c.Blue = 4;
  c.Brown = 5;
  c.Cyan = 6;
  c.Gray = 8;
  c.White = 7;
  c.Red = 9;
  c.LightGreen = 10;
  c.Yellow = 11;
  c.LightBlue = 12;
  c.LightMagenta = 13;
  c.LightCyan = 14;
  c.BrightWhite = 15;
  return 0;
}

}  // namespace kova

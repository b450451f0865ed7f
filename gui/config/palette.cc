#include "gui/config/palette.h"

#include "gui/config/kernel_config.h"
#include "platform/pc/bus.h"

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
  // Each attribute keeps the DAC register its palette register selects (INT 10h AX=1007h); that DAC
  // register gets the entry's colour (AX=1010h: DH red, CH green, CL blue), so attribute i shows entry i.
  for (uint8_t i = 0; i < 16; ++i) {
    pc::Registers query{};
    query.ax = 0x1007;
    query.bx = i;
    pc::CallInterrupt(0x10, query);
    const uint8_t dac_register = static_cast<uint8_t>(query.bx >> 8);
    const int32_t value = KernelPaletteValue(i);  // blue * 65536 + green * 256 + red
    pc::Registers set{};
    set.ax = 0x1010;
    set.bx = dac_register;
    set.dx = static_cast<uint16_t>((value & 0x3F) << 8);
    set.cx = static_cast<uint16_t>(((value >> 8) & 0x3F) << 8 | ((value >> 16) & 0x3F));
    pc::CallInterrupt(0x10, set);
  }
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

// The kernel's sixteen-colour palette and the renumbering of the colour words that goes with it.
//
// Kernel palette, red, green, blue on the VGA 0-63 scale:
//   0 = 0,0,0     1 = 31,0,0    2 = 0,31,0    3 = 31,31,0   4 = 0,0,31    5 = 31,0,31   6 = 0,31,31
//   7 = 47,47,47  8 = 31,31,31  9 = 63,0,0   10 = 0,63,0   11 = 63,63,0  12 = 0,0,63   13 = 63,0,63
//  14 = 0,63,63  15 = 63,63,63
#pragma once

#include <array>
#include <cstdint>

namespace kova {

struct PaletteRgb {
  uint8_t red = 0, green = 0, blue = 0;  // 0-63
};

// Entry i of the kernel palette.
PaletteRgb KernelPaletteEntry(int index);

// Entry i as the video BIOS palette service takes it: blue * 65536 + green * 256 + red.
int32_t KernelPaletteValue(int index);

// In screen mode 12 only: programs the sixteen entries through the video BIOS and renumbers the colour words
// to the kernel's palette (Black..Cyan 0-6, Gray 8, White 7, Red..BrightWhite 9-15). Any other mode: nothing.
// Returns 0.
int16_t LoadPalette();

}  // namespace kova

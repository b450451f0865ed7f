// What the host shows: the visible page through the attribute palette and the DAC.
#include <array>

#include "bios_data.h"
#include "machine.h"
#include "platform/pc/host_link.h"

namespace pc {
namespace {

// 6-bit DAC component to 8 bits (0 -> 0, 63 -> 255).
uint32_t Expand6(uint8_t value) {
  // Repeating the top two bits at the bottom stretches the range to full white: 63 gives 252 | 3 =
  // 255, and 32 gives 128 | 2 = 130.
  return static_cast<uint32_t>((value << 2) | (value >> 4));
}

// The index passes through the DAC's pel mask before the lookup. The result is packed as
// 0x00RRGGBB.
uint32_t DacRgb(const Machine& machine, uint8_t index) {
  const vga::DacColor& colour = machine.dac.color(static_cast<uint8_t>(index & machine.dac.pel_mask()));
  return (Expand6(colour.red) << 16) | (Expand6(colour.green) << 8) | Expand6(colour.blue);
}

// The screen colour of each 4-bit pixel value; all the overscan colour while the palette is cut off from
// the screen (attribute index without its address source bit).
std::array<uint32_t, 16> ColourTable(const Machine& machine) {
  std::array<uint32_t, 16> table{};
  for (uint8_t value = 0; value < 16; ++value) {
    table[value] = machine.attribute.palette_visible() ? DacRgb(machine, machine.attribute.DacIndex(value))
                                                       : DacRgb(machine, machine.attribute.overscan_color());
  }
  return table;
}

// Bit b of a plane byte spread to byte 7 - b of a 64-bit word, so that four planes combine eight pixels at
// once: pixel value bytes = p0 | p1 << 1 | p2 << 2 | p3 << 3.
const std::array<uint64_t, 256>& SpreadTable() {
  // Built once, on the first call, and shared by later frames.
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> result{};
    for (int byte = 0; byte < 256; ++byte) {
      uint64_t spread = 0;
      for (int pixel = 0; pixel < 8; ++pixel) {
        // The leftmost pixel, bit 7, lands in the lowest byte: 80h becomes 1, and 01h becomes 1 <<
        // 56.
        if (((byte >> (7 - pixel)) & 1) != 0) spread |= uint64_t{1} << (8 * pixel);
      }
      result[byte] = spread;
    }
    return result;
  }();
  return table;
}

// Points into the emulated memory, where each character has 16 bytes, one per row.
const uint8_t* TextFont(const Machine& machine) {
  return machine.memory.data() + bios::Linear(bios::kRomSegment, bios::kFont8x16Offset);
}

uint8_t TextPixel(const Machine& machine, int x, int y) {
  // Cells are 8x16 pixels, 80 to a row, each a character byte and an attribute byte. Pixel (10,
  // 20) is in row 1, column 1, so the cell is at byte 162; it uses glyph row 4, bit 5.
  uint32_t cell = bios::kTextMemoryLinear + static_cast<uint32_t>(((y / 16) * 80 + x / 8) * 2);
  uint8_t character = machine.memory[cell];
  uint8_t attribute = machine.memory[cell + 1];
  uint8_t glyph_row = TextFont(machine)[character * 16 + y % 16];
  bool on = ((glyph_row >> (7 - x % 8)) & 1) != 0;
  // With blinking enabled, attribute bit 7 is the blink flag and not part of the background: 9Fh
  // gives background 1, otherwise 9. The blinking itself is not drawn. RenderScreen applies the
  // same rule and must stay in step.
  uint8_t background = machine.attribute.blink_enabled() ? ((attribute >> 4) & 0x07) : (attribute >> 4);
  return on ? (attribute & 0x0F) : background;
}

}  // namespace

int ScreenWidth() {
  return TheMachine().screen_width();
}
int ScreenHeight() {
  return TheMachine().screen_height();
}
uint64_t ScreenGeneration() {
  return TheMachine().generation;
}

uint8_t PixelAttribute(int x, int y) {
  const Machine& machine = TheMachine();
  if (x < 0 || y < 0 || x >= machine.screen_width() || y >= machine.screen_height()) return 0;
  if (machine.text_mode()) return TextPixel(machine, x, y);
  // A graphics row is 80 bytes per plane, with bit 7 leftmost: pixel (10, 2) is bit 5 of byte 161.
  return machine.planes.PixelValue(static_cast<uint32_t>(y * 80 + x / 8), 7 - x % 8);
}

uint32_t PixelColour(uint8_t value) {
  return ColourTable(TheMachine())[value & 0x0F];
}

void RenderScreen(std::vector<uint32_t>& rgb) {
  const Machine& machine = TheMachine();
  const int width = machine.screen_width();
  const int height = machine.screen_height();
  // Sized before data() is taken, since growing may move the buffer. Both branches below write 80
  // x 8 pixels per row, so they depend on a screen width of 640.
  rgb.resize(static_cast<size_t>(width) * height);
  // Looked up once per frame: the palette and DAC cannot change within the loops, and each pixel
  // then costs one array access.
  const std::array<uint32_t, 16> colours = ColourTable(machine);
  uint32_t* out = rgb.data();
  if (machine.text_mode()) {
    const uint8_t* font = TextFont(machine);
    const uint8_t* cells = machine.memory.data() + bios::kTextMemoryLinear;
    const uint8_t background_mask = machine.attribute.blink_enabled() ? 0x07 : 0x0F;
    for (int y = 0; y < height; ++y) {
      const uint8_t* cell = cells + (y / 16) * 160;
      for (int column = 0; column < 80; ++column, cell += 2) {
        uint8_t glyph_row = font[cell[0] * 16 + y % 16];
        uint32_t foreground = colours[cell[1] & 0x0F];
        uint32_t background = colours[(cell[1] >> 4) & background_mask];
        for (int bit = 7; bit >= 0; --bit)
          *out++ = ((glyph_row >> bit) & 1) != 0 ? foreground : background;
      }
    }
    return;
  }
  const auto& spread = SpreadTable();
  const uint8_t* planes[4] = {machine.planes.plane_data(0), machine.planes.plane_data(1),
                              machine.planes.plane_data(2), machine.planes.plane_data(3)};
  const uint32_t bytes = static_cast<uint32_t>(height) * 80;
  for (uint32_t offset = 0; offset < bytes; ++offset) {
    // Each spread byte is 0 or 1, so shifting by up to 3 never spills into the neighbouring pixel.
    // If planes 0 and 2 hold 80h and the others 0, the lowest byte becomes 1 | 4 = 5.
    uint64_t values = spread[planes[0][offset]] | (spread[planes[1][offset]] << 1) |
                      (spread[planes[2][offset]] << 2) | (spread[planes[3][offset]] << 3);
    // The lowest byte is the leftmost pixel, so counting up writes from left to right.
    for (int pixel = 0; pixel < 8; ++pixel)
      *out++ = colours[(values >> (8 * pixel)) & 0x0F];
  }
}

}  // namespace pc

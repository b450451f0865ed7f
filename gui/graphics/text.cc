/*
 * Draws text at a pixel position, in character cells, or embossed with a shadow. The three calls
 * share one course: split the packed colour, hide the pointer, draw, underline one character if
 * asked, and show the pointer again. Transparency and underline apply to a single call, so each
 * exit clears them through EndTextCall, including the one that refuses the text.
 */
#include "gui/graphics/text.h"

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/vga_text.h"

namespace kova {
namespace {

constexpr int kLastColumn = 80;

struct TextColours {
  int32_t fore;
  int32_t back;
};

// Foreground is the low byte and background the part above it: 260 gives foreground 4 and
// background 1. The value -1 picks the defaults instead.
TextColours Split(int32_t colour, TextColours defaults) {
  if (colour == -1) return defaults;
  return {colour % 256, colour / 256};
}

TextColours DialogDefaults() {
  return {Config().TextForeground, Config().TextBackground};
}

// The line covers 8 pixels, x to x + 7.
void Underline(int x, int y, int32_t colour) {
  int16_t x1 = static_cast<int16_t>(x), y1 = static_cast<int16_t>(y + Fonts().UnderlineRow);
  int16_t x2 = static_cast<int16_t>(x + 7), y2 = y1;
  DrawLine(x1, y1, x2, y2, colour);
}

// Resets the one-shot state every text call ends with.
void EndTextCall(int16_t& underline) {
  underline = 0;
  Fonts().TransparentText = 0;
}

}  // namespace

int16_t DrawText(int16_t& x, int16_t& y, const std::string& text, int16_t& underline, int32_t& colour) {
  TextColours c = Split(colour, DialogDefaults());
  // Transparency wins over any background the caller packed into the colour.
  if (Fonts().TransparentText == -1) c.back = -1;
  const int16_t fore = static_cast<int16_t>(c.fore), back = static_cast<int16_t>(c.back);
  HideMouse();
  VgaDrawText(text, x, y, fore, back);
  // underline counts characters from 1, and 0 means none. With x = 100, underline 3 and a width of
  // 8, the line starts at 116.
  if (underline > 0) Underline(x + (underline - 1) * Fonts().CharWidth, y, c.fore);
  ShowMouse();
  EndTextCall(underline);
  return 0;
}

int16_t DrawTextCells(int16_t& col, int16_t& row, const std::string& text, int16_t& underline,
                      int32_t& colour) {
  // Column 71 with 9 characters passes (80), with 10 it is refused (81) before anything is drawn.
  if (col <= 0 || col + static_cast<int>(text.size()) > kLastColumn) {
    EndTextCall(underline);
    return kTextPastColumn80;
  }
  const TextColours c = Split(colour, DialogDefaults());
  // Packs the pair again with the background in the high byte; the masks keep either value from
  // spilling into the other.
  const auto colours = static_cast<int16_t>(((c.back & 0xFF) << 8) | (c.fore & 0xFF));
  HideMouse();
  if (Fonts().TransparentText == -1) {
    VgaTextCellTransparent(row, col, text, colours);
  } else {
    VgaTextCell(row, col, text, colours);
  }
  if (underline > 0) Underline((col + underline - 2) * Fonts().CharWidth, row, c.fore);
  ShowMouse();
  EndTextCall(underline);
  return 0;
}

int16_t DrawTextEmbossed(int16_t& x, int16_t& y, const std::string& text, int16_t& underline,
                         int32_t& colour) {
  const TextColours c = Split(colour, {Colours().White, Colours().BrightWhite});
  const int16_t fore = static_cast<int16_t>(c.fore), shadow = static_cast<int16_t>(c.back), none = -1;
  HideMouse();
  // For each character the shadow goes down first, one pixel right and below, and the face over
  // it. Both use background -1, since a filled background would wipe out the shadow.
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string one(1, text[i]);
    const int16_t cx = static_cast<int16_t>(x + static_cast<int>(i) * Fonts().CharWidth);
    const int16_t sx = static_cast<int16_t>(cx + 1), sy = static_cast<int16_t>(y + 1);
    VgaDrawText(one, sx, sy, shadow, none);
    VgaDrawText(one, cx, y, fore, none);
  }
  if (underline > 0) {
    const int ux = x + (underline - 1) * Fonts().CharWidth;
    // Same order as the letters: the face's line is drawn last and stays on top.
    Underline(ux + 1, y + 1, c.back);
    Underline(ux, y, c.fore);
  }
  ShowMouse();
  EndTextCall(underline);
  return 0;
}

}  // namespace kova

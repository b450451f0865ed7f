// Text in the current font. Colour arguments: foreground = value modulo 256, background = value / 256;
// -1 = the defaults (the dialog text and dialog colours of the configuration; for embossed text White on a
// BrightWhite shadow). Underline k > 0 underlines the k-th character with an 8-pixel line at the font's
// UnderlineRow. Every call writes 0 back into the underline variable and resets TransparentText to 0, and
// hides the pointer while it draws.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

inline constexpr int16_t kTextPastColumn80 = 50;

// Text with the top-left of its first cell at pixel (x, y); TransparentText = -1 leaves the background.
int16_t DrawText(int16_t& x, int16_t& y, const std::string& text, int16_t& underline, int32_t& colour);

// Text at text column col (1-based, x = (col - 1) * 8) and pixel row `row` in whole cells, the background
// filled unless TransparentText = -1. Returns 50 and draws nothing unless col > 0 and col + the text's
// length <= 80; else 0.
int16_t DrawTextCells(int16_t& col, int16_t& row, const std::string& text, int16_t& underline,
                      int32_t& colour);

// Each character drawn twice without background: at (x + 1, y + 1) in the background part of the colour,
// then at (x, y) in the foreground part.
int16_t DrawTextEmbossed(int16_t& x, int16_t& y, const std::string& text, int16_t& underline,
                         int32_t& colour);

}  // namespace kova

// Lines, boxes and pixels drawn straight into the 16-colour planes through the VGA latches.
//
// Screen layout: segment A000h, 80 bytes per scan line and plane; pixel (x, y) is bit 7 - (x mod 8) of byte
// y * 80 + x / 8. A colourOp word holds the colour (attribute 0-15) in its low byte and the value of the
// data rotate / function register in its high byte, so colour + 2048 * op draws with op 1 AND, 2 OR, 3 XOR.
// Every routine leaves the adapter in its default state; VgaSetWriteOp sets the function select, which
// VgaPutPixel honours and keeps and VgaLine (and the boxes) reset.
#pragma once

#include <cstdint>

namespace kova {

// Function select := op * 8 (0 replace, 1 AND, 2 OR, 3 XOR), rotate count 0. The setting stays for the
// pixel writes of the general drawing services until it is set to 0 or a drawing routine resets it.
void VgaSetWriteOp(const int16_t& op);

// Line from (x1, y1) to (x2, y2), both end points included (Bresenham; horizontal lines run from the
// smaller x, others from (x1, y1)). Pixels outside x 0..639 or below the 64 KB plane are not drawn.
void VgaLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour_op);

// One VgaLine (x1, y, x2, y) for every y from min(y1, y2) to max(y1, y2).
void VgaFillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour_op);

// The outline as four lines: top, bottom, left, right (so with XOR each corner is drawn twice).
void VgaFrameBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour_op);

// One pixel in the given colour (write mode 2), combined by the function VgaSetWriteOp set.
void VgaPutPixel(int16_t x, int16_t y, int16_t colour);

}  // namespace kova

// The mouse driver's pointer drawn over a picture of the screen, as the driver draws it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/pc/host_link.h"

namespace host {

// The 4-bit value of the screen pixel (x, y).
using PixelValueAt = std::function<uint8_t(int x, int y)>;

// Draws the pointer into a frame of width x height pixels (0x00RRGGBB) as the driver draws it into
// video memory: the value of each pixel under the 16 x 16 shape is ANDed with the screen mask and then
// XORed with the cursor mask (a set bit acting on all four bits), and the result shows in its colour
// from colours. The shape is placed at the position minus the hot spot and clipped to the frame.
// Nothing while the pointer is hidden.
void DrawPointer(const pc::PointerView& pointer, int width, int height, const PixelValueAt& value_at,
                 const std::array<uint32_t, 16>& colours, std::vector<uint32_t>& frame);

}  // namespace host

// The mouse driver's pointer drawn over a picture of the screen, as the driver draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/host_link.h"

namespace host {

// Draws the pointer into a frame of width x height pixels (0x00RRGGBB) as the driver would: each pixel
// under the 16 x 16 shape is ANDed with the screen mask and then XORed with the cursor mask (a set bit
// of a mask acting on every colour bit), the shape placed at the position minus the hot spot and clipped
// to the frame. Nothing while the pointer is hidden.
void DrawPointer(const pc::PointerView& pointer, int width, int height, std::vector<uint32_t>& frame);

}  // namespace host

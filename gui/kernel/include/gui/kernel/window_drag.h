// Dragging a window by its title bar: the XOR outline that follows the pointer and the drop position.
#pragma once

#include <cstdint>

namespace kova {

// Results of DragWindow.
inline constexpr int16_t kDragDropped = 13;
inline constexpr int16_t kDragCancelled = 27;

// The outline drag of a window rectangle from the current mouse position: an XOR outline in colour follows
// the pointer (held within the screen) until it is dropped (13, x1..y2 then hold the new rectangle with the
// left edge snapped to a multiple of 8, WindowMoving set) or cancelled (27, unchanged). MoveSizeCheck 0:
// dragged with the button held, dropped on release; -1: follows the pointer with no button held, a left
// click or Enter drops, a right click or Esc cancels.
// The mouse words of the hot-spot state follow the pointer throughout.
int16_t DragWindow(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour);

// The drop position's left edge: x rounded down to a multiple of 8, or up when x mod 8 is above 4.
int16_t SnapDropX(int16_t x);

}  // namespace kova

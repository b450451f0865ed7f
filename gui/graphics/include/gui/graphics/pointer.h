// The mouse pointer: the hide / show discipline, the pointer shapes, limits, and clicks.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// Pointer off / on (driver functions 2 / 1) unless MouseOff is -1.
void HideMouse();
void ShowMouse();

// bits: "0" / "1" characters, padded on the right with "0" (or cut) to 512; each group of 16 becomes one
// word (first character = bit 15): 16 screen-mask words, then 16 cursor-mask words. A hot spot outside
// 1..16 becomes 1 (also in the caller's variable).
void SetPointerShape(std::string& bits, int16_t& hot_x, int16_t& hot_y);

enum class PointerShape { kArrow, kHand, kHourglass };
// The shape as the 32 text rows of 16 characters (screen mask first) that SetPointerShape takes, and its
// hot spot.
std::string PointerShapeBits(PointerShape shape);
void PointerShapeHotSpot(PointerShape shape, int16_t& hot_x, int16_t& hot_y);

void SetArrowPointer();
void SetHandPointer();
void SetHourglassPointer();

// Driver functions 7 and 8.
void SetMouseLimits(int16_t& x_min, int16_t& x_max, int16_t& y_min, int16_t& y_max);

// Polls the mouse until no button is down.
void WaitMouseRelease();

// Saves the driver state into state, switches the driver off and sets MouseOff to -1; MouseEnable switches
// it on, restores the state, sets MouseOff to 0 and shows the pointer.
void MouseDisable(std::string& state);
void MouseEnable(std::string& state);

// -1 for the second of two releases of the button strictly inside the rectangle within DoubleClickTime
// ticks, else 0 (a first click starts the interval; no release inside: 0).
int16_t DoubleClick(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& button);

}  // namespace kova

// The mouse driver (interrupt 33h). Every routine does nothing, and answers zeros, until MouseReset has
// found a driver.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// Function 0 when vector 33h has a segment: result := the driver's AX (-1 present, 0 absent); without a
// vector 0 and the driver is not called. The low byte of the result becomes the driver-present flag.
void MouseReset(int16_t& result);

// Function 9: pointer shape from masks (16 screen-mask words, then 16 cursor-mask words, little-endian,
// bit 15 leftmost) with the hot spot; only when masks has at least 64 characters.
void MouseSetCursor(const int16_t& hot_x, const int16_t& hot_y, const std::string& masks);

// Function 3: position and buttons (bit 0 left, bit 1 right, bit 2 middle).
void MouseGetState(int16_t& x, int16_t& y, int16_t& buttons);

void MouseHide();  // function 2
void MouseShow();  // function 1

// Any driver function: loads AX, BX, CX, DX (ES = the data segment), calls, stores them back; without a
// driver all four become 0.
void MouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);

// Function 15h: bytes of the driver's state; 0 without a driver.
int16_t MouseStateSize();

// Functions 16h / 17h with the buffer: 0 on success; -1 without a driver or when the buffer is shorter than
// the state size.
int16_t MouseSaveState(std::string& buffer);
int16_t MouseRestoreState(const std::string& buffer);

// Forgets the driver-present flag, as at program start (for tests that run several machines in one
// process).
void MouseForget();

}  // namespace kova

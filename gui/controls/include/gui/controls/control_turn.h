// The pieces of a control's turn that every family shares: reading the mouse into the shared words,
// reading keys, the Alt wait, the hot-spot requests and the colours of 3-D drawing.
#pragma once

#include <cstdint>
#include <string>

#include "gui/controls/control_records.h"

namespace kova::controls {

struct Rect {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Inclusive bounds: a press on the edge belongs to the control.
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Reads the mouse into MouseX, MouseY, MouseButtons of the hot-spot state; returns the buttons.
int16_t ReadMouse();
inline constexpr int16_t kLeftButton = 1;
inline constexpr int16_t kRightButton = 2;

// Takes the next key out of the keyboard buffer and records it in LastKey (character code, or minus the
// scan code of an extended key).
int16_t TakeKey(int16_t peeked);

// Polls until Alt is no longer held.
void WaitAltReleased();

// Lets `ticks` BIOS ticks pass, polling the clock.
void WaitTicks(int ticks);

// Copies the rectangle and the header's TabStop / Enabled into the request block; with Register = -1
// registers the row and enables or disables it.
void PrepareHotSpot(const Rect& r, const ControlHeader& header);

// Sends one request about the rectangle already in the request block; returns the answer.
int16_t SendHotSpot(int16_t request);

// HsSetFocus with the given focus-after position.
void SetFocusAfter(int16_t& focus_after);

// Current font: selects `font` when it is not the current one.
void UseFont(int16_t font);

// Colours of 3-D drawing and of the window under the control.
int32_t LightColour();
int32_t ShadowColour();
int32_t OutlineColour();
int32_t WindowColour();

inline constexpr int16_t kDottedStyle = static_cast<int16_t>(0xCCCC);

// Ends a turn: the shared words go back to 0.
void EndTurn();

}  // namespace kova::controls

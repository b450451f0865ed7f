// The shared words of the drawing primitives, the pointer discipline and the fatal-error exit. They are
// process-wide, as the application and every kernel routine address the same values.
#pragma once

#include <array>
#include <cstdint>

namespace kova {

struct GraphicsState {
  // -1 while the mouse driver is switched off by MouseDisable: HideMouse and ShowMouse then do nothing.
  int16_t MouseOff = 0;
  // Non-zero: the caller has hidden the pointer already; the line and box routines neither hide nor show it.
  int16_t HideMouseHeld = 0;
  // One-shot line pattern of the next line or box outline (bit 15 = first pixel; -1 = solid).
  int16_t LineStyle = -1;
  // One-shot combination of the next line or box: 0 replace (general patterned line service), 1 AND,
  // 2 OR, 3 XOR (direct video routines).
  int16_t WriteOp = 0;
  // 1, 2, 4, ... 128: bit k has value 2^k. Filled by SetScreenMode.
  std::array<int16_t, 8> BitValue{};
  // Tick count until which a second click counts as a double click.
  int32_t ClickDeadline = 0;
  // The error number waiting to be reported (0 = none): UnrecoverableError shows it and ends the program,
  // and the decorations return it.
  int16_t PendingError = 0;
};

GraphicsState& Graphics();

// Puts the shared words back to their start-up values.
void ResetGraphicsState();

// Fills BitValue (done by a successful SetScreenMode).
void FillBitValues();

}  // namespace kova

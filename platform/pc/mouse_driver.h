// The mouse driver behind INT 33h: pointer position within its limits, buttons with press and release
// counters, the hide count, the graphics pointer shape (screen mask ANDed, cursor mask XORed, hot spot),
// the sensitivity values and the driver's on/off state. The host feeds position and buttons.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/bus.h"

namespace pc {

class MouseDriver {
 public:
  static constexpr int kButtonCount = 3;

  // The state after a driver reset (function 0) on a screen of the given size: pointer hidden (hide count
  // 1) at the centre, limits the whole screen, the arrow, counters cleared, default sensitivity.
  void Reset(int screen_width, int screen_height);

  // Runs one driver function (AX) with its registers; answers as the driver would. Returns whether
  // anything the host draws (pointer position, shape or visibility) may have changed.
  bool Call(Registers& registers);

  // Host input: position in screen pixels (clamped to the limits), buttons bit 0 left, 1 right, 2 middle.
  // Both are ignored while the driver is disabled (function 1Fh). Return whether the pointer moved.
  bool Move(int x, int y);
  void SetButtons(int buttons);

  bool visible() const { return enabled_ && hide_count_ == 0; }
  int x() const { return x_; }
  int y() const { return y_; }
  int hot_x() const { return hot_x_; }
  int hot_y() const { return hot_y_; }
  const std::array<uint16_t, 16>& screen_mask() const { return screen_mask_; }
  const std::array<uint16_t, 16>& cursor_mask() const { return cursor_mask_; }

  // Size in bytes of the state that functions 16h and 17h save and restore.
  static uint16_t StateSizeBytes();

 private:
  struct ButtonCounters {
    uint16_t presses = 0, releases = 0;
    int16_t press_x = 0, press_y = 0, release_x = 0, release_y = 0;
  };

  void ClampPosition();
  void SaveState(uint16_t segment, uint16_t offset) const;
  void RestoreState(uint16_t segment, uint16_t offset);

  bool enabled_ = true;
  int x_ = 0, y_ = 0;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 479;
  int hide_count_ = 1;
  int buttons_ = 0;
  std::array<ButtonCounters, kButtonCount> counters_{};
  int hot_x_ = 0, hot_y_ = 0;
  std::array<uint16_t, 16> screen_mask_{};
  std::array<uint16_t, 16> cursor_mask_{};
  int motion_x_ = 0, motion_y_ = 0;          // mickeys since the last function 0Bh
  uint16_t mickeys_x_ = 8, mickeys_y_ = 16;  // function 0Fh: mickeys per 8 pixels
  uint16_t sensitivity_x_ = 50, sensitivity_y_ = 50, double_speed_ = 50;  // function 1Ah
};

}  // namespace pc

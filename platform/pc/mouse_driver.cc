#include "mouse_driver.h"

#include <algorithm>

#include "bios_data.h"
#include "machine.h"

namespace pc {
namespace {

// The default pointer: an arrow with its tip at the top-left pixel (the hot spot 0, 0). The cursor mask
// is the white arrow; the screen mask clears the arrow and a one-pixel black outline around it.
constexpr std::array<uint16_t, 16> kArrowCursorMask = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                                       0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                                       0x0600, 0x0300, 0x0300, 0x0000};

std::array<uint16_t, 16> OutlineMask(const std::array<uint16_t, 16>& cursor) {
  std::array<uint16_t, 16> screen{};
  for (int row = 0; row < 16; ++row) {
    uint16_t covered = 0;
    for (int near = std::max(0, row - 1); near <= std::min(15, row + 1); ++near) {
      uint16_t bits = cursor[near];
      covered |= static_cast<uint16_t>(bits | (bits << 1) | (bits >> 1));
    }
    screen[row] = static_cast<uint16_t>(~covered);
  }
  return screen;
}

// The layout of the state that functions 16h and 17h copy, little-endian words:
//   OFFSET  SIZE  DESCRIPTION
//   0       2     enabled (1) or disabled by function 1Fh (0)
//   2       4     position x, y
//   6       8     limits min x, max x, min y, max y
//   14      2     hide count
//   16      2     buttons down
//   18      4     hot spot x, y
//   22      4     mickeys per 8 pixels, x and y
//   26      6     sensitivity x, y, double-speed threshold
//   32      36    per button (left, right, middle): presses, releases, press x, press y, release x, release y
//   68      32    screen mask, 16 words
//   100     32    cursor mask, 16 words
constexpr uint16_t kStateEnabled = 0;
constexpr uint16_t kStatePosition = 2;
constexpr uint16_t kStateLimits = 6;
constexpr uint16_t kStateHideCount = 14;
constexpr uint16_t kStateButtons = 16;
constexpr uint16_t kStateHotSpot = 18;
constexpr uint16_t kStateMickeys = 22;
constexpr uint16_t kStateSensitivity = 26;
constexpr uint16_t kStateCounters = 32;
constexpr uint16_t kStateCounterBytes = 12;
constexpr uint16_t kStateScreenMask = 68;
constexpr uint16_t kStateCursorMask = 100;
constexpr uint16_t kStateSizeBytes = 132;

uint16_t Word(int value) {
  return static_cast<uint16_t>(static_cast<int16_t>(value));
}
int Signed(uint16_t value) {
  return static_cast<int16_t>(value);
}

}  // namespace

uint16_t MouseDriver::StateSizeBytes() {
  return kStateSizeBytes;
}

void MouseDriver::Reset(int screen_width, int screen_height) {
  enabled_ = true;
  min_x_ = 0;
  max_x_ = screen_width - 1;
  min_y_ = 0;
  max_y_ = screen_height - 1;
  x_ = screen_width / 2;
  y_ = screen_height / 2;
  hide_count_ = 1;
  counters_ = {};
  hot_x_ = hot_y_ = 0;
  cursor_mask_ = kArrowCursorMask;
  screen_mask_ = OutlineMask(kArrowCursorMask);
  motion_x_ = motion_y_ = 0;
  mickeys_x_ = 8;
  mickeys_y_ = 16;
  sensitivity_x_ = sensitivity_y_ = double_speed_ = 50;
}

void MouseDriver::ClampPosition() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

bool MouseDriver::Move(int x, int y) {
  if (!enabled_) return false;
  int old_x = x_, old_y = y_;
  x_ = x;
  y_ = y;
  ClampPosition();
  motion_x_ += (x_ - old_x) * mickeys_x_ / 8;
  motion_y_ += (y_ - old_y) * mickeys_y_ / 8;
  return x_ != old_x || y_ != old_y;
}

void MouseDriver::SetButtons(int buttons) {
  if (!enabled_) return;
  for (int i = 0; i < kButtonCount; ++i) {
    bool was = ((buttons_ >> i) & 1) != 0;
    bool now = ((buttons >> i) & 1) != 0;
    ButtonCounters& counter = counters_[i];
    if (now && !was) {
      if (counter.presses < 0xFFFF) ++counter.presses;
      counter.press_x = static_cast<int16_t>(x_);
      counter.press_y = static_cast<int16_t>(y_);
    } else if (!now && was) {
      if (counter.releases < 0xFFFF) ++counter.releases;
      counter.release_x = static_cast<int16_t>(x_);
      counter.release_y = static_cast<int16_t>(y_);
    }
  }
  buttons_ = buttons & 7;
}

void MouseDriver::SaveState(uint16_t segment, uint16_t offset) const {
  Machine& machine = TheMachine();
  auto put = [&](uint16_t at, int value) {
    machine.Poke16(bios::Linear(segment, static_cast<uint16_t>(offset + at)), Word(value));
  };
  put(kStateEnabled, enabled_ ? 1 : 0);
  put(kStatePosition, x_);
  put(kStatePosition + 2, y_);
  put(kStateLimits, min_x_);
  put(kStateLimits + 2, max_x_);
  put(kStateLimits + 4, min_y_);
  put(kStateLimits + 6, max_y_);
  put(kStateHideCount, hide_count_);
  put(kStateButtons, buttons_);
  put(kStateHotSpot, hot_x_);
  put(kStateHotSpot + 2, hot_y_);
  put(kStateMickeys, mickeys_x_);
  put(kStateMickeys + 2, mickeys_y_);
  put(kStateSensitivity, sensitivity_x_);
  put(kStateSensitivity + 2, sensitivity_y_);
  put(kStateSensitivity + 4, double_speed_);
  for (int i = 0; i < kButtonCount; ++i) {
    auto at = static_cast<uint16_t>(kStateCounters + i * kStateCounterBytes);
    const ButtonCounters& counter = counters_[i];
    put(at, counter.presses);
    put(at + 2, counter.releases);
    put(at + 4, counter.press_x);
    put(at + 6, counter.press_y);
    put(at + 8, counter.release_x);
    put(at + 10, counter.release_y);
  }
  for (int row = 0; row < 16; ++row) {
    put(static_cast<uint16_t>(kStateScreenMask + 2 * row), screen_mask_[row]);
    put(static_cast<uint16_t>(kStateCursorMask + 2 * row), cursor_mask_[row]);
  }
}

void MouseDriver::RestoreState(uint16_t segment, uint16_t offset) {
  Machine& machine = TheMachine();
  auto get = [&](uint16_t at) {
    return machine.Peek16(bios::Linear(segment, static_cast<uint16_t>(offset + at)));
  };
  enabled_ = get(kStateEnabled) != 0;
  min_x_ = Signed(get(kStateLimits));
  max_x_ = std::max(min_x_, Signed(get(kStateLimits + 2)));
  min_y_ = Signed(get(kStateLimits + 4));
  max_y_ = std::max(min_y_, Signed(get(kStateLimits + 6)));
  x_ = Signed(get(kStatePosition));
  y_ = Signed(get(kStatePosition + 2));
  ClampPosition();
  hide_count_ = std::max(0, Signed(get(kStateHideCount)));
  // The buttons are the hand's, not the saved ones: a restore does not invent a press or a release.
  hot_x_ = Signed(get(kStateHotSpot));
  hot_y_ = Signed(get(kStateHotSpot + 2));
  mickeys_x_ = std::max<uint16_t>(1, get(kStateMickeys));
  mickeys_y_ = std::max<uint16_t>(1, get(kStateMickeys + 2));
  sensitivity_x_ = get(kStateSensitivity);
  sensitivity_y_ = get(kStateSensitivity + 2);
  double_speed_ = get(kStateSensitivity + 4);
  for (int i = 0; i < kButtonCount; ++i) {
    auto at = static_cast<uint16_t>(kStateCounters + i * kStateCounterBytes);
    ButtonCounters& counter = counters_[i];
    counter.presses = get(at);
    counter.releases = get(at + 2);
    counter.press_x = static_cast<int16_t>(get(at + 4));
    counter.press_y = static_cast<int16_t>(get(at + 6));
    counter.release_x = static_cast<int16_t>(get(at + 8));
    counter.release_y = static_cast<int16_t>(get(at + 10));
  }
  for (int row = 0; row < 16; ++row) {
    screen_mask_[row] = get(static_cast<uint16_t>(kStateScreenMask + 2 * row));
    cursor_mask_[row] = get(static_cast<uint16_t>(kStateCursorMask + 2 * row));
  }
}

bool MouseDriver::Call(Registers& r) {
  Machine& machine = TheMachine();
  const uint16_t function = r.ax;
  switch (function) {
    case 0x00:  // reset: AX = FFFFh (installed), BX = 2 buttons
    case 0x21:  // software reset
      Reset(machine.screen_width(), machine.screen_height());
      r.ax = 0xFFFF;
      r.bx = 2;
      return true;
    case 0x01:  // show: the hide count goes down towards 0 (visible)
      if (hide_count_ > 0) --hide_count_;
      return true;
    case 0x02:  // hide
      ++hide_count_;
      return true;
    case 0x03:  // BX buttons, CX x, DX y
      PollHost();
      r.bx = static_cast<uint16_t>(buttons_);
      r.cx = Word(x_);
      r.dx = Word(y_);
      return false;
    case 0x04:  // position := CX, DX (within the limits)
      x_ = Signed(r.cx);
      y_ = Signed(r.dx);
      ClampPosition();
      return true;
    case 0x05:    // press data of button BX: AX buttons down, BX presses since the last call, CX, DX where
    case 0x06: {  // release data, the same for the releases
      PollHost();
      uint16_t button = r.bx;
      r.ax = static_cast<uint16_t>(buttons_);
      if (button >= kButtonCount) {
        r.bx = r.cx = r.dx = 0;
        return false;
      }
      ButtonCounters& counter = counters_[button];
      if (function == 0x05) {
        r.bx = counter.presses;
        r.cx = Word(counter.press_x);
        r.dx = Word(counter.press_y);
        counter.presses = 0;
      } else {
        r.bx = counter.releases;
        r.cx = Word(counter.release_x);
        r.dx = Word(counter.release_y);
        counter.releases = 0;
      }
      return false;
    }
    case 0x07:    // horizontal limits CX..DX (either order)
    case 0x08: {  // vertical limits
      int low = std::min(Signed(r.cx), Signed(r.dx));
      int high = std::max(Signed(r.cx), Signed(r.dx));
      if (function == 0x07) {
        min_x_ = low;
        max_x_ = high;
      } else {
        min_y_ = low;
        max_y_ = high;
      }
      ClampPosition();
      return true;
    }
    case 0x09:  // graphics pointer: hot spot BX, CX; ES:DX 16 screen-mask words, then 16 cursor-mask words
      hot_x_ = Signed(r.bx);
      hot_y_ = Signed(r.cx);
      for (int row = 0; row < 16; ++row) {
        screen_mask_[row] = machine.Peek16(bios::Linear(r.es, static_cast<uint16_t>(r.dx + 2 * row)));
        cursor_mask_[row] = machine.Peek16(bios::Linear(r.es, static_cast<uint16_t>(r.dx + 32 + 2 * row)));
      }
      return true;
    case 0x0B:  // CX, DX motion in mickeys since the last call
      PollHost();
      r.cx = Word(motion_x_);
      r.dx = Word(motion_y_);
      motion_x_ = motion_y_ = 0;
      return false;
    case 0x0F:  // mickeys per 8 pixels: CX horizontal, DX vertical
      mickeys_x_ = std::max<uint16_t>(1, r.cx);
      mickeys_y_ = std::max<uint16_t>(1, r.dx);
      return false;
    case 0x13:  // double-speed threshold DX
      double_speed_ = r.dx;
      return false;
    case 0x15:  // BX = size of the driver state
      r.bx = kStateSizeBytes;
      return false;
    case 0x16:  // save the state to ES:DX
      SaveState(r.es, r.dx);
      return false;
    case 0x17:  // restore the state from ES:DX
      RestoreState(r.es, r.dx);
      return true;
    case 0x1A:  // sensitivity BX horizontal, CX vertical, DX double-speed threshold
      sensitivity_x_ = r.bx;
      sensitivity_y_ = r.cx;
      double_speed_ = r.dx;
      return false;
    case 0x1B:  // get the sensitivity
      r.bx = sensitivity_x_;
      r.cx = sensitivity_y_;
      r.dx = double_speed_;
      return false;
    case 0x1F:  // disable the driver: AX = 1Fh, ES:BX = its vector
      enabled_ = false;
      r.ax = 0x001F;
      r.es = bios::kMouseSegment;
      r.bx = bios::kMouseEntry;
      return true;
    case 0x20:  // enable the driver
      enabled_ = true;
      return true;
    case 0x24:  // version 6.26, PS/2 mouse, no IRQ number
      r.bx = 0x0626;
      r.cx = 0x0400;
      return false;
    default:
      return false;  // not provided: the registers stay
  }
}

}  // namespace pc

/*
 * Controls the mouse pointer through driver calls: visibility, shape, limits, button polling and
 * double clicks. The built-in shapes are stored as words, expanded to text by PointerShapeBits and
 * packed again by SetPointerShape, so they take the same path as a caller's own shape. MouseOff
 * and ClickDeadline in the shared graphics state carry the driver's on/off condition and the
 * pending first click from call to call.
 */
#include "gui/graphics/pointer.h"

#include <array>

#include "gui/config/kernel_config.h"
#include "gui/graphics/graphics_state.h"
#include "gui/hw/bios_services.h"
#include "gui/hw/mouse_services.h"

namespace kova {
namespace {

constexpr size_t kShapeCharacters = 512;  // 32 words of 16 bits

struct ShapeTable {
  int16_t hot_x, hot_y;
  std::array<uint16_t, 32> words;  // screen mask rows 0-15, then cursor mask rows 0-15
};

// The pointer is (screen pixel AND screen mask) XOR cursor mask; bit 15 is the leftmost pixel.
constexpr ShapeTable kArrow{
    1, 1, {0xFFFF, 0x9FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F, 0x803F, 0x801F, 0x801F,
           0x80FF, 0x987F, 0xF87F, 0xFC3F, 0xFC3F, 0x0000, 0x0000, 0x2000, 0x3000, 0x3800, 0x3C00,
           0x3E00, 0x3F00, 0x3F80, 0x3FC0, 0x3E00, 0x2600, 0x0300, 0x0300, 0x0180, 0x0000}};
constexpr ShapeTable kHand{
    5, 1, {0xF3FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE00F, 0xC007, 0x8003, 0x8001, 0x8001, 0x8001, 0x8001,
           0x8001, 0x8001, 0xC003, 0xE007, 0xE007, 0x0000, 0x0C00, 0x0C00, 0x0C00, 0x0C00, 0x0DB0,
           0x2DB0, 0x2DB4, 0x2DB4, 0x2DB4, 0x3FFC, 0x3FFC, 0x3FFC, 0x1FF8, 0x0FF0, 0x0000}};
constexpr ShapeTable kHourglass{
    7, 7, {0x8001, 0x0000, 0x8001, 0xC003, 0xC003, 0xE007, 0xF00F, 0xFC3F, 0xFC3F, 0xF00F, 0xE007,
           0xC003, 0xC003, 0x8001, 0x0000, 0x0000, 0x0000, 0x7FFE, 0x0000, 0x1FF8, 0x1D78, 0x0EF0,
           0x0340, 0x0180, 0x0180, 0x0340, 0x0D70, 0x1898, 0x1028, 0x0000, 0x7FFE, 0x0000}};

const ShapeTable& Table(PointerShape shape) {
  switch (shape) {
    case PointerShape::kHand:
      return kHand;
    case PointerShape::kHourglass:
      return kHourglass;
    default:
      return kArrow;
  }
}

// Works on local copies because SetPointerShape takes references and may rewrite its arguments.
void SetShape(PointerShape shape) {
  std::string bits = PointerShapeBits(shape);
  int16_t hot_x, hot_y;
  PointerShapeHotSpot(shape, hot_x, hot_y);
  SetPointerShape(bits, hot_x, hot_y);
}

}  // namespace

void HideMouse() {
  if (Graphics().MouseOff != -1) MouseHide();
}

void ShowMouse() {
  if (Graphics().MouseOff != -1) MouseShow();
}

void SetPointerShape(std::string& bits, int16_t& hot_x, int16_t& hot_y) {
  // Fixing the length at 512 first keeps every index in the loops below inside the string.
  bits.resize(kShapeCharacters, '0');
  if (hot_x < 1 || hot_x > 16) hot_x = 1;
  if (hot_y < 1 || hot_y > 16) hot_y = 1;
  std::string masks(64, '\0');  // little-endian words for the driver
  for (size_t word = 0; word < 32; ++word) {
    uint16_t value = 0;
    for (size_t bit = 0; bit < 16; ++bit) {
      // Any character other than "1" counts as 0. The arrow's second row, 1001111111111111, gives
      // 9FFFh and is stored as the bytes FFh, 9Fh.
      if (bits[word * 16 + bit] == '1') value |= static_cast<uint16_t>(0x8000 >> bit);
    }
    masks[word * 2] = static_cast<char>(value & 0xFF);
    masks[word * 2 + 1] = static_cast<char>(value >> 8);
  }
  MouseSetCursor(hot_x, hot_y, masks);
}

std::string PointerShapeBits(PointerShape shape) {
  std::string bits;
  for (const uint16_t word : Table(shape).words) {
    for (int bit = 15; bit >= 0; --bit)
      bits.push_back((word >> bit) & 1 ? '1' : '0');
  }
  return bits;
}

void PointerShapeHotSpot(PointerShape shape, int16_t& hot_x, int16_t& hot_y) {
  hot_x = Table(shape).hot_x;
  hot_y = Table(shape).hot_y;
}

void SetArrowPointer() {
  SetShape(PointerShape::kArrow);
}
void SetHandPointer() {
  SetShape(PointerShape::kHand);
}
void SetHourglassPointer() {
  SetShape(PointerShape::kHourglass);
}

void SetMouseLimits(int16_t& x_min, int16_t& x_max, int16_t& y_min, int16_t& y_max) {
  int16_t ax = 7, bx = 0, cx = x_min, dx = x_max;
  MouseCall(ax, bx, cx, dx);
  // All four registers are loaded afresh, since MouseCall takes them by reference and can change
  // them.
  ax = 8, bx = 0, cx = y_min, dx = y_max;
  MouseCall(ax, bx, cx, dx);
}

void WaitMouseRelease() {
  int16_t x, y, buttons;
  do {
    MouseGetState(x, y, buttons);
  } while (buttons != 0);
}

void MouseDisable(std::string& state) {
  const int16_t size = MouseStateSize();
  if (size > 0) {
    state.assign(static_cast<size_t>(size), '\0');
    // The state is saved while the driver is still on; MouseEnable mirrors this by switching the
    // driver on before restoring.
    MouseSaveState(state);
  }
  int16_t ax = 0x1F, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  Graphics().MouseOff = -1;
}

void MouseEnable(std::string& state) {
  int16_t ax = 0x20, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  if (!state.empty()) MouseRestoreState(state);
  // Must precede ShowMouse, which does nothing while MouseOff is -1.
  Graphics().MouseOff = 0;
  ShowMouse();
}

int16_t DoubleClick(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& button) {
  // Driver function 6 takes the button number in the second register and returns there the
  // releases counted since the last such call, with the position of the latest one in the other
  // two.
  int16_t ax = 6, releases = button, x = 0, y = 0;
  MouseCall(ax, releases, x, y);
  if (releases <= 0 || x <= x1 || x >= x2 || y <= y1 || y >= y2) return 0;
  GraphicsState& g = Graphics();
  const int32_t now = BiosTicks();
  // With a DoubleClickTime of 9, a first click at tick 1000 sets the deadline to 1009; a second at
  // 1009 still completes the pair, one at 1010 starts a new interval.
  if (now > g.ClickDeadline) {
    g.ClickDeadline = now + Config().DoubleClickTime;
    return 0;
  }
  // Clearing the deadline uses up the pair, so a quick third click counts as a first one again.
  g.ClickDeadline = 0;
  return -1;
}

}  // namespace kova

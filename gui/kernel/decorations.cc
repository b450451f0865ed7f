/*
 * Draws panels, frames, fills and a percentage bar from line and box calls, repairs typed dates,
 * and waits for a key that may end the program. The drawing routines resolve default colours from
 * the shared colour words and configuration, then keep a HeldPointer alive until they return, so
 * the pointer reappears after the last stroke. Some write the resolved colour back through a
 * reference argument, so callers must pass variables that may change.
 */
#include "gui/kernel/decorations.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/kernel/screen_mode.h"

namespace kova {
namespace {

constexpr int kGaugeHeight = 28;
constexpr int16_t kKeyEsc = 27;

// Hides the pointer once for a drawing of several parts; the line and box calls inside leave it alone.
class HeldPointer {
 public:
  // HideMouse runs before the flag is set, and the destructor restores the flag before ShowMouse,
  // so both calls see the caller's value. Saving that value instead of assuming 0 lets one holder
  // nest inside another.
  HeldPointer() : held_(Graphics().HideMouseHeld) {
    HideMouse();
    Graphics().HideMouseHeld = -1;
  }
  ~HeldPointer() {
    Graphics().HideMouseHeld = held_;
    ShowMouse();
  }
  HeldPointer(const HeldPointer&) = delete;
  HeldPointer& operator=(const HeldPointer&) = delete;

 private:
  int16_t held_;
};

int Round(double v) {
  return static_cast<int>(std::nearbyint(v));
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, so March 2024 arrives as 2 and 124 and prints as
  // 03 and 24.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                local.tm_year % 100);
  return text;
}

}  // namespace

int16_t Panel3D(int16_t& x, int16_t& y, int16_t& width, int16_t& height, int16_t& style, int16_t& outline,
                int32_t& colour) {
  const ColourWords& c = Colours();
  const bool sunken = style == -1;
  const int32_t light = sunken ? c.Gray : c.BrightWhite;
  const int32_t dark = sunken ? c.BrightWhite : c.Gray;
  if (colour == -1) colour = c.White;
  const int x2 = x + width, y2 = y + height;
  HeldPointer held;
  Box(x, y, x2, y2, colour, true);
  // d insets the edges: a raised, outlined panel at x 10 with width 100 has its frame on 10 and
  // 110 and its edges on 11 and 109.
  int d = 0;
  if (outline == -1 && !sunken) {
    Box(x, y, x2, y2, Config().Outlinecolr, false);
    d = 1;
  } else if (outline == -1) {
    Box(x + 1, y + 1, x2 - 1, y2 - 1, Config().Outlinecolr, false);
  }
  Line(x + d, y + d, x2 - d, y + d, light);
  Line(x + d, y + d, x + d, y2 - d, light);
  Line(x2 - d, y + d, x2 - d, y2 - d, dark);
  Line(x + d, y2 - d, x2 - d, y2 - d, dark);
  return Graphics().PendingError;
}

int16_t EtchedBox(int16_t& x, int16_t& y, int16_t& width, int16_t& height, int32_t& light, int32_t& dark) {
  const int32_t light_colour = light == -1 ? Colours().BrightWhite : light;
  const int32_t dark_colour = dark == -1 ? Colours().Gray : dark;
  HeldPointer held;
  Box(x, y, x + width, y + height, dark_colour, false);
  Box(x + 1, y + 1, x + width + 1, y + height + 1, light_colour, false);
  return Graphics().PendingError;
}

int16_t ControlFrame(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& style, int16_t&,
                     int32_t& colour, int16_t&) {
  colour = Config().FaceColour;
  if (style != 0 && style != 1) return 0;
  const int32_t outline = Config().Outlinecolr;
  HeldPointer held;
  Box(x1, y1, x2, y2, colour, true);
  Box(x1, y1, x2, y2, outline, false);
  if (style == 1) {
    Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, outline);
    Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, outline);
  } else {
    Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, Colours().BrightWhite);
    Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, Colours().BrightWhite);
    Line(x1 + 1, y2 - 1, x2 - 1, y2 - 1, Colours().Gray);
    Line(x2 - 1, y1 + 1, x2 - 1, y2 - 1, Colours().Gray);
  }
  return 0;
}

int16_t FillWorkArea(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t&, int32_t& colour) {
  colour = Config().Workspacecolr;
  HeldPointer held;
  Box(x1 + 1, y1 + 20, x2 - 1, y2 - 1, colour, true);
  return Graphics().PendingError;
}

int16_t Gauge(int16_t& x, int16_t& y, int16_t& width, double& done, double& total, int32_t& text_colours,
              int32_t& bar_colours, int16_t& outline) {
  if (total == 0) return kGaugeNoTotal;
  // The bar length comes from the rounded percentage, so bar and label agree: 1 of 3 on a width of
  // 200 gives 33 % and 66 pixels. The filled part stays within the width only while done lies
  // between 0 and total.
  const int percent = done == total ? 100 : Round(done / total * 100);
  const int filled = Round(percent * static_cast<double>(width) / 100);
  HeldPointer held;
  // A colour word packs background * 256 + foreground: 1807 splits into 7 for the rest of the bar
  // and 15 for the filled part.
  Box(x + filled, y, x + width, y + kGaugeHeight, bar_colours / 256, true);
  Box(x, y, x + filled, y + kGaugeHeight, bar_colours % 256, true);
  if (outline == -1) Box(x - 1, y - 1, x + width + 1, y + kGaugeHeight + 1, Config().Outlinecolr, false);
  int16_t text_x = static_cast<int16_t>(Round(x + width / 2.0 - 8));
  int16_t text_y = static_cast<int16_t>(y + 7), underline = 0;
  int32_t colour = percent <= 50 ? text_colours / 256 : text_colours % 256;
  Fonts().TransparentText = -1;
  DrawText(text_x, text_y, std::to_string(percent) + "%", underline, colour);
  return 0;
}

std::string FixDateText(std::string& text, const std::string& today) {
  if (TrimSpaces(text).empty()) {
    text = today.substr(0, 6) + today.substr(today.size() - 2);
    return text;
  }
  // Padding to 8 characters keeps the fixed positions below valid for short input and makes a
  // missing year read as two blanks.
  if (text.size() < 8) text.resize(8, ' ');
  const std::string month = text.substr(0, 2), day = text.substr(3, 2), year = text.substr(6, 2);
  // Text order decides: "13" becomes "12", while " 5" sorts below "01", because a blank precedes
  // the digits, and becomes today's month.
  if (month > "12") {
    text.replace(0, 2, "12");
  } else if (month < "01") {
    text.replace(0, 2, today.substr(0, 2));
  }
  if (day > "31") {
    text.replace(3, 2, "31");
  } else if (day < "01") {
    text.replace(3, 2, today.substr(3, 2));
  }
  if (year == "  ") text.replace(6, 2, today.substr(today.size() - 2));
  return text;
}

std::string FixDateText(std::string& text) {
  return FixDateText(text, Today());
}

void WaitKeyOrQuit() {
  if (KbPeek() != 0) KbTake();
  WaitMouseRelease();
  int16_t key;
  while ((key = KbPeek()) == 0) {
  }
  // The key was only peeked at, so it is taken here to keep the caller from reading it again.
  KbTake();
  if (key != kKeyEsc) return;
  HideMouse();
  int16_t text_mode = 0, clear = -1;
  SetScreenMode(text_mode, clear);
  std::exit(0);
}

}  // namespace kova

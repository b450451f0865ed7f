/*
 * Reports a pending graphics error to the user and ends the program. UnrecoverableError first
 * brings the mouse into a known state, which happens even when no error is pending, then sends the
 * same lines to stderr and to a modal box. The box is the installed callback or, while none is
 * set, PlainBox, and the screen returns to text mode only after it has been answered.
 */
#include "gui/kernel/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "gui/config/kernel_config.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/interrupt_service.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/hw/vga_text.h"

namespace kova {
namespace {

FatalMessageBox g_message_box = nullptr;

// The box drawn when no message box is installed: the message box's place and colours, the title in the
// title bar, the lines below it; a key or a click answers it.
void PlainBox(const std::string& title, const std::vector<std::string>& lines) {
  if (gfx::VisibleHeight() == 0) return;
  constexpr int kX1 = 104, kY1 = 164, kX2 = 536, kY2 = 320;
  HideMouse();
  gfx::FilledBox(kX1, kY1, kX2, kY2, Colours().BrightWhite);
  gfx::PatternBox(kX1, kY1, kX2, kY2, Config().Outlinecolr);
  gfx::FilledBox(kX1 + 1, kY1 + 1, kX2 - 1, kY1 + 20, Config().Titlebarcolr);
  // Centres the title at 4 pixels per character to each side of x 320: 20 characters start at 240.
  const int16_t title_x = static_cast<int16_t>((kX1 + kX2) / 2 - static_cast<int>(title.size()) * 4);
  const int16_t title_y = kY1 + 3, title_fore = static_cast<int16_t>(Config().Titlebartextcolr), none = -1;
  VgaDrawText(title, title_x, title_y, title_fore, none);
  int16_t y = kY1 + 40;
  const int16_t text_x = kX1 + 24, text_fore = static_cast<int16_t>(Colours().Black);
  for (const std::string& line : lines) {
    VgaDrawText(line, text_x, y, text_fore, none);
    y = static_cast<int16_t>(y + Fonts().CharHeight);
  }
  ShowMouse();
  // Keys typed before the box appeared are dropped so that they cannot answer it unseen.
  FlushKeys();
  for (;;) {
    if (KbPeek() != 0) break;
    int16_t x, my, buttons;
    MouseGetState(x, my, buttons);
    if (buttons != 0) {
      WaitMouseRelease();
      break;
    }
  }
  FlushKeys();
}

}  // namespace

// Passing nullptr brings back the plain box.
void SetFatalMessageBox(FatalMessageBox box) {
  g_message_box = box;
}

std::vector<std::string> UnrecoverableErrorLines(int16_t error_number) {
  // A number prints with a leading blank (or its minus sign).
  const std::string number =
      error_number < 0 ? std::to_string(error_number) : " " + std::to_string(error_number);
  // The blank in number adds to the one after the colon: 5 gives "ERROR:  5", -3 gives "ERROR:
  // -3".
  return {"Unrecoverable Error!", "ERROR: " + number};
}

void UnrecoverableError() {
  int16_t present = 0;
  MouseReset(present);
  SetArrowPointer();
  ShowMouse();
  // The number is copied before the font and box calls, so the report does not depend on what they
  // do to PendingError.
  const int16_t error = Graphics().PendingError;
  if (error == 0) return;
  int16_t font = 0;
  SelectFont(font);
  const std::vector<std::string> lines = UnrecoverableErrorLines(error);
  // Written before the box, because PlainBox returns without drawing when the visible height is 0.
  std::fprintf(stderr, "%s %s\n", lines[0].c_str(), lines[1].c_str());
  (g_message_box != nullptr ? g_message_box : PlainBox)("UNRECOVERABLE ERROR!", lines);
  HideMouse();
  gfx::SwitchScreenMode(0, true);
  std::exit(1);
}

}  // namespace kova

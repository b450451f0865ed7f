/*
 * Switches the video mode and brings the kernel to its start state. SetScreenMode checks the mode
 * against the adapter and ends the program with a message when the adapter cannot show it.
 * InitKernel locates the INI file and has ReadIniFile set defaults, read the values and reset the
 * window and hot-spot tables; the font file and desktop picture come last because their places are
 * taken from those values.
 */
#include "gui/kernel/screen_mode.h"

#include <cstdio>
#include <cstdlib>

#include "gui/config/ini_file.h"
#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/graphics_state.h"
#include "gui/hw/vga_adapter.h"
#include "gui/kernel/fatal_error.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"

namespace kova {

bool AdapterSupportsMode(int16_t adapter, int16_t mode) {
  switch (mode) {
    case 0:
      return true;
    case 9:
      return (adapter >= 4 && adapter <= 33) || adapter >= 512;
    case 12:
      return (adapter >= 16 && adapter <= 33) || adapter >= 512;
    default:
      return false;
  }
}

int16_t SetScreenMode(int16_t& mode, int16_t& clear) {
  if (mode != 0 && mode != 9 && mode != 12) return kModeNotAvailable;
  // ScreenMode stays 0 during the adapter check and gets the new mode only after the switch is
  // done.
  Screen().ScreenMode = 0;
  const int16_t adapter = VideoAdapterType();
  if (!AdapterSupportsMode(adapter, mode)) {
    gfx::SwitchScreenMode(0, true);
    std::printf("%s\n", mode == 9 ? kNeedsEgaMessage : kNeedsVgaMessage);
    std::fflush(stdout);
    std::exit(1);
  }
  gfx::SwitchScreenMode(mode, clear == -1);
  Screen().ScreenMode = mode;
  FillBitValues();
  return 0;
}

int16_t ReadIniFile(std::string_view path) {
  SetConfigDefaults();
  // The drawing state: solid lines, replace, and the 8 x 16 font (or 8 x 14 outside mode 12).
  Graphics().LineStyle = -1;
  Graphics().WriteOp = 0;
  ResetTextState();
  SelectFont(0);
  // If the file cannot be opened, the return comes before the window table and hot-spot state are
  // set up.
  if (ReadIniValues(path, [](int16_t font) { SelectFont(font); }) == kIniCannotOpen) return kIniCannotOpen;
  TakeIniCopies();
  CreateWindowTable();
  ResetHotSpotState();
  return kIniDone;
}

int16_t InitKernel() {
  UnrecoverableError();  // with no error pending: mouse reset, arrow pointer shown
  const std::string path = LocateIniFile();
  if (ReadIniFile(path) == kIniCannotOpen) return -1;
  LoadFontFile(Config().IniDirectory);
  if (Config().DeskTopcolr != -1) ShowDesktopPicture(Config().DeskTopFile);
  return 0;
}

}  // namespace kova

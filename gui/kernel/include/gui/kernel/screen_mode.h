// The screen mode switch with the adapter check, and the kernel's start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "gui/config/ini_file.h"

namespace kova {

inline constexpr int16_t kModeNotAvailable = 68;

inline constexpr const char* kNeedsEgaMessage =
    "This Application Requires a 256k EGA Video Card or Better, Program Aborted.";
inline constexpr const char* kNeedsVgaMessage =
    "This Application Requires a 256k VGA Video Card or Better, Program Aborted.";

// Whether an adapter value of VideoAdapterType can show the mode: 9 needs 4..33 or at least 512, 12 needs
// 16..33 or at least 512; text mode 0 always works.
bool AdapterSupportsMode(int16_t adapter, int16_t mode);

// mode 0 (text), 9 (640 x 350) or 12 (640 x 480); clear = -1 clears the screen. Returns 68 for another
// mode (nothing changes), else 0 with ScreenMode set and BitValue filled. When the adapter cannot show the
// mode, prints the mode's message on its own line and ends the program with status 1.
int16_t SetScreenMode(int16_t& mode, int16_t& clear);

// Sets every default (colour words, configuration, ScreenMaxX / ScreenMaxY from ScreenMode, the drawing
// state with font 0 selected, the IconPath default from the current directory), then reads the file named
// by path (blanks trimmed; empty = defaults only; "DefFontNum=" selects its font at once), programs the
// palette when Setpalette is -1, takes the text-colour and 3-D colour copies and creates empty window and
// hot-spot tables. Returns kIniDone, or kIniCannotOpen (defaults in place, nothing else done).
int16_t ReadIniFile(std::string_view path);

// Brings the kernel up after SetScreenMode: resets the mouse and shows the arrow, finds and reads the INI
// file (the current directory, then the KOVA and KVININI variables), programs the palette, loads the
// font file from IniDirectory and paints the desktop. 0 = ready; -1 = the INI file exists but could not be
// opened (defaults in place; font and desktop not prepared).
int16_t InitKernel();

}  // namespace kova

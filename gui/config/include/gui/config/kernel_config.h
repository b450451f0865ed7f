// The kernel's configuration block and screen state: one process-wide set of values, filled with defaults
// and then overwritten from the INI file by ReadIniFile (gui/kernel/screen_mode.h), read by every kernel and
// control routine afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// The sixteen colour words, in the order in which they are stored. Before the palette is programmed they
// hold the standard EGA numbers; LoadPalette (palette.h) renumbers them to the kernel's own palette.
struct ColourWords {
  int32_t Black = 0;
  int32_t Magenta = 5;
  int32_t Green = 2;
  int32_t LightRed = 12;
  int32_t Blue = 1;
  int32_t Brown = 6;
  int32_t Cyan = 3;
  int32_t Gray = 8;
  int32_t White = 7;
  int32_t Red = 4;
  int32_t LightGreen = 10;
  int32_t Yellow = 14;
  int32_t LightBlue = 9;
  int32_t LightMagenta = 13;
  int32_t LightCyan = 11;
  int32_t BrightWhite = 15;
};

// Screen state: ScreenMode 0 (text), 9 (640 x 350) or 12 (640 x 480); ScreenMaxX / ScreenMaxY are set by
// ReadIniFile from ScreenMode and stay 0 in any other mode.
struct ScreenState {
  int16_t ScreenMode = 0;
  int16_t ScreenMaxX = 0;
  int16_t ScreenMaxY = 0;
};

// The values named after their INI keys. Colours are palette indexes 0-15 (-1 = none where a reader says
// so); Highlightcolr packs background * 256 + foreground.
struct KernelConfig {
  std::string TmpPath;
  std::string IconPath = ".\\";
  std::string HelpPath;
  std::string DrvPath;
  int32_t DeskTopcolr = 4;
  int16_t Setpalette = -1;
  int32_t Titlebarcolr = 12;
  int32_t Titlebartextcolr = 15;
  int32_t InActTitlebarcolr = 7;
  int32_t InActTitlebartextcolr = 0;
  int32_t ActDialogBoxcolr = 15;
  int32_t ActDialogBoxtextcolr = 0;
  int32_t Controlcolr = 15;
  int32_t Controltextcolr = 0;
  int32_t Statuscolr = 7;
  int32_t Highlightcolr = 15;
  int32_t Bordercolr = 12;
  int32_t InActBordercolr = 7;
  int32_t Outlinecolr = 0;
  int32_t ChkBoxcolr = 0;
  int32_t Workspacecolr = 15;
  int32_t Scrollbarcolr = 8;
  int32_t PDMenucolr = 15;
  int32_t PDMenutextcolr = 0;
  int16_t Borderwid = 3;
  int16_t Mousewait = 8;
  int16_t DefFontNum = 0;
  int32_t DoubleClickTime = 6;
  std::string DeskTopFile;
  int16_t MoveSizeCheck = 0;

  // The directory that was searched for the INI file, always ending in "\"; the font file is loaded from it.
  std::string IniDirectory;

  // Copies taken by ReadIniFile after the palette step: the default text colours of the text-drawing
  // routines and the colours of 3-D drawing.
  int32_t TextForeground = 0;    // ActDialogBoxtextcolr
  int32_t TextBackground = 15;   // ActDialogBoxcolr
  int32_t FaceColour = 7;        // White: face of controls and of the close box
  int32_t ShadowColour = 8;      // Gray: their shadow edges
  int32_t WindowFaceColour = 7;  // White: face of 3-D client panels
};

// The process-wide blocks. The kernel keeps one configuration for the whole run, as the application and
// every routine address the same values.
ColourWords& Colours();
ScreenState& Screen();
KernelConfig& Config();

// Puts all three blocks back to their start-up values (the state before any INI file was read).
void ResetKernelState();

// "1.00".
const char* KernelVersion();

// The colour word the text routines take: background * 256 + foreground. Colours come from the INI file
// and may be any number there; the sum wraps round as the original's 16-bit arithmetic did instead of
// overflowing (a sane pair of colours 0..15 packs as it always has).
inline int32_t PackTextColours(int32_t foreground, int32_t background) {
  return static_cast<int32_t>(static_cast<uint32_t>(background) * 256U + static_cast<uint32_t>(foreground));
}

}  // namespace kova

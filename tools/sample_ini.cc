/*
 * Builds the sample configuration file as one string from a table of lines. The main program
 * writes the bytes to KOVA.INI in binary mode, so the CR LF pairs added here reach the disk
 * unchanged. The text promises that each key shows its default, so a default changed in the kernel
 * must be changed here as well.
 */
#include "data_set.h"

namespace kova::tools {

// A DOS text file (CR LF). Lines that start with ";" match no key and are comments.
std::string SampleIniText() {
  // One entry is one line of the file, without its line end; an empty entry gives the blank line
  // between sections. The comma after each entry matters, because the compiler joins adjacent
  // literals and two lines would silently become one. Backslashes and quotes are escaped: the
  // IconPath entry comes out as a dot and a single backslash. Keys start their line and touch the
  // equals sign, as the text itself demands. Highlightcolr=15 follows the formula in its comment:
  // background 0 * 256 + foreground 15.
  static const char* const kLines[] = {
      "; KOVA.INI - configuration of the Kova window kernel.",
      ";",
      "; The kernel looks for this file in the current directory, then in the directory named by the",
      "; environment variable KOVA, then for KVIN.INI in the directory named by KVININI. Keys are",
      "; case-sensitive and must start the line (blanks before the key and after the value are ignored; a",
      "; blank before \"=\" makes the line a comment). Numbers are rounded to whole values. Every key below",
      "; is set to its default; delete a line or change its value.",
      ";",
      "; Colours are palette numbers 0-15 of the kernel palette:",
      ";   0 black   1 dark red   2 dark green   3 olive   4 navy   5 purple   6 teal   7 light grey",
      ";   8 grey    9 red       10 green       11 yellow 12 blue  13 magenta 14 cyan  15 white",
      "",
      "[Paths]",
      "; Directory for temporary files of the application.",
      "TmpPath=",
      "; Directory of the icon files. The default is ICON\\ when the current directory has a",
      "; subdirectory ICON holding .ICN files, else the current directory (.\\). A \"\\\" is added when",
      "; the value ends in neither \"\\\" nor \":\".",
      "IconPath=.\\",
      "; Directory of help files, for the application.",
      "HelpPath=",
      "; Drive and path for the application's own use.",
      "DrvPath=",
      "",
      "[Desktop]",
      "; Desktop colour; -1 leaves the screen as the mode switch left it.",
      "DeskTopcolr=4",
      "; PCX picture painted on the desktop instead of the colour (empty: none).",
      "DeskTopFile=",
      "; -1 programs the kernel palette; any other value keeps the adapter's standard palette.",
      "Setpalette=-1",
      "",
      "[Windows]",
      "Titlebarcolr=12",
      "Titlebartextcolr=15",
      "InActTitlebarcolr=7",
      "InActTitlebartextcolr=0",
      "; Window background and text when the window gives none.",
      "ActDialogBoxcolr=15",
      "ActDialogBoxtextcolr=0",
      "Bordercolr=12",
      "InActBordercolr=7",
      "; One-pixel outlines of frames and panels.",
      "Outlinecolr=0",
      "; Width of the thick window border in pixels, 2 to 8.",
      "Borderwid=3",
      "; Work-area fill.",
      "Workspacecolr=15",
      "; Title-bar drags: -1 moves the window when the button is released, 0 at once.",
      "MoveSizeCheck=0",
      "",
      "[Controls]",
      "Controlcolr=15",
      "Controltextcolr=0",
      "; Status lines and menus of the controls.",
      "Statuscolr=7",
      "; Selected entries of lists and menus: background * 256 + foreground.",
      "Highlightcolr=15",
      "; Marks of check boxes and option buttons.",
      "ChkBoxcolr=0",
      "Scrollbarcolr=8",
      "PDMenucolr=15",
      "PDMenutextcolr=0",
      "; Font selected at start-up (0: the adapter's 8x16 font; 1 and 4: its 8x14 and 8x8 fonts;",
      "; 2, 3, 5 and 6: the fonts of KVSYS.FNT).",
      "DefFontNum=0",
      "",
      "[Mouse]",
      "; For the application, 0 to 16.",
      "Mousewait=8",
      "; Double-click interval in timer ticks (about 18 a second), 0 to 32.",
      "DoubleClickTime=6",
  };
  std::string text;
  for (const char* line : kLines) {
    text += line;
    // Added after the last line too, so the file ends with a complete line.
    text += "\r\n";
  }
  return text;
}

}  // namespace kova::tools

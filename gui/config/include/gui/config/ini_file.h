// The kernel's INI file: where it is looked for and how it fills the configuration block.
//
// Format: text lines (CR LF, LF or CR; at most 255 characters are looked at; a Ctrl-Z ends the file). Each
// line is trimmed of blanks and NULs at both ends and compared, case-sensitively and in the order of the
// key table, with the key prefixes ("Titlebarcolr=" ...); the first key the line starts with wins and the
// rest of the line is the value. Lines that match no key are ignored, so comments, section headers and
// empty lines may stand anywhere. A key given twice keeps its last value.
//
// File names are DOS paths ("C:\KOVA\KOVA.INI", "ICON\"): "\" and "/" both separate, drive C: is the host
// root, and names are looked up without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

inline constexpr int16_t kIniDone = 13;        // with or without a file
inline constexpr int16_t kIniCannotOpen = 51;  // the file exists but could not be opened

// Puts the colour words and the configuration block back to their defaults (IniDirectory kept; the
// IconPath default from the current directory) and sets ScreenMaxX / ScreenMaxY from ScreenMode.
void SetConfigDefaults();

// Reads the file named by path (blanks trimmed; empty or missing = nothing read) into the configuration
// block over the values already there; each "DefFontNum=" value is handed to choose_font as it is read.
// Returns kIniDone, or kIniCannotOpen when the name exists but is no readable file (nothing read).
using FontChoice = std::function<void(int16_t font_number)>;
int16_t ReadIniValues(std::string_view path, const FontChoice& choose_font);

// After the file: programs the palette when Setpalette is -1 and takes the text-colour and 3-D colour
// copies (TextForeground ... WindowFaceColour).
void TakeIniCopies();

// The whole start-up reading of the INI file, which also resets the drawing state and the window and
// hot-spot tables, is ReadIniFile in the kernel (gui/kernel/screen_mode.h).

// The keys in the order they are matched ("TmpPath=", "IconPath=", ...).
std::vector<std::string_view> IniKeys();

// The INI path the kernel reads at start-up, and the IniDirectory that goes with it:
// 1. the current directory (a DOS path ending in "\") + "KOVA.INI", when that file exists;
// 2. else the environment value KOVA + "KOVA.INI" ("\" put between when missing);
// 3. else KVININI + "KVIN.INI" by the same rule;
// 4. else empty (IniDirectory stays the current directory).
// The environment choices are not checked for existence. Values are trimmed of blanks.
struct IniChoice {
  std::string path;           // empty: no INI file, defaults only
  std::string ini_directory;  // always ends in "\"
};
IniChoice ChooseIniPath(std::string_view current_directory, std::string_view kova_value,
                        std::string_view kvinini_value);

// ChooseIniPath with the process's current directory and environment; stores IniDirectory in Config().
std::string LocateIniFile();

// The current drive and directory as a DOS path: "C:" + the host directory with "\" separators, ending
// in "\".
std::string CurrentDosDirectory();

// The host path of an existing file or directory named by a DOS path, names matched without regard to
// case; nothing when it does not exist or names another drive than C:.
std::optional<std::string> FindHostPath(std::string_view dos_path);

// The numeric value of an INI number: leading blanks skipped, an optional sign, digits with an optional
// fraction and exponent, read as far as it goes (0 when there is none).
double IniNumberValue(std::string_view text);

}  // namespace kova

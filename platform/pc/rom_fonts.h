// The character sets of the video ROM (8x8, 8x14, 8x16, code page 437), taken from Debian's console fonts
// (package console-setup-linux). Each glyph is one byte per pixel row, top row first, bit 7 leftmost.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr std::string_view kConsoleFontDirectory = "/usr/share/consolefonts";
inline constexpr std::string_view kConsoleFontPackage = "console-setup-linux";

struct RomFonts {
  std::vector<uint8_t> font8x8;   // 256 x 8 bytes
  std::vector<uint8_t> font8x14;  // 256 x 14 bytes
  std::vector<uint8_t> font8x16;  // 256 x 16 bytes
  bool loaded = false;
  std::string error;  // the first problem met while loading (empty when all three loaded)
};

// Reads the three sets from the console fonts in `directory`; a set whose font could not be read stays all
// zero and `error` names its file and the package.
RomFonts LoadRomFonts(const std::string& directory);
// The sets of kConsoleFontDirectory, read once per process.
const RomFonts& LoadedRomFonts();

// Reads a console font (PSF1 or PSF2, gzip-compressed or plain) of 8-pixel-wide glyphs of the given
// height and arranges its glyphs in code page 437 order through the font's Unicode table. False with a
// message on any problem (missing file, bad format, other size, no Unicode table).
bool LoadConsoleFontCp437(const std::string& path, int height, std::vector<uint8_t>& glyphs,
                          std::string& error);

// The same, filling only the characters not yet marked in `filled` (256 flags, grown as needed), and
// marking those this font provides: a second font completes the first.
bool FillFromConsoleFont(const std::string& path, int height, std::vector<uint8_t>& glyphs,
                         std::vector<bool>& filled, std::string& error);

// The Unicode code point of each code page 437 character (the graphic forms for 01h-1Fh and 7Fh).
const std::array<char32_t, 256>& Cp437ToUnicode();

}  // namespace pc

// The kernel's fonts: the adapter's ROM fonts and the four tables of the font file "KVSYS.FNT".
//
// KVSYS.FNT, 11264 bytes, no header: four glyph tables of 256 characters, one byte per pixel row, top row
// first, bit 7 = leftmost pixel.
//   offset  size  cell  font number
//   0       2048  8x8   5
//   2048    2048  8x8   6
//   4096    3584  8x14  2
//   7680    3584  8x14  3
// The tables stay for the whole run in conventional memory at 8000:0000 (kFontSegment), where the video
// BIOS's graphics font vector can point at them.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

inline constexpr const char* kFontFileName = "KVSYS.FNT";
inline constexpr int kFontFileBytes = 11264;
inline constexpr uint16_t kFontSegment = 0x8000;
inline constexpr uint16_t kFontTable5 = 0;
inline constexpr uint16_t kFontTable6 = 2048;
inline constexpr uint16_t kFontTable2 = 4096;
inline constexpr uint16_t kFontTable3 = 7680;

struct FontState {
  int16_t FontFileLoaded = 0;   // -1 after KVSYS.FNT was read
  int16_t CurrentFont = 0;      // as recorded by SelectFont
  int16_t CharWidth = 8;        // always 8
  int16_t CharHeight = 16;      // 8, 14 or 16
  int16_t UnderlineRow = 13;    // 8 for 8x8, 12 for 8x14, 13 for 8x16
  int16_t TransparentText = 0;  // one-shot: -1 draws the next text without background
};
FontState& Fonts();

// The drawing state of a fresh start (font 0, 8 x 16, underline row 13, no transparent text); the font file
// stays loaded.
void ResetTextState();

// Trims blanks and NULs from dir (written back) and reads dir + "KVSYS.FNT" ("\" put between when dir
// does not end in one). A missing file, one that cannot be opened or one shorter than 11264 bytes leaves
// FontFileLoaded at 0 and changes nothing.
void LoadFontFile(std::string& dir);

// Makes font n current through the video BIOS (interrupt 10h, AX 1121h-1124h) and records it:
//   1 ROM 8x14; 2, 3 file 8x14 tables; 4 ROM 8x8; 5, 6 file 8x8 tables; any other ROM 8x16 (font 0).
// Without the font file 2 and 3 become 1, 5 and 6 become 4; outside screen mode 12 "any other" becomes 1.
// The pointer is hidden meanwhile.
void SelectFont(const int16_t& n);

}  // namespace kova

// Icon files and icon drawing. Two formats, told apart by their first four bytes.
//
// "kvIH" file: a 32-byte header, then a block image (graphics_services.h).
//   offset  size  field
//   0       4     signature "kvIH"
//   4       2     format number, 100
//   6       2     kind word (IconInfo)
//   8       2     not read
//   10      2     width in pixels (IconInfo)
//   12      2     height in pixels (IconInfo)
//   14      2     n = words of image data
//   16      16    not read
//   32      2n    the block image
//
// 16-colour ICO file (the parts that are read):
//   0                  32-bit 65536 (reserved word 0, type word 1)
//   6                  first directory entry: byte 0 width, byte 1 height (0 = 256), bytes 12-15 image offset
//   image offset       40-byte bitmap header; 16-bit field at 14 = bits per pixel, which must be 4
//   + 40               colour table of 16 four-byte entries, skipped
//   then               height rows of 4-bit colour data, bottom row first
//   then               height rows of the transparency mask (1 bit a pixel, 1 = transparent), bottom first
// Rows are padded to whole 32-bit words as the format stores them (for the toolkit's 32-pixel icons the
// rows have no padding). Drawing: where the mask bit is 0 the pixel becomes black, then every non-zero
// colour nibble is drawn in its own colour, except that 7 is drawn as 8 and 8 as 7.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

inline constexpr int16_t kIconNotFound = 53;
inline constexpr int16_t kIconCannotOpen = 54;     // also: a "kvIH" format number other than 100
inline constexpr int16_t kIconUnknownFormat = 55;  // also: a damaged file (sizes or offsets past its end)
inline constexpr int16_t kIconNoMemory = 7;

// Draws the icon with its top-left corner at (x, y). file is trimmed of blanks and NULs (written back);
// mode (0 pset, 1 preset, 2 and, 3 or, 4 xor; others count as 0) applies to "kvIH" icons and is set back
// to 0. Returns 0 (also for an empty name), 53, 54, 55 or 7; nothing is drawn on an error. A "kvIH" icon is
// drawn with the pointer hidden; an ICO icon is drawn pixel by pixel and its callers hide the pointer.
int16_t DrawIcon(std::string& file, int16_t& x, int16_t& y, int16_t& mode);

// Width, height and kind word of the last icon read (an ICO icon reports kind 1).
void IconInfo(int16_t& width, int16_t& height, int16_t& kind);

}  // namespace kova

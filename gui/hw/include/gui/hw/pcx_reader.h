// PC Paintbrush pictures (run-length encoded, planar) drawn straight into the 16-colour planes.
//
// Header (128 bytes, little-endian words):
//   offset  size  field
//   0       1     manufacturer            not checked
//   1       1     version                 not checked
//   2       1     encoding                must be 1 (run-length)
//   3       1     bits per pixel per plane   8 selects the 256-colour palette read
//   4       2     Xmin                    picture window
//   6       2     Ymin
//   8       2     Xmax
//   10      2     Ymax
//   12      2     horizontal resolution   kept
//   14      2     vertical resolution     kept
//   16      48    16-colour palette       R, G, B bytes of colours 0-15
//   64      1     reserved
//   65      1     number of planes        planes per picture line (1..4)
//   66      2     bytes per line and plane
//   68      60    filler                  not read
// Image data start at offset 128. A 256-colour palette is the last 768 bytes of the file.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

inline constexpr int kPcxHeaderSize = 128;
inline constexpr int kPcxHeaderCopied = 68;  // bytes 0-67 go to the caller
inline constexpr int kPcxPaletteSize = 768;  // the 256-colour palette at the end of the file
inline constexpr int kPcxCallerBufferSize = kPcxHeaderCopied + kPcxPaletteSize;  // 836

inline constexpr int kPcxManufacturer = 0;
inline constexpr int kPcxVersion = 1;
inline constexpr int kPcxEncoding = 2;
inline constexpr int kPcxBitsPerPixel = 3;
inline constexpr int kPcxXmin = 4;
inline constexpr int kPcxYmin = 6;
inline constexpr int kPcxXmax = 8;
inline constexpr int kPcxYmax = 10;
inline constexpr int kPcxHorizontalResolution = 12;
inline constexpr int kPcxVerticalResolution = 14;
inline constexpr int kPcxPalette16 = 16;
inline constexpr int kPcxReserved = 64;
inline constexpr int kPcxPlanes = 65;
inline constexpr int kPcxBytesPerLine = 66;

// Largest plane line accepted (bytes); larger values cannot come from a real picture.
inline constexpr int kPcxMaxBytesPerLine = 16384;

// Opens the picture for PcxShow. -1 on success, 0 on failure: an empty name, a file that cannot be opened
// or read, an encoding other than 1, a buffer shorter than 836 characters, a header whose values are
// impossible (Xmax < Xmin, Ymax < Ymin, 0 or more than 4 planes, 0 or more than 16384 bytes per line,
// bits per pixel 0), or (8 bits per pixel) a palette that cannot be read. Copies header bytes 0-67 to the
// start of `header` and, for 8 bits per pixel, the 256-colour palette to positions 68-835. The file stays
// open until PcxShow (or the next PcxOpen).
int16_t PcxOpen(const std::string& file_name, std::string& header);

// Draws the open picture with its top-left pixel at pixel row `row`, byte column `column` (1-based) of
// video page `page` (segment A000h + page * 800h): pixels Xmin..last_x of each line, last_row + 1 lines.
// Nothing is written beyond byte 79 of a scan line or beyond the 64 KB of the planes. Closes the file.
// -1 when every line was drawn; 0 when no picture was open or the data ended early (the lines decoded so
// far stay drawn).
int16_t PcxShow(int16_t row, int16_t column, int16_t last_x, int16_t last_row, int16_t page);

// Header word / byte helpers for callers of PcxOpen (little-endian, from the caller's buffer).
inline int16_t PcxHeaderWord(const std::string& header, int offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(header[offset]) |
                              (static_cast<uint8_t>(header[offset + 1]) << 8));
}
inline uint8_t PcxHeaderByte(const std::string& header, int offset) {
  return static_cast<uint8_t>(header[offset]);
}

}  // namespace kova

// 16-colour PCX pictures (PC Paintbrush version 5, four planes of one bit, run-length encoded), as the
// kernel shows them: the pixel values are attribute numbers, shown through the kernel palette, which the
// header's 16-colour palette repeats for other programs.
//
//   OFFSET  SIZE  FIELD
//        0  1     manufacturer 10           1  1  version 5        2  1  encoding 1 (run-length)
//        3  1     bits per pixel per plane 1
//        4  8     Xmin, Ymin, Xmax, Ymax (16 bit each): the picture is Xmax - Xmin + 1 wide
//       12  4     horizontal, vertical resolution (16 bit each), 96
//       16  48    16-colour palette, red, green, blue bytes
//       64  1     reserved 0                65  1  planes 4
//       66  2     bytes per plane line (even)
//       68  2     palette information 1 (colour)
//       70  58    zero
//      128        picture lines, top first; each line is the four plane lines in order, each run-length
//                 encoded on its own: a byte C1h-FFh repeats the next byte (byte - C0h) times, any other
//                 byte is itself (values of C0h and above are always written as a run)
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace kova::tools {

std::vector<uint8_t> EncodePcx(const IndexedImage& image);

}  // namespace kova::tools

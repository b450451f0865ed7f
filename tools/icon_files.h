// The two icon formats the kernel draws.
//
// "kvIH" file: a 32-byte header and a block image in the layout of the image-copy operations.
//   OFFSET  SIZE    FIELD
//        0  4       signature "kvIH"
//        4  16 bit  format number, 100
//        6  16 bit  kind word (written 0; reported by the icon-information call)
//        8  16 bit  unused, 0
//       10  16 bit  width in pixels
//       12  16 bit  height in pixels
//       14  16 bit  n = size of the block image in 16-bit words
//       16  16      unused, 0
//       32  2n      block image: word width, word height, then each row as four plane rows (planes 0-3),
//                   (width + 7) / 8 bytes each, most significant bit = leftmost pixel; padded to a word
// The block image is drawn as it stands (no transparency): the pixels are attribute numbers.
//
// 16-colour ICO file (one image):
//   OFFSET  SIZE  FIELD
//        0  2     reserved 0            2  2  type 1 (icon)        4  2  image count 1
//        6  16    directory entry: width, height, colour count 16, reserved, planes 1, bits 4,
//                 image size (32 bit), image offset 22 (32 bit)
//       22  40    bitmap information header (height = 2 x icon height, 4 bits per pixel)
//       62  64    colour table: 16 entries blue, green, red, 0
//      126        colour rows, bottom row first, 4 bits a pixel, rows padded to 4 bytes
//                 then mask rows, bottom row first, 1 bit a pixel (1 = transparent), padded to 4 bytes
// The kernel draws nibble 7 as attribute 8 and nibble 8 as attribute 7 and skips nibble 0 in the colour
// pass (opaque black comes from the mask), so the nibbles are written with 7 and 8 exchanged and the colour
// table lists, for each nibble, the colour the kernel shows for it. The kernel reads rows without
// alignment, so its icons are 32 pixels wide.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace kova::tools {

inline constexpr uint16_t kKvihFormat = 100;

std::vector<uint8_t> EncodeKvih(const IndexedImage& image, uint16_t kind = 0);

// The nibble written for an attribute (and the attribute drawn for a nibble): 7 and 8 exchanged.
uint8_t IcoNibbleForAttribute(uint8_t attribute);

// width: a multiple of 8 up to 256; height up to 256.
std::vector<uint8_t> EncodeIco(const IndexedImage& image);

}  // namespace kova::tools

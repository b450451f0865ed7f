/*
 * Turns an indexed image into the bytes of either icon format. EncodeKvih builds the block image
 * first, because the header before it holds its size in words. EncodeIco works out its sizes from
 * the width and height instead and writes straight through: directory, bitmap header, colour
 * table, colour rows, mask rows.
 */
#include "icon_files.h"

#include "byte_writer.h"

namespace kova::tools {

std::vector<uint8_t> EncodeKvih(const IndexedImage& image, uint16_t kind) {
  const int row_bytes = (image.width + 7) / 8;
  ByteWriter block;
  block.U16(static_cast<uint16_t>(image.width));
  block.U16(static_cast<uint16_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      for (int b = 0; b < row_bytes; ++b) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = b * 8 + bit;
          // Each plane takes one bit of the attribute. Pixel 9 is bit 40h of byte 1, and columns
          // past the width stay 0.
          if (x < image.width && (image.At(x, y) >> plane & 1)) v |= static_cast<uint8_t>(0x80 >> bit);
        }
        block.U8(v);
      }
    }
  }
  if (block.size() % 2) block.U8(0);
  // A 9 x 9 icon has 4 + 9 * 4 * 2 = 76 bytes, so 38 words.
  const auto words = static_cast<uint16_t>(block.size() / 2);

  ByteWriter out;
  out.Text("kvIH");
  out.U16(kKvihFormat);
  out.U16(kind);
  out.U16(0);
  out.U16(static_cast<uint16_t>(image.width));
  out.U16(static_cast<uint16_t>(image.height));
  out.U16(words);
  out.Zeros(16);
  out.bytes().insert(out.bytes().end(), block.bytes().begin(), block.bytes().end());
  return std::move(out.bytes());
}

uint8_t IcoNibbleForAttribute(uint8_t attribute) {
  if (attribute == 7) return 8;
  if (attribute == 8) return 7;
  return attribute & 0x0F;
}

std::vector<uint8_t> EncodeIco(const IndexedImage& image) {
  const int w = image.width, h = image.height;
  // Rounds up to whole 32-bit units: a width of 32 gives 16 colour bytes and 4 mask bytes a row.
  const int colour_row = ((w * 4 + 31) / 32) * 4;
  const int mask_row = ((w + 31) / 32) * 4;
  const uint32_t image_bytes = static_cast<uint32_t>(40 + 16 * 4 + (colour_row + mask_row) * h);

  ByteWriter out;
  out.U16(0);
  out.U16(1);
  out.U16(1);
  out.U8(static_cast<uint8_t>(w & 0xFF));  // 0 stands for 256
  out.U8(static_cast<uint8_t>(h & 0xFF));
  out.U8(16);
  out.U8(0);
  out.U16(1);
  out.U16(4);
  out.U32(image_bytes);
  out.U32(22);

  out.U32(40);
  out.U32(static_cast<uint32_t>(w));
  // Doubled because the height counts the colour rows and the mask rows together.
  out.U32(static_cast<uint32_t>(h * 2));
  out.U16(1);
  out.U16(4);
  out.U32(0);  // no compression
  out.U32(static_cast<uint32_t>((colour_row + mask_row) * h));
  out.U32(0);
  out.U32(0);
  out.U32(16);
  out.U32(0);

  const auto& palette = KernelPaletteRgb();
  for (uint8_t nibble = 0; nibble < 16; ++nibble) {
    const Rgb& c = palette[IcoNibbleForAttribute(nibble)];
    out.U8(c.b);
    out.U8(c.g);
    out.U8(c.r);
    out.U8(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int b = 0; b < colour_row; ++b) {
      uint8_t v = 0;
      for (int half = 0; half < 2; ++half) {
        const int x = b * 2 + half;
        const uint8_t nibble = (x < w && image.Opaque(x, y)) ? IcoNibbleForAttribute(image.At(x, y)) : 0;
        // The left pixel ends up in the high half: attributes 12 and 8 give C7h.
        v = static_cast<uint8_t>(v << 4 | nibble);
      }
      out.U8(v);
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int b = 0; b < mask_row; ++b) {
      uint8_t v = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        // Padding columns are marked transparent, like the pixels that are not opaque.
        if (x >= w || !image.Opaque(x, y)) v |= static_cast<uint8_t>(0x80 >> bit);
      }
      out.U8(v);
    }
  }
  return std::move(out.bytes());
}

}  // namespace kova::tools

/*
 * Writes a 128-byte header and then the picture, splitting each line's attributes into four bit
 * planes that EncodeRuns packs one at a time, so no run crosses from one plane line into the next.
 */
#include "pcx_file.h"

#include "byte_writer.h"

namespace kova::tools {

namespace {

void EncodeRuns(const std::vector<uint8_t>& line, ByteWriter& out) {
  size_t i = 0;
  while (i < line.size()) {
    const uint8_t v = line[i];
    size_t run = 1;
    // The count has six bits: 100 equal bytes become runs of 63 and 37.
    while (i + run < line.size() && line[i + run] == v && run < 63)
      ++run;
    // Without a prefix, a lone C5h would be read as a count.
    if (run > 1 || v >= 0xC0) out.U8(static_cast<uint8_t>(0xC0 | run));
    out.U8(v);
    i += run;
  }
}

}  // namespace

std::vector<uint8_t> EncodePcx(const IndexedImage& image) {
  // Rounds up to whole bytes, then to an even count: width 216 gives 27, then 28.
  const int plane_bytes = ((image.width + 7) / 8 + 1) & ~1;
  ByteWriter out;
  out.U8(10);
  out.U8(5);
  out.U8(1);
  out.U8(1);
  out.U16(0);
  out.U16(0);
  out.U16(static_cast<uint16_t>(image.width - 1));
  out.U16(static_cast<uint16_t>(image.height - 1));
  out.U16(96);
  out.U16(96);
  for (const Rgb& c : KernelPaletteRgb()) {
    out.U8(c.r);
    out.U8(c.g);
    out.U8(c.b);
  }
  out.U8(0);
  out.U8(4);
  out.U16(static_cast<uint16_t>(plane_bytes));
  out.U16(1);
  out.Zeros(58);

  std::vector<uint8_t> line(static_cast<size_t>(plane_bytes));
  for (int y = 0; y < image.height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      // Bits are only ORed in below, so the previous plane must be cleared.
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < image.width; ++x) {
        if (image.At(x, y) >> plane & 1)
          line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      EncodeRuns(line, out);
    }
  }
  return std::move(out.bytes());
}

}  // namespace kova::tools

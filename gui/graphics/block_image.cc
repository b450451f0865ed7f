// Block images of the general graphics services: a screen rectangle copied into an array and back.
#include <algorithm>
#include <utility>

#include "gui/graphics/graphics_services.h"
#include "gui/hw/vga_draw.h"
#include "plane_access.h"

namespace kova::gfx {
namespace {

// These four bytes fill image[0] and image[1], so the packed pixels start at image[2].
constexpr size_t kHeaderBytes = 4;  // width word, height word

// Rounds up to whole bytes, eight pixels to a byte: a width of 10 needs 2 bytes.
int RowBytes(int width) {
  return (width + 7) / 8;
}

// Bytes lie low half first in each word, so even byte numbers read the low half and odd ones the
// high half. The cast to unsigned keeps a negative word from spreading its sign into the high
// byte.
uint8_t ImageByte(const std::vector<int16_t>& image, size_t byte) {
  const auto word = static_cast<uint16_t>(image[byte / 2]);
  return static_cast<uint8_t>(byte % 2 == 0 ? word & 0xFF : word >> 8);
}

void SetImageByte(std::vector<int16_t>& image, size_t byte, uint8_t value) {
  auto word = static_cast<uint16_t>(image[byte / 2]);
  word = byte % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                       : static_cast<uint16_t>((word & 0x00FF) | (value << 8));
  image[byte / 2] = static_cast<int16_t>(word);
}

}  // namespace

// Each row holds four plane rows one after another. For 10 by 3 pixels that is 4 + 3 * 4 * 2 = 28
// bytes, or 14 words. An empty size still counts the two header words.
size_t ImageWords(int width, int height) {
  if (width <= 0 || height <= 0) return 2;
  const size_t bytes = kHeaderBytes + static_cast<size_t>(height) * 4 * static_cast<size_t>(RowBytes(width));
  return (bytes + 1) / 2;
}

void GetImage(int x1, int y1, int x2, int y2, std::vector<int16_t>& image) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, VisibleHeight() - 1);
  // Nothing visible: the array keeps its old contents and size.
  if (x1 > x2 || y1 > y2) return;
  const int width = x2 - x1 + 1, height = y2 - y1 + 1, row_bytes = RowBytes(width);
  const size_t words = ImageWords(width, height);
  // The array only grows; a larger one keeps its length and the words behind the image.
  if (image.size() < words) image.resize(words);
  std::fill(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(words), int16_t{0});
  image[0] = static_cast<int16_t>(width);
  image[1] = static_cast<int16_t>(height);
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int r = 0; r < height; ++r) {
    ReadRow(y1 + r, x1, width, row.data());
    for (int plane = 0; plane < 4; ++plane) {
      // With 2 bytes to a plane row, plane 2 of row 1 starts at 4 + (1 * 4 + 2) * 2 = 16.
      const size_t base =
          kHeaderBytes + (static_cast<size_t>(r) * 4 + plane) * static_cast<size_t>(row_bytes);
      for (int b = 0; b < row_bytes; ++b) {
        uint8_t bits = 0;
        for (int bit = 0; bit < 8 && b * 8 + bit < width; ++bit) {
          if (row[static_cast<size_t>(b * 8 + bit)] & (1 << plane)) bits |= static_cast<uint8_t>(0x80 >> bit);
        }
        SetImageByte(image, base + static_cast<size_t>(b), bits);
      }
    }
  }
}

bool PutImage(int x, int y, const std::vector<int16_t>& image, PutMode mode) {
  if (image.size() < 2) return false;
  const int width = image[0], height = image[1];
  // The size check keeps ImageByte inside the array, whatever width and height the header words
  // give.
  if (width <= 0 || height <= 0 || image.size() < ImageWords(width, height)) return false;
  const int row_bytes = RowBytes(width);
  const int screen_height = VisibleHeight();
  const int16_t saved_op = CurrentWriteOp();
  int16_t op = 0;
  switch (mode) {
    case PutMode::kAnd:
      op = 1;
      break;
    case PutMode::kOr:
      op = 2;
      break;
    case PutMode::kXor:
      op = 3;
      break;
    // The remaining modes write with operation 0, replace; kPreset differs only in its inverted
    // colour.
    default:
      break;
  }
  VgaSetWriteOp(op);
  for (int r = 0; r < height; ++r) {
    const int sy = y + r;
    // Clipping skips pixels but r and c still count from the image's own corner, so a partly
    // hidden image keeps its visible part in place.
    if (sy < 0 || sy >= screen_height) continue;
    for (int c = 0; c < width; ++c) {
      const int sx = x + c;
      if (sx < 0 || sx >= kScreenWidth) continue;
      uint8_t colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        const size_t byte =
            kHeaderBytes + (static_cast<size_t>(r) * 4 + plane) * static_cast<size_t>(row_bytes) + c / 8;
        if (ImageByte(image, byte) & (0x80 >> (c % 8))) colour |= static_cast<uint8_t>(1 << plane);
      }
      // Inverts the four plane bits only: attribute 5 becomes 10.
      if (mode == PutMode::kPreset) colour = static_cast<uint8_t>(~colour & 0x0F);
      WriteMasked(sy * kBytesPerLine + sx / 8, static_cast<uint8_t>(0x80 >> (sx % 8)), colour);
    }
  }
  // Puts back the operation read before the switch, so the mode does not leak into later drawing.
  VgaSetWriteOp(saved_op);
  return true;
}

}  // namespace kova::gfx

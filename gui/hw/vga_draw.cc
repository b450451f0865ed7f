#include "gui/hw/vga_draw.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "vga_registers.h"

namespace kova {
namespace {

using namespace vga;

bool OnPlane(int x, int y) {
  return x >= 0 && x < kScreenWidthPixels && y >= 0 && y < kPlaneLines;
}

// Collects the pixels of one byte of a scan line and writes them together: bit mask := the collected
// pixels, read the byte (loads the latches), write it. With enable set/reset 0Fh the written value does
// not matter: set/reset supplies the colour and the function combines it with the latches. The bit mask
// is programmed only when it changes (the inner bytes of a long line all take FFh).
class ByteCollector {
 public:
  void Add(int x, int y) {
    if (!OnPlane(x, y)) return;
    const int offset = y * kBytesPerLine + x / 8;
    if (offset != offset_) {
      Flush();
      offset_ = offset;
    }
    mask_ |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  void Flush() {
    if (offset_ < 0 || mask_ == 0) return;
    if (mask_ != programmed_mask_) {
      SetGraphics(kBitMask, mask_);
      programmed_mask_ = mask_;
    }
    const auto offset = static_cast<uint16_t>(offset_);
    const uint8_t old = pc::MemRead8(kVideoSegment, offset);
    pc::MemWrite8(kVideoSegment, offset, old);
    mask_ = 0;
    offset_ = -1;
  }
  // `count` whole bytes of one scan line from `offset`, after the pixels collected so far.
  void WholeBytes(int offset, int count) {
    Flush();
    if (programmed_mask_ != 0xFF) {
      SetGraphics(kBitMask, 0xFF);
      programmed_mask_ = 0xFF;
    }
    pc::MemReadWriteBack(kVideoSegment, static_cast<uint16_t>(offset), static_cast<size_t>(count));
  }

 private:
  int offset_ = -1;
  uint8_t mask_ = 0;
  int programmed_mask_ = -1;  // none yet: the register holds what the caller left
};

// A horizontal line from xa to xb (xa <= xb): the bytes it covers wholly go in one run, the pixels of the
// partial bytes at its ends through the collector; the same writes, in the same order, as pixel by pixel.
void HorizontalLine(int xa, int xb, int y, ByteCollector& bytes) {
  if (y < 0 || y >= kPlaneLines) return;
  xa = std::max(xa, 0);
  xb = std::min(xb, kScreenWidthPixels - 1);
  if (xa > xb) return;
  const int whole_first = (xa + 7) / 8;     // the first byte that starts at or after xa
  const int whole_last = (xb + 1) / 8 - 1;  // the last byte that ends at or before xb
  if (whole_first > whole_last) {
    for (int x = xa; x <= xb; ++x)
      bytes.Add(x, y);
    return;
  }
  for (int x = xa; x < whole_first * 8; ++x)
    bytes.Add(x, y);
  bytes.WholeBytes(y * kBytesPerLine + whole_first, whole_last - whole_first + 1);
  for (int x = (whole_last + 1) * 8; x <= xb; ++x)
    bytes.Add(x, y);
}

}  // namespace

void VgaSetWriteOp(const int16_t& op) {
  SetGraphics(kDataRotate, static_cast<uint8_t>((op & 3) << 3));
}

void VgaLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour_op) {
  SetGraphics(kGraphicsMode, kWriteMode0);
  SetGraphics(kSetReset, static_cast<uint8_t>(colour_op & 0xFF));
  SetGraphics(kDataRotate, static_cast<uint8_t>((colour_op >> 8) & 0xFF));
  SetGraphics(kEnableSetReset, 0x0F);

  ByteCollector bytes;
  int xa = x1, ya = y1, xb = x2, yb = y2;
  if (ya == yb) {
    // Horizontal: from the smaller x to the larger one.
    if (xa > xb) std::swap(xa, xb);
    HorizontalLine(xa, xb, ya, bytes);
  } else if (xa == xb) {
    const int step = yb > ya ? 1 : -1;
    for (int y = ya;; y += step) {
      bytes.Add(xa, y);
      if (y == yb) break;
    }
  } else {
    const int dx = xb - xa, dy = yb - ya;
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int dmaj = x_major ? std::abs(dx) : std::abs(dy);
    const int dmin = x_major ? std::abs(dy) : std::abs(dx);
    int e = 2 * dmin - dmaj;
    int x = xa, y = ya;
    bytes.Add(x, y);
    for (int i = 0; i < dmaj; ++i) {
      if (e >= 0) {
        if (x_major) {
          y += sy;
        } else {
          x += sx;
        }
        e += 2 * (dmin - dmaj);
      } else {
        e += 2 * dmin;
      }
      if (x_major) {
        x += sx;
      } else {
        y += sy;
      }
      bytes.Add(x, y);
    }
  }
  bytes.Flush();

  RestoreDefaults();
}

void VgaFillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour_op) {
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  for (int y = top; y <= bottom; ++y) {
    VgaLine(x1, static_cast<int16_t>(y), x2, static_cast<int16_t>(y), colour_op);
  }
}

void VgaFrameBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour_op) {
  VgaLine(x1, y1, x2, y1, colour_op);
  VgaLine(x1, y2, x2, y2, colour_op);
  VgaLine(x1, y1, x1, y2, colour_op);
  VgaLine(x2, y1, x2, y2, colour_op);
}

void VgaPutPixel(int16_t x, int16_t y, int16_t colour) {
  if (!OnPlane(x, y)) return;
  const auto offset = static_cast<uint16_t>(y * kBytesPerLine + x / 8);
  SetGraphics(kGraphicsMode, kWriteMode2);
  SetGraphics(kBitMask, static_cast<uint8_t>(0x80 >> (x % 8)));
  pc::MemRead8(kVideoSegment, offset);
  pc::MemWrite8(kVideoSegment, offset, static_cast<uint8_t>(colour & 0x0F));
  // The function select of VgaSetWriteOp applies to the pixel and stays set for the next ones.
  RestoreDefaults(Function::kKeep);
}

}  // namespace kova

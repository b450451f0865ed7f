#include "gui/hw/vga_text.h"

#include "gui/hw/bios_services.h"
#include "vga_registers.h"

namespace kova {
namespace {

using namespace vga;

// The current graphics font: vector 43h and the character height of the BIOS data area.
struct Font {
  uint16_t segment = 0;
  uint16_t offset = 0;
  int height = 0;

  static Font Current() {
    Font font;
    font.offset = pc::MemRead16(0, kVectorGraphicsFont);
    font.segment = pc::MemRead16(0, kVectorGraphicsFont + 2);
    font.height = pc::MemRead16(kBiosDataSegment, kBiosCharHeight);
    if (font.height > 32) font.height = 32;  // no BIOS font is taller; keeps a garbled value bounded
    return font;
  }
  uint8_t Row(unsigned char c, int row) const {
    return pc::MemRead8(segment, static_cast<uint16_t>(offset + c * height + row));
  }
};

// One read-modify-write of a video byte: the read loads the latches, the write stores `value` through the
// current write mode and bit mask.
void Store(int offset, uint8_t bit_mask, uint8_t value) {
  if (bit_mask == 0) return;
  const auto at = static_cast<uint16_t>(offset);
  SetGraphics(kBitMask, bit_mask);
  pc::MemRead8(kVideoSegment, at);
  pc::MemWrite8(kVideoSegment, at, value);
}

void DrawCells(int16_t row, int16_t column, const std::string& text, int16_t colours, bool opaque) {
  if (text.empty()) return;
  const Font font = Font::Current();
  const auto fore = static_cast<uint8_t>(colours & 0xFF);
  const auto back = static_cast<uint8_t>((colours >> 8) & 0xFF);
  SetGraphics(kGraphicsMode, kWriteMode2);
  SetMapMask(0x0F);
  // Characters that fit on the first line; the rest go on at column 1 of the character lines below, 80 a
  // line.
  const int first_line = column <= kBytesPerLine + 1 ? kBytesPerLine + 1 - column : 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int offset;
    if (static_cast<int>(i) < first_line) {
      offset = row * kBytesPerLine + column - 1 + static_cast<int>(i);
    } else {
      const int k = static_cast<int>(i) - first_line;
      const int line = 1 + k / kBytesPerLine;
      offset = (row + line * font.height) * kBytesPerLine + k % kBytesPerLine;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    for (int r = 0; r < font.height; ++r, offset += kBytesPerLine) {
      if (opaque) Store(offset, 0xFF, back);
      Store(offset, font.Row(c, r), fore);
    }
  }
}

}  // namespace

void VgaDrawText(const std::string& text, const int16_t& x, const int16_t& y, const int16_t& fore_word,
                 const int16_t& back_word) {
  const auto fore = static_cast<uint8_t>(fore_word & 0xFF);
  const auto back = static_cast<uint8_t>(back_word & 0xFF);
  if (text.empty() || ((fore & 0x80) && (back & 0x80))) return;
  const Font font = Font::Current();
  const int columns = pc::MemRead16(kBiosDataSegment, kBiosColumns);
  const int shift = ((x % 8) + 8) % 8;
  const int start = y * columns + (x - shift) / 8;

  // Read mode 1 with colour don't care 0: every read answers all ones and loads the latches, so each write
  // stores exactly the colour in the pixels of the bit mask.
  SetGraphics(kGraphicsMode, kReadMode1 | kWriteMode2);
  SetGraphics(kColourDontCare, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    int offset = start + static_cast<int>(i);
    for (int r = 0; r < font.height; ++r, offset += columns) {
      const uint8_t g = font.Row(c, r);
      if (shift == 0) {
        if (fore != 0xFF) Store(offset, g, fore);
        if (back != 0xFF) Store(offset, static_cast<uint8_t>(~g), back);
      } else {
        const auto cell_first = static_cast<uint8_t>(0xFF >> shift);
        const auto first = static_cast<uint8_t>(g >> shift);
        const auto second = static_cast<uint8_t>(g << (8 - shift));
        if (fore != 0xFF) {
          Store(offset, first, fore);
          Store(offset + 1, second, fore);
        }
        if (back != 0xFF) {
          Store(offset, static_cast<uint8_t>(first ^ cell_first), back);
          Store(offset + 1, static_cast<uint8_t>(second ^ static_cast<uint8_t>(~cell_first)), back);
        }
      }
    }
  }
  // The function select is left as it was (text honours VgaSetWriteOp).
  RestoreDefaults(Function::kKeep);
}

void VgaTextCell(int16_t row, int16_t column, const std::string& text, int16_t colours) {
  DrawCells(row, column, text, colours, true);
  RestoreDefaults();
}

void VgaTextCellTransparent(int16_t row, int16_t column, const std::string& text, int16_t colours) {
  DrawCells(row, column, text, colours, false);
  RestoreDefaults();
}

}  // namespace kova

// The VGA registers the drawing routines program, and the adapter's default state that every routine
// (except VgaSetWriteOp) leaves behind.
//
// Graphics controller, index port 3CEh, data port 3CFh:
//   0  set/reset            colour stored by writes in planes whose enable set/reset bit is on
//   1  enable set/reset     0Fh while a line is drawn, else 0
//   2  colour compare       0 while a picture is drawn
//   3  data rotate          bits 0-2 rotate count, bits 3-4 function: 0 replace, 1 AND, 2 OR, 3 XOR
//   4  read map select
//   5  graphics mode        bits 0-1 write mode, bit 3 read mode
//   7  colour don't care    0 during pixel text, else 0Fh
//   8  bit mask             pixels of the byte that a write changes
// Sequencer, index port 3C4h, data port 3C5h:
//   2  map mask             planes that a write changes
#pragma once

#include <cstdint>

#include "platform/pc/bus.h"

namespace kova::vga {

inline constexpr uint16_t kVideoSegment = 0xA000;
inline constexpr int kBytesPerLine = 80;
inline constexpr int kScreenWidthPixels = 640;
// 64 KB of one plane hold 819 whole scan lines; pixels below them are clipped.
inline constexpr int kPlaneLines = 65536 / kBytesPerLine;

inline constexpr uint8_t kSetReset = 0;
inline constexpr uint8_t kEnableSetReset = 1;
inline constexpr uint8_t kColourCompare = 2;
inline constexpr uint8_t kDataRotate = 3;
inline constexpr uint8_t kReadMapSelect = 4;
inline constexpr uint8_t kGraphicsMode = 5;
inline constexpr uint8_t kColourDontCare = 7;
inline constexpr uint8_t kBitMask = 8;
inline constexpr uint8_t kMapMask = 2;

// Graphics mode register values.
inline constexpr uint8_t kWriteMode0 = 0x00;
inline constexpr uint8_t kWriteMode1 = 0x01;
inline constexpr uint8_t kWriteMode2 = 0x02;
inline constexpr uint8_t kReadMode1 = 0x08;

// Index and data in one word write, as OUT DX, AX does.
inline void SetGraphics(uint8_t index, uint8_t value) {
  pc::PortOut16(pc::kGraphicsIndex, static_cast<uint16_t>(index | (value << 8)));
}
inline void SetMapMask(uint8_t planes) {
  pc::PortOut16(pc::kSequencerIndex, static_cast<uint16_t>(kMapMask | (planes << 8)));
}

// Write mode 0, read mode 0, function replace, enable set/reset 0, bit mask FFh, colour don't care 0Fh,
// map mask 0Fh.
enum class Function { kReplace, kKeep };
inline void RestoreDefaults(Function function = Function::kReplace) {
  SetGraphics(kGraphicsMode, kWriteMode0);
  if (function == Function::kReplace) SetGraphics(kDataRotate, 0);
  SetGraphics(kEnableSetReset, 0);
  SetGraphics(kBitMask, 0xFF);
  SetGraphics(kColourDontCare, 0x0F);
  SetMapMask(0x0F);
}

}  // namespace kova::vga

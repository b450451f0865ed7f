// Places in the first 1 MB that the stand-in BIOS and drivers define, as linear addresses.
//
// Interrupt vectors (0000:0000, four bytes each: offset word, segment word)
//   0000:0040  vector 10h  video BIOS
//   0000:0058  vector 16h  keyboard BIOS
//   0000:007C  vector 1Fh  upper half (characters 80h-FFh) of the 8x8 graphics font
//   0000:00CC  vector 33h  mouse driver (a zero segment: no driver)
//   0000:010C  vector 43h  glyph table of the current graphics font
//
// BIOS data area (segment 0040h)
//   OFFSET  SIZE  DESCRIPTION
//   10h     2     equipment word (bit 0 diskette, bits 4-5 = 10b: 80-column colour adapter)
//   13h     2     conventional memory in KB
//   17h     1     keyboard flags: bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl, bit 3 Alt
//   18h     1     extended keyboard flags
//   1Ah     2     keyboard buffer head (offset in segment 0040h)
//   1Ch     2     keyboard buffer tail
//   1Eh     32    keyboard buffer: 16 words of character (low byte) and scan code (high byte)
//   49h     1     video mode
//   4Ah     2     text columns
//   4Ch     2     size of a video page in bytes
//   4Eh     2     offset of the active page
//   50h     16    cursor positions of the 8 pages (column, row)
//   60h     2     cursor shape
//   62h     1     active page
//   63h     2     CRT controller base port (3D4h: colour)
//   65h     1     mode control register value
//   6Ch     4     timer ticks since midnight (a read gives the current tick count)
//   80h     2     keyboard buffer start (1Eh)
//   82h     2     keyboard buffer end (3Eh)
//   84h     1     text rows - 1
//   85h     2     character height in scan lines
//   87h     1     EGA/VGA mode options
//   88h     1     EGA/VGA switch settings
//   89h     1     VGA display data
//   8Ah     1     display combination code index
//
// Video ROM (segment C000h): the character sets
//   C000:1000  8x8 font, 256 x 8 bytes
//   C000:1800  8x14 font, 256 x 14 bytes
//   C000:2600  8x16 font, 256 x 16 bytes
#pragma once

#include <cstdint>

namespace pc::bios {

inline constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}

inline constexpr uint32_t VectorAddress(uint8_t number) {
  return static_cast<uint32_t>(number) * 4;
}

inline constexpr uint16_t kDataSegment = 0x0040;
inline constexpr uint16_t kEquipmentWord = 0x10;
inline constexpr uint16_t kMemorySizeKb = 0x13;
inline constexpr uint16_t kKeyboardFlags = 0x17;
inline constexpr uint16_t kKeyboardFlags2 = 0x18;
inline constexpr uint16_t kKeyboardHead = 0x1A;
inline constexpr uint16_t kKeyboardTail = 0x1C;
inline constexpr uint16_t kKeyboardBufferStart = 0x1E;
inline constexpr uint16_t kKeyboardBufferEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;
inline constexpr uint16_t kColumns = 0x4A;
inline constexpr uint16_t kPageSize = 0x4C;
inline constexpr uint16_t kPageOffset = 0x4E;
inline constexpr uint16_t kCursorPositions = 0x50;
inline constexpr uint16_t kCursorShape = 0x60;
inline constexpr uint16_t kActivePage = 0x62;
inline constexpr uint16_t kCrtBase = 0x63;
inline constexpr uint16_t kModeControl = 0x65;
inline constexpr uint16_t kTimerTicks = 0x6C;
inline constexpr uint16_t kKeyboardBufferStartPointer = 0x80;
inline constexpr uint16_t kKeyboardBufferEndPointer = 0x82;
inline constexpr uint16_t kRowsMinusOne = 0x84;
inline constexpr uint16_t kCharacterHeight = 0x85;
inline constexpr uint16_t kEgaOptions = 0x87;
inline constexpr uint16_t kEgaSwitches = 0x88;
inline constexpr uint16_t kVgaFlags = 0x89;
inline constexpr uint16_t kDisplayCombination = 0x8A;

inline constexpr uint32_t kTimerTicksLinear = Linear(kDataSegment, kTimerTicks);

inline constexpr uint16_t kRomSegment = 0xC000;
inline constexpr uint16_t kFont8x8Offset = 0x1000;
inline constexpr uint16_t kFont8x14Offset = 0x1800;
inline constexpr uint16_t kFont8x16Offset = 0x2600;
inline constexpr uint32_t kRomStartLinear = 0xC0000;

// Entry points the vectors name (never executed: the stand-in services run in C++).
inline constexpr uint16_t kBiosSegment = 0xF000;
inline constexpr uint16_t kVideoEntry = 0xF065;
inline constexpr uint16_t kKeyboardEntry = 0xE82E;
inline constexpr uint16_t kMouseSegment = 0xC800;
inline constexpr uint16_t kMouseEntry = 0x0010;
inline constexpr uint16_t kDummyEntry = 0xFF53;  // an IRET

inline constexpr uint32_t kVideoMemoryLinear = 0xA0000;
inline constexpr uint32_t kMonochromeMemoryLinear = 0xB0000;
inline constexpr uint32_t kTextMemoryLinear = 0xB8000;

}  // namespace pc::bios

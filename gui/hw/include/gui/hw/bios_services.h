// Values of the BIOS data area (segment 0040h) that the toolkit reads.
#pragma once

#include <cstdint>

namespace kova {

inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kBiosKeyboardFlags = 0x0017;   // byte; bit 3 = Alt held
inline constexpr uint16_t kBiosKeyboardHead = 0x001A;    // word: offset in segment 0040h
inline constexpr uint16_t kBiosKeyboardTail = 0x001C;    // word: offset in segment 0040h
inline constexpr uint16_t kBiosKeyboardBuffer = 0x001E;  // 16 words up to 003Dh: character, scan code
inline constexpr uint16_t kBiosKeyboardBufferEnd = 0x003E;
inline constexpr uint16_t kBiosColumns = 0x004A;     // word: text columns of the mode
inline constexpr uint16_t kBiosCrtcBase = 0x0063;    // word: 3B4h monochrome, 3D4h colour
inline constexpr uint16_t kBiosTimerTicks = 0x006C;  // 32-bit ticks since midnight
inline constexpr uint16_t kBiosCharHeight = 0x0085;  // word: scan lines per character

// Interrupt vectors (segment 0000h): offset word, then segment word.
inline constexpr uint16_t kVectorMouseDriver = 0x33 * 4;   // 00CCh
inline constexpr uint16_t kVectorGraphicsFont = 0x43 * 4;  // 010Ch

// The tick count of the BIOS timer (0040:006C), about 18.2 a second since midnight.
int32_t BiosTicks();

}  // namespace kova

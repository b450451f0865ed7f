// PC keys as the BIOS stores them in its keyboard buffer: a scan code (high byte of the buffer word) and a
// character (low byte; 0 for an extended key such as an arrow or a function key). The tables follow the US
// layout of the PC keyboard, which is what the programs' key handling assumes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct KeyStroke {
  uint8_t scan_code = 0;
  uint8_t character = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The key that produces the printable character c (32..126) on the US layout, Shift included in the
// character: 'a' and 'A' share scan code 1Eh.
std::optional<KeyStroke> KeyForCharacter(char c);

// A key by name: one printable character, or (ignoring case) Tab, Shift+Tab, Enter, Esc, Space, Backspace,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F12, Ctrl+A..Ctrl+Z.
std::optional<KeyStroke> KeyFromName(std::string_view name);

// What the BIOS stores while Alt is held: for a letter or digit key, the character is 0 and the scan code
// is the key's Alt code (letters keep their scan code; digits 1..0 and '-' '=' become 78h..83h); every
// other key is stored as it is.
KeyStroke WithAlt(KeyStroke key);

// Scan codes of the named keys (also used by the window host's key translation).
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
}  // namespace scan

}  // namespace host

/*
 * Turns characters and key names into the scan code and character a PC keyboard buffer holds.
 * Names of one character go to the layout table; longer ones are lower-cased and looked up among
 * the named keys, then tried as Ctrl+letter. Alt is applied afterwards, to a finished keystroke.
 * The tables are constant, and an unknown key gives an empty result.
 */
#include "key_names.h"

#include <array>
#include <cctype>
#include <string>

namespace host {
namespace {

// One key of the US layout: its character without and with Shift, and its scan code.
struct LayoutKey {
  char plain;
  char shifted;
  uint8_t scan_code;
};

// The 47 keys with two characters each cover the 94 codes from 33 to 126; the blank is handled
// separately in KeyForCharacter.
constexpr std::array<LayoutKey, 47> kLayout = {{
    {'`', '~', 0x29},  {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},
    {'0', ')', 0x0B},  {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12},  {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17},  {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F},  {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22},
    {'h', 'H', 0x23},  {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27},
    {'\'', '"', 0x28}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},
}};

struct NamedKey {
  const char* name;
  KeyStroke key;
};

// Names must be in lower case here, because the lookup compares them with lower-cased input.
constexpr std::array<NamedKey, 28> kNamedKeys = {{
    {"tab", {scan::kTab, 9}},     {"shift+tab", {scan::kTab, 0}}, {"enter", {scan::kEnter, 13}},
    {"esc", {scan::kEsc, 27}},    {"space", {scan::kSpace, ' '}}, {"backspace", {scan::kBackspace, 8}},
    {"up", {scan::kUp, 0}},       {"down", {scan::kDown, 0}},     {"left", {scan::kLeft, 0}},
    {"right", {scan::kRight, 0}}, {"home", {scan::kHome, 0}},     {"end", {scan::kEnd, 0}},
    {"pgup", {scan::kPgUp, 0}},   {"pgdn", {scan::kPgDn, 0}},     {"ins", {scan::kIns, 0}},
    {"del", {scan::kDel, 0}},     {"f1", {scan::kF1, 0}},         {"f2", {scan::kF1 + 1, 0}},
    {"f3", {scan::kF1 + 2, 0}},   {"f4", {scan::kF1 + 3, 0}},     {"f5", {scan::kF1 + 4, 0}},
    {"f6", {scan::kF1 + 5, 0}},   {"f7", {scan::kF1 + 6, 0}},     {"f8", {scan::kF1 + 7, 0}},
    {"f9", {scan::kF1 + 8, 0}},   {"f10", {scan::kF1 + 9, 0}},    {"f11", {scan::kF11, 0}},
    {"f12", {scan::kF12, 0}},
}};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<KeyStroke> KeyForCharacter(char c) {
  if (c == ' ') return KeyStroke{scan::kSpace, ' '};
  for (const LayoutKey& key : kLayout) {
    if (key.plain == c || key.shifted == c) return KeyStroke{key.scan_code, static_cast<uint8_t>(c)};
  }
  return std::nullopt;
}

std::optional<KeyStroke> KeyFromName(std::string_view name) {
  // This comes before lower-casing, so "A" keeps its capital character.
  if (name.size() == 1) return KeyForCharacter(name[0]);
  const std::string lower = Lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  // Ctrl+letter: the character is the letter's control code (Ctrl+A = 1), the scan code the letter's.
  if (lower.size() == 6 && lower.starts_with("ctrl+") && lower[5] >= 'a' && lower[5] <= 'z') {
    // The layout holds every letter from a to z, so the result is never empty here. Ctrl+C gives
    // scan code 2Eh and character 'c' - 'a' + 1 = 3.
    std::optional<KeyStroke> letter = KeyForCharacter(lower[5]);
    return KeyStroke{letter->scan_code, static_cast<uint8_t>(lower[5] - 'a' + 1)};
  }
  return std::nullopt;
}

KeyStroke WithAlt(KeyStroke key) {
  const char c = static_cast<char>(key.character);
  if (std::isalpha(static_cast<unsigned char>(c))) return KeyStroke{key.scan_code, 0};
  // The top row's Alt codes: Alt+1 .. Alt+0 are 78h..81h, Alt+- 82h, Alt+= 83h.
  if (key.scan_code >= 0x02 && key.scan_code <= 0x0D && c != 0 &&
      (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '=')) {
    return KeyStroke{static_cast<uint8_t>(key.scan_code - 0x02 + 0x78), 0};
  }
  return key;
}

}  // namespace host

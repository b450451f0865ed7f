#include "sdl_keys.h"

#include <array>

namespace host {
namespace {

struct KeypadKey {
  SDL_Keycode sym;
  uint8_t scan_code;
  char digit;  // the character with Num Lock on (0: the key has none)
};

// The keypad's navigation keys share their scan codes with the grey keys; with Num Lock they type digits.
constexpr std::array<KeypadKey, 11> kKeypad = {{
    {SDLK_KP_7, scan::kHome, '7'},
    {SDLK_KP_8, scan::kUp, '8'},
    {SDLK_KP_9, scan::kPgUp, '9'},
    {SDLK_KP_4, scan::kLeft, '4'},
    {SDLK_KP_5, 0x4C, '5'},
    {SDLK_KP_6, scan::kRight, '6'},
    {SDLK_KP_1, scan::kEnd, '1'},
    {SDLK_KP_2, scan::kDown, '2'},
    {SDLK_KP_3, scan::kPgDn, '3'},
    {SDLK_KP_0, scan::kIns, '0'},
    {SDLK_KP_PERIOD, scan::kDel, '.'},
}};

std::optional<KeyStroke> NamedKey(SDL_Keycode sym, bool shift) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyStroke{scan::kEnter, 13};
    case SDLK_ESCAPE:
      return KeyStroke{scan::kEsc, 27};
    case SDLK_TAB:
      return KeyStroke{scan::kTab, static_cast<uint8_t>(shift ? 0 : 9)};
    case SDLK_BACKSPACE:
      return KeyStroke{scan::kBackspace, 8};
    case SDLK_UP:
      return KeyStroke{scan::kUp, 0};
    case SDLK_DOWN:
      return KeyStroke{scan::kDown, 0};
    case SDLK_LEFT:
      return KeyStroke{scan::kLeft, 0};
    case SDLK_RIGHT:
      return KeyStroke{scan::kRight, 0};
    case SDLK_HOME:
      return KeyStroke{scan::kHome, 0};
    case SDLK_END:
      return KeyStroke{scan::kEnd, 0};
    case SDLK_PAGEUP:
      return KeyStroke{scan::kPgUp, 0};
    case SDLK_PAGEDOWN:
      return KeyStroke{scan::kPgDn, 0};
    case SDLK_INSERT:
      return KeyStroke{scan::kIns, 0};
    case SDLK_DELETE:
      return KeyStroke{scan::kDel, 0};
    case SDLK_F11:
      return KeyStroke{scan::kF11, 0};
    case SDLK_F12:
      return KeyStroke{scan::kF12, 0};
    case SDLK_KP_PLUS:
      return KeyStroke{0x4E, '+'};
    case SDLK_KP_MINUS:
      return KeyStroke{0x4A, '-'};
    case SDLK_KP_MULTIPLY:
      return KeyStroke{0x37, '*'};
    case SDLK_KP_DIVIDE:
      return KeyStroke{0x35, '/'};
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return KeyStroke{static_cast<uint8_t>(scan::kF1 + (sym - SDLK_F1)), 0};
  return std::nullopt;
}

// The character the US layout gives for the unshifted character plain with Shift held.
char Shifted(char plain) {
  static constexpr char kPlain[] = "`1234567890-=[]\\;',./";
  static constexpr char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  if (plain >= 'a' && plain <= 'z') return static_cast<char>(plain - 'a' + 'A');
  for (size_t i = 0; kPlain[i] != 0; ++i) {
    if (kPlain[i] == plain) return kShifted[i];
  }
  return plain;
}

}  // namespace

std::optional<KeyStroke> TranslateKey(SDL_Keycode sym, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (std::optional<KeyStroke> named = NamedKey(sym, shift)) return named;
  for (const KeypadKey& key : kKeypad) {
    if (key.sym != sym) continue;
    const bool digits = ((mod & KMOD_NUM) != 0) != shift;
    return KeyStroke{key.scan_code, static_cast<uint8_t>(digits ? key.digit : 0)};
  }
  if (sym < 32 || sym > 126 || (sym >= 'A' && sym <= 'Z')) return std::nullopt;
  const char plain = static_cast<char>(sym);
  std::optional<KeyStroke> key = KeyForCharacter(plain);
  if (!key || key->character != static_cast<uint8_t>(plain)) return std::nullopt;
  const bool letter = plain >= 'a' && plain <= 'z';
  if (alt) return WithAlt(*key);
  if (ctrl) {
    if (letter) return KeyStroke{key->scan_code, static_cast<uint8_t>(plain - 'a' + 1)};
    return std::nullopt;  // Ctrl with a digit or punctuation: nothing the programs use
  }
  const bool caps = letter && (mod & KMOD_CAPS) != 0;
  if (shift != caps) key->character = static_cast<uint8_t>(Shifted(plain));
  return key;
}

}  // namespace host

// Translation of the window's keys (SDL key codes and modifier state) into PC keys as the BIOS stores
// them: US layout, Shift and Caps Lock for the characters, Ctrl+letter as control codes, Alt+letter and
// Alt+digit as extended keys, the keypad by the state of Num Lock.
#pragma once

#include <SDL.h>

#include <optional>

#include "key_names.h"

namespace host {

// The key a press of sym gives with the modifiers mod (SDL_Keymod bits); nothing for a key the PC
// keyboard does not have or that only changes the modifiers (Shift, Ctrl, Alt, the locks).
std::optional<KeyStroke> TranslateKey(SDL_Keycode sym, Uint16 mod);

}  // namespace host

/*
 * Checks how TranslateKey turns an SDL key symbol and modifier state into a PC scan code and
 * character, or into nothing. It is called directly with constants, so no window or event queue is
 * needed.
 */
#include "sdl_keys.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(SdlKeys, WindowKeysBecomePcKeys) {
  // Caps Lock affects letters only and Shift reverses it: a with both gives 'a', while 1 with Caps
  // Lock stays '1'. Ctrl with a letter gives its place in the alphabet, so c is 3 and z is 26.
  // Character 0 marks a key without one, such as an arrow or Alt with f. Keypad 8 keeps scan code
  // 0x48 either way, but has its digit only with Num Lock on.
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    uint8_t scan_code;
    uint8_t character;
  } cases[] = {
      {SDLK_a, KMOD_NONE, 0x1E, 'a'},        {SDLK_a, KMOD_LSHIFT, 0x1E, 'A'},
      {SDLK_a, KMOD_CAPS, 0x1E, 'A'},        {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 0x1E, 'a'},
      {SDLK_1, KMOD_NONE, 0x02, '1'},        {SDLK_1, KMOD_SHIFT, 0x02, '!'},
      {SDLK_1, KMOD_CAPS, 0x02, '1'},        {SDLK_SLASH, KMOD_SHIFT, 0x35, '?'},
      {SDLK_QUOTE, KMOD_SHIFT, 0x28, '"'},   {SDLK_SPACE, KMOD_NONE, 0x39, ' '},
      {SDLK_RETURN, KMOD_NONE, 0x1C, 13},    {SDLK_KP_ENTER, KMOD_NONE, 0x1C, 13},
      {SDLK_ESCAPE, KMOD_NONE, 0x01, 27},    {SDLK_TAB, KMOD_NONE, 0x0F, 9},
      {SDLK_TAB, KMOD_LSHIFT, 0x0F, 0},      {SDLK_BACKSPACE, KMOD_NONE, 0x0E, 8},
      {SDLK_UP, KMOD_NONE, 0x48, 0},         {SDLK_DOWN, KMOD_SHIFT, 0x50, 0},
      {SDLK_LEFT, KMOD_NONE, 0x4B, 0},       {SDLK_RIGHT, KMOD_NONE, 0x4D, 0},
      {SDLK_HOME, KMOD_NONE, 0x47, 0},       {SDLK_END, KMOD_NONE, 0x4F, 0},
      {SDLK_PAGEUP, KMOD_NONE, 0x49, 0},     {SDLK_PAGEDOWN, KMOD_NONE, 0x51, 0},
      {SDLK_INSERT, KMOD_NONE, 0x52, 0},     {SDLK_DELETE, KMOD_NONE, 0x53, 0},
      {SDLK_F1, KMOD_NONE, 0x3B, 0},         {SDLK_F10, KMOD_NONE, 0x44, 0},
      {SDLK_F11, KMOD_NONE, 0x85, 0},        {SDLK_F12, KMOD_NONE, 0x86, 0},
      {SDLK_c, KMOD_LCTRL, 0x2E, 3},         {SDLK_z, KMOD_RCTRL | KMOD_SHIFT, 0x2C, 26},
      {SDLK_f, KMOD_LALT, 0x21, 0},          {SDLK_2, KMOD_RALT, 0x79, 0},
      {SDLK_KP_8, KMOD_NUM, 0x48, '8'},      {SDLK_KP_8, KMOD_NONE, 0x48, 0},
      {SDLK_KP_PERIOD, KMOD_NUM, 0x53, '.'}, {SDLK_KP_PLUS, KMOD_NONE, 0x4E, '+'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.sym) << " mod " << c.mod);
    std::optional<KeyStroke> key = TranslateKey(c.sym, c.mod);
    // This must be an ASSERT: the lines below dereference the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->scan_code, c.scan_code);
    EXPECT_EQ(key->character, c.character);
  }
}

TEST(SdlKeys, ModifiersAndForeignKeysGiveNothing) {
  const SDL_Keycode syms[] = {SDLK_LSHIFT,       SDLK_RCTRL, SDLK_LALT,        SDLK_CAPSLOCK,
                              SDLK_NUMLOCKCLEAR, SDLK_F13,   SDLK_PRINTSCREEN, 0xE9 /* e acute */};
  for (SDL_Keycode sym : syms) {
    SCOPED_TRACE(SDL_GetKeyName(sym));
    EXPECT_FALSE(TranslateKey(sym, KMOD_NONE).has_value());
  }
  // The refusal can depend on the modifier: 1 translates alone and with Shift, but not with Ctrl.
  EXPECT_FALSE(TranslateKey(SDLK_1, KMOD_CTRL).has_value());
}

}  // namespace
}  // namespace host

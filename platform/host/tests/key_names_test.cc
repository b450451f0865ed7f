/*
 * Checks the mapping from key names and characters to the PC scan code and character pair that a
 * keyboard interrupt returns. KeyFromName takes names as scripts write them, KeyForCharacter takes
 * a single character, and WithAlt changes a finished stroke into the one given while Alt is held.
 * A character of 0 marks a key that has none.
 */
#include "key_names.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Names match in either case (ENTER, ctrl+l), but for a single letter the case counts: a and A
// share scan code 1Eh and differ in the character. Ctrl with a letter gives its place in the
// alphabet, so Ctrl+Z is 26.
TEST(KeyNames, NamedKeysGiveThePcScanCodeAndCharacter) {
  struct Case {
    const char* name;
    uint8_t scan_code;
    uint8_t character;
  } cases[] = {
      {"Tab", 0x0F, 9},    {"Shift+Tab", 0x0F, 0}, {"Enter", 0x1C, 13},  {"Esc", 0x01, 27},
      {"Space", 0x39, 32}, {"Backspace", 0x0E, 8}, {"Up", 0x48, 0},      {"Down", 0x50, 0},
      {"Left", 0x4B, 0},   {"Right", 0x4D, 0},     {"Home", 0x47, 0},    {"End", 0x4F, 0},
      {"PgUp", 0x49, 0},   {"PgDn", 0x51, 0},      {"Ins", 0x52, 0},     {"Del", 0x53, 0},
      {"F1", 0x3B, 0},     {"F10", 0x44, 0},       {"F11", 0x85, 0},     {"F12", 0x86, 0},
      {"Ctrl+A", 0x1E, 1}, {"Ctrl+Z", 0x2C, 26},   {"ctrl+l", 0x26, 12}, {"ENTER", 0x1C, 13},
      {"a", 0x1E, 'a'},    {"A", 0x1E, 'A'},       {"1", 0x02, '1'},     {"!", 0x02, '!'},
      {"#", 0x04, '#'},    {"?", 0x35, '?'},       {"~", 0x29, '~'},     {"\"", 0x28, '"'},
      {"|", 0x2B, '|'},    {"m", 0x32, 'm'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<KeyStroke> key = KeyFromName(c.name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->scan_code, c.scan_code);
    EXPECT_EQ(key->character, c.character);
  }
}

// Near misses must not be guessed at: Ctrl goes with letters and not with 1, Shift+A is refused
// although A is known, and é is more than one byte in UTF-8.
TEST(KeyNames, UnknownNamesAreRefused) {
  for (const char* name : {"", "F13", "F0", "Ctrl+1", "Ctrl+", "Shift+A", "PageUp", "é", "\t", "ab"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(KeyFromName(name).has_value());
  }
}

TEST(KeyNames, EveryPrintableCharacterHasAKey) {
  for (int c = 32; c < 127; ++c) {
    SCOPED_TRACE(c);
    std::optional<KeyStroke> key = KeyForCharacter(static_cast<char>(c));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->character, c);
    EXPECT_NE(key->scan_code, 0);
  }
  EXPECT_FALSE(KeyForCharacter('\n').has_value());
  // Where char is signed this value is negative, so the lookup must not use it directly as an
  // index.
  EXPECT_FALSE(KeyForCharacter(static_cast<char>(0x80)).has_value());
}

// The digits 1 to 0 run from 78h to 81h, and - and = follow. The ! has the same scan code as 1 but
// stays as it is, so the scan code alone does not decide.
TEST(KeyNames, AltTurnsLettersAndDigitsIntoExtendedKeys) {
  struct Case {
    char character;
    KeyStroke with_alt;
  } cases[] = {
      {'f', {0x21, 0}}, {'F', {0x21, 0}}, {'1', {0x78, 0}},   {'0', {0x81, 0}},
      {'-', {0x82, 0}}, {'=', {0x83, 0}}, {'!', {0x02, '!'}}, {',', {0x33, ','}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    EXPECT_EQ(WithAlt(*KeyForCharacter(c.character)), c.with_alt);
  }
  EXPECT_EQ(WithAlt(*KeyFromName("Enter")), (KeyStroke{0x1C, 13}));
  EXPECT_EQ(WithAlt(*KeyFromName("F1")), (KeyStroke{0x3B, 0}));
}

}  // namespace
}  // namespace host

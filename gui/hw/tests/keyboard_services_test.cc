/*
 * Checks the keyboard services against the machine's BIOS key buffer. Keys enter through KbStuff,
 * as simulated presses, or by moving the buffer pointers directly; the tests then compare KbCount
 * and KbPeek with what interrupt 16h hands out. Every test resets the machine first and so begins
 * with no keys waiting and Alt up.
 */
#include "gui/hw/keyboard_services.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

// Reads (and removes) the next key through interrupt 16h function 0: AX = scan code, character.
uint16_t ReadKey() {
  pc::Registers r;
  r.ax = 0x0000;
  pc::CallInterrupt(0x16, r);
  return r.ax;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine(); }
};

TEST_F(KeyboardTest, StuffedKeysArePeekedAndReadInOrder) {
  // The explicit length keeps the leading NUL: 0 and 48h together form one key and "x" the second,
  // hence a count of 2. A key without a character is peeked as its negated scan code, 48h = 72
  // giving -72.
  KbStuff(std::string("\0\x48x", 3));
  EXPECT_EQ(KbCount(), 2);
  EXPECT_EQ(KbPeek(), -72) << "Up";
  EXPECT_EQ(KbCount(), 2) << "a peek leaves the key";
  EXPECT_EQ(ReadKey(), 0x4800);
  EXPECT_EQ(KbPeek(), 'x');
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(KbPeek(), 0);
  EXPECT_EQ(KbCount(), 0);
}

TEST_F(KeyboardTest, StuffReplacesTheBufferAndHoldsAtMost15Keys) {
  pc::KeyboardPress(0x1E, 'a');
  KbStuff("b");
  EXPECT_EQ(KbCount(), 1) << "earlier keys are discarded";
  EXPECT_EQ(KbPeek(), 'b');
  KbStuff("");
  EXPECT_EQ(KbCount(), 1) << "an empty string changes nothing";
  KbStuff(std::string(20, 'z'));
  EXPECT_EQ(KbCount(), 15);
  KbStuff(std::string("q\0", 2));
  EXPECT_EQ(KbCount(), 1) << "a 0 without its scan byte is dropped";
}

TEST_F(KeyboardTest, PeekOfRealKeyPresses) {
  EXPECT_EQ(KbPeek(), 0);
  pc::KeyboardPress(0x1E, 'a');
  EXPECT_EQ(KbPeek(), 97);
  KbFlush();
  EXPECT_EQ(KbCount(), 0);
  EXPECT_EQ(KbPeek(), 0);
  pc::KeyboardPress(0x48, 0);
  EXPECT_EQ(KbPeek(), -72);
}

TEST_F(KeyboardTest, CountFollowsAWrappedBuffer) {
  // Head near the end of the buffer, tail after wrapping to its start: 4 keys.
  pc::MemWrite16(0x40, 0x1A, 0x3A);
  // Two keys lie from 3Ah to the buffer's end at 3Eh and two more from its start at 1Eh to 22h, at
  // two bytes a key.
  pc::MemWrite16(0x40, 0x1C, 0x22);
  EXPECT_EQ(KbCount(), 4);
}

TEST_F(KeyboardTest, AltDownFollowsTheKeyboardFlags) {
  EXPECT_EQ(KbAltDown(), 0);
  pc::KeyboardSetAlt(true);
  EXPECT_EQ(KbAltDown(), -1);
  pc::KeyboardSetAlt(false);
  EXPECT_EQ(KbAltDown(), 0);
}

}  // namespace
}  // namespace kova

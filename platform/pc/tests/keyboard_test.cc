// The keyboard buffer in the BIOS data area and the keyboard services of INT 16h.
#include <gtest/gtest.h>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "tests/test_support.h"

namespace pc {
namespace {

using testing::Call;

uint16_t Head() {
  return MemRead16(0x40, 0x1A);
}
uint16_t Tail() {
  return MemRead16(0x40, 0x1C);
}

// INT 16h AH=01h: the waiting key, or -1 when the zero flag says there is none.
int PeekKey() {
  Registers r = Call(0x16, 0x0100);
  return (r.flags & kZeroFlag) != 0 ? -1 : r.ax;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
};

TEST_F(KeyboardTest, KeysQueueInOrderAndTheBufferWraps) {
  EXPECT_EQ(Head(), 0x1E);
  EXPECT_EQ(Tail(), 0x1E);
  EXPECT_EQ(PeekKey(), -1);
  // Forty keys through the 16-word buffer, three waiting at a time: head and tail wrap from 3Ch to 1Eh.
  int next_read = 0;
  bool wrapped = false;
  for (int key = 0; key < 40; ++key) {
    KeyboardPress(static_cast<uint8_t>(0x10 + key), static_cast<uint8_t>('a' + key % 26));
    wrapped |= Tail() == 0x1E;
    EXPECT_GE(Tail(), 0x1E);
    EXPECT_LT(Tail(), 0x3E);
    if (key >= 2) {
      uint16_t expected = static_cast<uint16_t>((0x10 + next_read) << 8 | ('a' + next_read % 26));
      EXPECT_EQ(PeekKey(), expected);
      EXPECT_EQ(PeekKey(), expected);  // a peek leaves the key
      EXPECT_EQ(Call(0x16, 0x0000).ax, expected);
      ++next_read;
    }
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(KeyboardTest, AFullBufferHoldsFifteenKeysAndDropsTheRest) {
  for (int key = 0; key < 20; ++key)
    KeyboardPress(0x1E, static_cast<uint8_t>('A' + key));
  int count = 0;
  while (PeekKey() != -1 && count < 30) {
    EXPECT_EQ(Call(0x16, 0x1000).ax & 0xFF, 'A' + count);
    ++count;
  }
  EXPECT_EQ(count, 15);
  // The program may rewrite head and tail itself (a flush): the next key goes to the start.
  KeyboardPress(0x48, 0x00);
  MemWrite16(0x40, 0x1A, 0x1E);
  MemWrite16(0x40, 0x1C, 0x1E);
  EXPECT_EQ(PeekKey(), -1);
  KeyboardPress(0x50, 0x00);
  EXPECT_EQ(MemRead16(0x40, 0x1E), 0x5000);
  EXPECT_EQ(PeekKey(), 0x5000);
}

TEST_F(KeyboardTest, EnhancedKeysAreTranslatedForTheStandardServicesOnly) {
  KeyboardPress(0x48, 0xE0);  // Up of the separate cursor block
  EXPECT_EQ(PeekKey(), 0x4800);
  EXPECT_EQ(Call(0x16, 0x1100).ax, 0x48E0);
  EXPECT_EQ(Call(0x16, 0x0000).ax, 0x4800);
}

TEST_F(KeyboardTest, ShiftFlagsFollowTheHost) {
  KeyboardSetAlt(true);
  EXPECT_EQ(MemRead8(0x40, 0x17) & 0x08, 0x08);
  KeyboardSetShift(true);
  EXPECT_EQ(Call(0x16, 0x0200).ax & 0xFF, 0x0A);
  KeyboardSetCtrl(true);
  EXPECT_EQ(Call(0x16, 0x1200).ax, 0x030E);  // extended flags: left Ctrl and left Alt held
  KeyboardSetAlt(false);
  KeyboardSetShift(false);
  KeyboardSetCtrl(false);
  EXPECT_EQ(Call(0x16, 0x1200).ax, 0x0000);
}

TEST_F(KeyboardTest, WaitingForAKeyPollsTheHostUntilOneArrives) {
  testing::FakeHost host;
  host.on_poll = [](int polls) {
    if (polls == 5) KeyboardPress(0x1C, 0x0D);
  };
  {
    testing::ScopedHost installed(&host);
    EXPECT_EQ(Call(0x16, 0x0000).ax, 0x1C0D);
    EXPECT_EQ(host.polls, 5);
  }
  // Without a host no key can come: the read answers 0 rather than waiting for ever.
  EXPECT_EQ(Call(0x16, 0x0000).ax, 0);
}

TEST_F(KeyboardTest, WatchingTheFlagsOrTheTailLetsTheHostDeliverInput) {
  // The keyboard interrupt changes these places at any moment; here the host's poll does, so a program
  // that waits by reading them must see them change.
  testing::FakeHost host;
  host.on_poll = [](int polls) {
    if (polls == 3) KeyboardSetAlt(false);
    if (polls == 6) KeyboardPress(0x2D, 'x');
  };
  testing::ScopedHost installed(&host);
  KeyboardSetAlt(true);
  int reads = 0;
  while ((MemRead8(0x40, 0x17) & 0x08) != 0 && reads < 100)
    ++reads;
  EXPECT_EQ(reads, 2);
  while (MemRead16(0x40, 0x1C) == MemRead16(0x40, 0x1A) && reads < 100)
    ++reads;
  EXPECT_EQ(MemRead16(0x40, 0x1E), 0x2D78);
  int polls = host.polls;
  (void)MemRead16(0x40, 0x1A);  // the head only the program moves
  (void)MemRead8(0x40, 0x49);
  EXPECT_EQ(host.polls, polls);
}

}  // namespace
}  // namespace pc

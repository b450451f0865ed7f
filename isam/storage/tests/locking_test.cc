/*
 * Checks, against a second process, how region locks, the header lock with its turnstile, block
 * transfers and record lock words behave on a small database file. The fixture attaches the file
 * in this process; a peer takes contending DOS locks on command and answers each before the next
 * step runs. Its "try" shows whether this process holds a region, since a granted lock is let go
 * at once. The record lock tests go through the session instead and check the lock words on disk
 * and each handle's list.
 */
#include "isam/storage/locking.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"
#include "isam/testing/peer_process.h"
#include "platform/clock.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::DbImage;
using testing::DiskView;
using testing::PeerProcess;
using testing::TempDir;
using testing::UnderHeaderLock;
using testing::WriteAsAnotherProgram;

constexpr int32_t kBlock = 512;
constexpr int32_t kRecord = 12;  // 17 slots of 28 bytes per block

std::string Region(int64_t offset, int64_t length) {
  return std::to_string(offset) + " " + std::to_string(length);
}

class LockingTest : public ::testing::Test {
 protected:
  // Block 0 is the header and block 1 holds records in slots 0 and 1, its other slots free. No
  // free chain is made, so an allocation has to extend the file.
  void SetUp() override {
    DbImage image(kBlock, kRecord, 8);
    image.FormatDataBlock(1);
    image.StoreRecord(1, 0, std::vector<uint8_t>(kRecord, 'x'));
    image.StoreRecord(1, 1, std::vector<uint8_t>(kRecord, 'y'));
    image.ChainData({1});
    image.WriteTo(path_);
    ASSERT_EQ(session_.Attach(1, path_), kZvOk);
  }
  int16_t Dos() const { return Lib().File.DosHandle(); }
  int16_t LockWordOnDisk(int32_t k) const {
    return LoadWord(DiskView(path_, kBlock).Block(1),
                    static_cast<size_t>(SlotOffset(k, kRecord)) + slot::kLockWord);
  }
  // A second process with the same file open.
  std::unique_ptr<PeerProcess> StartPeer() {
    auto peer = std::make_unique<PeerProcess>("isam_lock_peer");
    EXPECT_EQ(peer->CallStatus("open " + path_), 0);
    // An open of the database raises the header's OpenCount, which the readers' queueing goes by.
    const std::array<uint8_t, 2> two_opens{2, 0};
    // The peer opens the file through the DOS layer alone, so the count is put in the header by
    // hand: the bytes 2, 0 are the word 2, low byte first.
    WriteAsAnotherProgram(path_, header::kOpenCount, two_opens);
    return peer;
  }

  // The order matters: path_ is built from dir_, and session_, declared last, is destroyed before
  // the directory goes.
  TempDir dir_;
  std::string path_ = dir_.Path("LOCKS.DAT");
  CoreSession session_;
};

TEST_F(LockingTest, ReadersShareTheHeaderLockWriteNothingAndQueueBehindAWaitingWriter) {
  auto peer = StartPeer();
  ASSERT_EQ(LockRegion(Dos(), 0, kBlock, kLockForever, kLockShared), kZvOk);
  EXPECT_EQ(peer->CallStatus("try " + Region(0, kBlock)), kDosLockViolation) << "a writer is kept out";
  // The holding reads the header, as every operation does: the other open is seen.
  int16_t open_count = 0;
  ASSERT_EQ(ReadFileWord(Dos(), header::kOpenCount, open_count), kZvOk);
  EXPECT_EQ(open_count, 2);
  // Nothing is written under a shared holding: another reader may be reading the same bytes.
  [[maybe_unused]] int16_t rc = kZvOk;
  // In a debug build the write runs in a child process that must die, so rc here stays kZvOk; with
  // NDEBUG it runs in this process and returns a status, which is why rc is checked only then.
  EXPECT_DEBUG_DEATH(rc = WriteFileLong(Dos(), BlockFilePosition(1, kBlock) + 10, 5), "shared header lock");
#ifdef NDEBUG
  EXPECT_EQ(rc, kZvLockFailed);
#endif
  UnlockRegion(Dos(), 0, kBlock);

  // A writer waiting holds the turnstile: a new reader waits behind it although the header lock is free.
  ASSERT_EQ(peer->CallStatus("lock " + Region(kTurnstileOffset, kTurnstileLength)), 0);
  // The refusal can come only from the turnstile, since no one holds the header region now.
  EXPECT_EQ(LockRegion(Dos(), 0, kBlock, 18, kLockShared), kZvLockTimeout);
  ASSERT_EQ(peer->CallStatus("unlock " + Region(kTurnstileOffset, kTurnstileLength)), 0);
  ASSERT_EQ(LockRegion(Dos(), 0, kBlock, 18, kLockShared), kZvOk);
  EXPECT_EQ(DosRegionLockCount(Dos(), kTurnstileOffset, kTurnstileLength), 0) << "let go once in";
  UnlockRegion(Dos(), 0, kBlock);
  EXPECT_EQ(peer->CallStatus("try " + Region(0, kBlock)), 0);
}

TEST_F(LockingTest, ARegionHeldByAnotherProcessIsRefusedUntilReleased) {
  auto peer = StartPeer();
  ASSERT_EQ(peer->CallStatus("lock " + Region(kBlock, kBlock)), 0);

  // A single attempt hands back the DOS status itself, while a wait that runs out returns
  // kZvLockTimeout.
  EXPECT_EQ(LockRegion(Dos(), kBlock, kBlock, kLockOnce), kDosLockViolation);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LockRegion(Dos(), kBlock, kBlock, 18), kZvLockTimeout);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound shows that the call really waited instead of giving up at the first refusal;
  // the upper one leaves a slow machine ample room.
  EXPECT_GT(waited, 0.9);  // 18 ticks are about one second
  EXPECT_LT(waited, 15.0);

  // Inside a block transfer the refusal is -8; other regions stay free.
  ZvSetLockTimeout(18);
  EXPECT_EQ(TransferBlock(SelectedSession(), 1, 1, kLockTimedUnlock), kZvLockFailed);
  EXPECT_EQ(TransferBlock(SelectedSession(), 2, 1, kLockTimedUnlock), kZvOk);

  ASSERT_EQ(peer->CallStatus("unlock " + Region(kBlock, kBlock)), 0);
  EXPECT_EQ(LockRegion(Dos(), kBlock, kBlock, 18), kZvOk);
  EXPECT_NE(peer->CallStatus("try " + Region(kBlock, kBlock)), 0);
  UnlockRegion(Dos(), kBlock, kBlock);
  EXPECT_EQ(peer->CallStatus("try " + Region(kBlock, kBlock)), 0);
}

TEST_F(LockingTest, NestedLocksNeedAsManyUnlocks) {
  auto peer = StartPeer();
  ASSERT_EQ(LockRegion(Dos(), 0, kBlock, kLockOnce), kZvOk);
  // If the process's own lock counted as a conflict, this unlimited wait would hang the test. The
  // count goes to 2 here, so the first unlock leaves 1 and the peer is still refused.
  ASSERT_EQ(LockRegion(Dos(), 0, kBlock, kLockForever), kZvOk);  // already held: granted at once
  UnlockRegion(Dos(), 0, kBlock);
  EXPECT_NE(peer->CallStatus("try " + Region(0, kBlock)), 0);
  UnlockRegion(Dos(), 0, kBlock);
  EXPECT_EQ(peer->CallStatus("try " + Region(0, kBlock)), 0);
}

TEST_F(LockingTest, BlockTransfersKeepOrReleaseTheirLock) {
  auto peer = StartPeer();
  struct Case {
    int16_t mode;
    bool held_after;
  } cases[] = {{kNoLock, false},          {kLockWaitUnlock, false}, {kLockWaitKeep, true},
               {kLockTimedUnlock, false}, {kLockTimedKeep, true},   {kUnlockOnly, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(TransferBlock(SelectedSession(), 2, 1, c.mode), kZvOk) << "mode " << c.mode;
    EXPECT_EQ(peer->CallStatus("try " + Region(2 * kBlock, kBlock)) != 0, c.held_after) << "mode " << c.mode;
    if (c.held_after) {
      // Releases what a keeping mode left, so that the next case starts with the region free. The
      // last case therefore runs kUnlockOnly with nothing held, and that must succeed too.
      ASSERT_EQ(TransferBlock(SelectedSession(), 2, 1, kUnlockOnly), kZvOk);
    }
  }
  EXPECT_EQ(peer->CallStatus("try " + Region(2 * kBlock, kBlock)), 0);
}

TEST_F(LockingTest, AllocationWaitsForTheBlockPastTheEnd) {
  auto peer = StartPeer();
  ZvSetLockTimeout(18);
  // The file has blocks 0 to 7, so the next block would be number 8, at byte 4096, just where the
  // file ends. A region can be locked there before any bytes exist.
  ASSERT_EQ(peer->CallStatus("lock " + Region(8 * kBlock, kBlock)), 0);
  int32_t block = 0;
  EXPECT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvLockTimeout);
  EXPECT_EQ(DiskView(path_, kBlock).BlockCount(), 8);  // nothing written
  ASSERT_EQ(peer->CallStatus("unlock " + Region(8 * kBlock, kBlock)), 0);
  ASSERT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvOk);
  EXPECT_EQ(block, 8);
  EXPECT_EQ(peer->CallStatus("try " + Region(8 * kBlock, kBlock)), 0);  // released after the write
}

// A clock that stands still until the lock loop pauses, so the wait runs in virtual time.
class SteppingClock final : public platform::ClockSource {
 public:
  explicit SteppingClock(double seconds) : seconds_(seconds) {}
  uint64_t MonotonicNanoseconds() override { return nanos_; }
  double SecondsSinceMidnight() override { return seconds_; }
  // Moves both clocks by the same amount, but only the time of day wraps: from 86399.0, pauses of
  // 2 s in all give 1.0, while nanos_ reaches 2,000,000,000. One subtraction is enough, as a
  // 32-bit count of microseconds stays below 4,295 s. The ull factor keeps the product from
  // overflowing 32 bits.
  void Pause(uint32_t microseconds) override {
    nanos_ += microseconds * 1000ull;
    seconds_ += microseconds / 1e6;
    if (seconds_ >= 86400.0) seconds_ -= 86400.0;
  }
  double elapsed_seconds() const { return static_cast<double>(nanos_) / 1e9; }

 private:
  double seconds_;
  uint64_t nanos_ = 0;
};

TEST_F(LockingTest, ATimedWaitAcrossMidnightLastsTheRequestedTicks) {
  auto peer = StartPeer();
  ASSERT_EQ(peer->CallStatus("lock " + Region(0, kBlock)), 0);
  // The first case passes midnight about halfway through its two seconds and the third after 0.1
  // s; the second starts at noon and never wraps. After the wrap the time of day is less than at
  // the start, so a plain difference would be negative.
  struct Case {
    double start_seconds;
    int32_t ticks;
  } cases[] = {{86399.0, 36}, {43200.0, 36}, {86399.9, 18}};
  for (const Case& c : cases) {
    SteppingClock clock(c.start_seconds);
    platform::SetClockSource(&clock);
    const int16_t rc = LockRegion(Dos(), 0, kBlock, c.ticks);
    // The clock lives only for this turn of the loop, so the library must let go of it before the
    // turn ends.
    platform::SetClockSource(nullptr);
    EXPECT_EQ(rc, kZvLockTimeout) << "from " << c.start_seconds;
    const double waited_ticks = clock.elapsed_seconds() * platform::kTicksPerSecond;
    EXPECT_GE(waited_ticks, c.ticks) << "from " << c.start_seconds;
    EXPECT_LE(waited_ticks, c.ticks + 2.5) << "from " << c.start_seconds;
  }
}

TEST_F(LockingTest, AnUnlimitedWaitEndsOnlyWithEsc) {
  auto peer = StartPeer();
  ASSERT_EQ(peer->CallStatus("lock " + Region(0, kBlock)), 0);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  PeerProcess waiter("isam_lock_waiter", {path_, "0", std::to_string(kBlock)}, slave);
  close(slave);
  // The waiter prints this line just before it asks for the lock, so no key is sent before it has
  // started up and opened the file.
  ASSERT_EQ(waiter.ReadLine(10000), "waiting");

  ASSERT_EQ(write(master, "a", 1), 1);  // another key is taken and the wait goes on
  EXPECT_EQ(waiter.ReadLine(500), std::nullopt);
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  // Esc ends the wait with the same status as a timeout, though no limit was set.
  EXPECT_EQ(waiter.ReadLine(10000), std::to_string(kZvLockTimeout));
  close(master);
}

// Values under 18, negative ones included, become 18, and values over 1572480 become 1572480,
// which is 86400 seconds at 18.2 ticks each. The setter returns the value it stored, not the one
// it was given.
TEST(LockTimeout, IsKeptBetweenOneSecondAndOneDay) {
  struct Case {
    int32_t ticks;
    int32_t stored;
  } cases[] = {
      {5, 18},  {18, 18},       {182, 182}, {1572480, 1572480}, {1572481, 1572480}, {INT32_MAX, 1572480},
      {-1, 18}, {INT32_MIN, 18}};
  const int32_t saved = ZvGetLockTimeout();
  for (const Case& c : cases) {
    EXPECT_EQ(ZvSetLockTimeout(c.ticks), c.stored) << c.ticks;
    EXPECT_EQ(ZvGetLockTimeout(), c.stored) << c.ticks;
  }
  ZvSetLockTimeout(saved);
}

TEST_F(LockingTest, RecordLockWordsCountTheLocksOfEveryHandle) {
  ASSERT_EQ(session_.Attach(2, path_), kZvOk);  // a second handle on the same file
  const BlockPos record = RecordPosOfSlot(1, 0, kRecord);
  const DiskView before(path_, kBlock);
  const std::vector<uint8_t> crc_before(before.Block(1).begin(), before.Block(1).end());

  session_.MakeCurrent(1);
  ASSERT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), record); }), kZvOk);
  session_.MakeCurrent(2);
  ASSERT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), record); }), kZvOk);
  EXPECT_EQ(LockWordOnDisk(0), 2);
  EXPECT_EQ(Lib().Slot(2).LockListCount, 1);

  session_.MakeCurrent(1);
  // Gives back only the current handle's locks: the word on disk drops from 2 to 1, and handle 2's
  // list keeps its entry.
  ASSERT_EQ(UnlockAllRecords(SelectedSession()), kZvOk);
  EXPECT_EQ(LockWordOnDisk(0), 1);
  EXPECT_EQ(Lib().Slot(1).LockListCount, 0);
  // Handle 1 holds no lock any more, so it cannot take away handle 2's.
  EXPECT_EQ(UnderHeaderLock([&] { return UnlockRecord(SelectedSession(), record); }), kZvNotInLockList);
  EXPECT_EQ(LockWordOnDisk(0), 1);

  session_.MakeCurrent(2);
  ASSERT_EQ(UnderHeaderLock([&] { return UnlockRecord(SelectedSession(), record); }), kZvOk);
  EXPECT_EQ(LockWordOnDisk(0), 0);
  EXPECT_EQ(Lib().Slot(2).LockListCount, 0);

  // The lock word is outside the record's CRC: the record and its CRC are unchanged.
  const DiskView after(path_, kBlock);
  const auto crc_at = static_cast<size_t>(SlotOffset(0, kRecord)) + slot::kCrc;
  EXPECT_EQ(LoadLong(after.Block(1), crc_at), LoadLong(crc_before, crc_at));
  // Position 0 is refused as invalid before the lock list matters; otherwise the unlock would
  // answer kZvNotInLockList.
  EXPECT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), 0); }), kZvInvalid);
  EXPECT_EQ(UnderHeaderLock([&] { return UnlockRecord(SelectedSession(), 0); }), kZvInvalid);
}

TEST_F(LockingTest, AFreeSlotsLockWordCountsAsUnlocked) {
  const BlockPos free_slot = RecordPosOfSlot(1, 5, kRecord);
  ASSERT_EQ(LockWordOnDisk(5), -1);
  // The free slot's word is -1. Adding one to it would give 0, which reads as unlocked, so the
  // first lock has to store 1.
  ASSERT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), free_slot); }), kZvOk);
  EXPECT_EQ(LockWordOnDisk(5), 1);
}

TEST_F(LockingTest, TheLockListHoldsOneHundredAndOneRecords) {
  // Positions across the file's blocks; the lock words of the blocks after 1 are zeros.
  std::vector<BlockPos> records;
  // With 17 slots a block, 102 positions fill blocks 1 to 6 exactly: records[50] is slot 16 of
  // block 3, and records[101] is slot 16 of block 6.
  for (int32_t b = 1; b < 8 && records.size() < 102; ++b) {
    for (int32_t k = 0; k < SlotsPerBlock(kBlock, kRecord) && records.size() < 102; ++k) {
      records.push_back(RecordPosOfSlot(b, k, kRecord));
    }
  }
  ASSERT_EQ(records.size(), 102u);
  for (size_t i = 0; i < 101; ++i)
    ASSERT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), records[i]); }), kZvOk) << i;
  EXPECT_EQ(Lib().Slot(1).LockListCount, 101);

  // Comparing the whole file shows that a full list is noticed before the record's lock word is
  // raised; a word raised without a list entry would have no holder to lower it.
  const std::vector<uint8_t> before = DbImage::ReadFile(path_);
  EXPECT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), records[101]); }),
            kZvLockListOverflow);
  EXPECT_EQ(DbImage::ReadFile(path_), before);  // the 102nd lock wrote nothing

  EXPECT_EQ(ForgetLock(SelectedSession(), records[101]), kZvNotInLockList);
  ASSERT_EQ(UnderHeaderLock([&] { return UnlockRecord(SelectedSession(), records[50]); }), kZvOk);
  EXPECT_EQ(UnderHeaderLock([&] { return LockRecord(SelectedSession(), records[101]); }),
            kZvOk);  // the freed cell is used again
  ASSERT_EQ(UnlockAllRecords(SelectedSession()), kZvOk);
  EXPECT_EQ(LockWordOnDisk(0), 0);
  EXPECT_EQ(LockWordOnDisk(1), 0);
  EXPECT_EQ(Lib().Slot(1).LockListCount, 0);
  // The cells themselves must be cleared, not just the count. Zero can mark an empty cell because
  // LockRecord refuses position 0.
  for (int32_t cell : Lib().Slot(1).LockList)
    ASSERT_EQ(cell, 0);
}

}  // namespace
}  // namespace zolva

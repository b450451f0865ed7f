// Region locks seen from other processes: a helper program opens the same file and asks for regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "dosio/dosio.h"
#include "temp_dir.h"

namespace {

using test_support::ReadLine;

// Checks region locks from both sides: this process locks regions on handle_, and runs of
// dosio_lock_tool on the same file report what another program gets. A "try" child asks once and
// exits, and its printed status is compared as text; a "hold" child keeps its region until
// EndHolder tells it to exit. DosUnlockAll takes no handle because the lock table is shared by the
// whole process, so TearDown empties it and closes the handle before the next test starts.
class RegionLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("shared.dat");
    // The directory is new, so the open is expected to create the file. No test writes data to it:
    // the locks cover offsets, not contents.
    ASSERT_EQ(DosOpenFile(file_, kShareDenyNone, handle_), 0);
  }
  void TearDown() override {
    DosUnlockAll();
    DosCloseFile(handle_);
  }

  // What another process gets when it asks once for the region (as a shared lock with kind "shared").
  std::string OtherProcessTries(uint32_t offset, uint32_t length, const char* kind = "exclusive-try") {
    // The tool looks only for the word "shared" here, so the default kind matches nothing and asks
    // for an exclusive lock.
    test_support::Child child =
        test_support::StartChild({test_support::HelperPath("dosio_lock_tool"), "try", file_,
                                  std::to_string(offset), std::to_string(length), kind});
    // A child that prints nothing yields "no answer", which fails the caller's comparison instead
    // of stopping the test program.
    std::string answer = ReadLine(child.from_child).value_or("no answer");
    test_support::WaitChild(child.pid);
    test_support::CloseChildPipes(child);
    return answer;
  }

  // Another process that holds the region (shared with kind "shared") until told otherwise.
  test_support::Child OtherProcessHolds(uint32_t offset, uint32_t length, const char* kind) {
    test_support::Child child =
        test_support::StartChild({test_support::HelperPath("dosio_lock_tool"), "hold", file_,
                                  std::to_string(offset), std::to_string(length), kind});
    // The tool prints this after its lock call, so the region is held by the time the caller goes
    // on. The kind must not be "exclusive": the tool would then print a "mode" line first.
    EXPECT_EQ(ReadLine(child.from_child), "held 0");
    return child;
  }
  static void EndHolder(test_support::Child& child) {
    test_support::WriteText(child.to_child, "exit\n");
    // Once the process has ended, its lock is gone, so callers can count on the region being free
    // after this.
    test_support::WaitChild(child.pid);
    test_support::CloseChildPipes(child);
  }

  test_support::TempDir dir_;
  std::string file_;
  int16_t handle_ = 0;
};

TEST_F(RegionLocksTest, AnotherProcessIsRefusedWhileHeldAndGetsItAfterRelease) {
  ASSERT_EQ(DosLockRegion(handle_, 512, 512), 0);
  EXPECT_EQ(OtherProcessTries(512, 512), "33");
  // Bytes 1000 to 1099 reach into the held 512 to 1023 by 24 bytes.
  EXPECT_EQ(OtherProcessTries(1000, 100), "33") << "any overlap is refused";
  EXPECT_EQ(OtherProcessTries(0, 512), "0") << "the bytes before are free";
  ASSERT_EQ(DosUnlockRegion(handle_, 512, 512), 0);
  EXPECT_EQ(OtherProcessTries(512, 512), "0");
}

TEST_F(RegionLocksTest, NestedLocksAreReleasedByTheLastUnlock) {
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  // Two locks of the same region count 2; the first unlock only lowers the count to 1.
  EXPECT_EQ(OtherProcessTries(0, 512), "33");
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  EXPECT_EQ(OtherProcessTries(0, 512), "0");
  EXPECT_EQ(DosUnlockRegion(handle_, 0, 512), 0) << "a region not held is ignored";
}

// The short paths for a region held already (the nested header lock of every operation) keep the same
// table as the full calls: what they refuse, the full calls decide.
TEST_F(RegionLocksTest, TheShortPathsNestOnlyWhatIsHeldExactly) {
  EXPECT_FALSE(DosNestHeldRegion(handle_, 0, 512)) << "not held";
  EXPECT_EQ(DosRegionLockCount(handle_, 0, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 2048, 16), 0);
  EXPECT_FALSE(DosUnnestHeldRegion(handle_, 0, 512)) << "held once: the release goes to the kernel";
  EXPECT_FALSE(DosNestHeldRegion(handle_, 0, 1024)) << "held with another length";
  EXPECT_FALSE(DosNestHeldRegion(handle_, 16, 512)) << "another offset";
  EXPECT_EQ(DosOffsetZeroLocks(handle_), 1);

  EXPECT_TRUE(DosNestHeldRegion(handle_, 0, 512));
  EXPECT_TRUE(DosNestHeldRegion(handle_, 2048, 16));
  EXPECT_EQ(DosRegionLockCount(handle_, 0, 512), 2);
  // This adds up the counts at offset 0 and not the entries: one region held twice gives 2, and
  // the region at 2048 adds nothing.
  EXPECT_EQ(DosOffsetZeroLocks(handle_), 2);
  EXPECT_EQ(DosRegionLockCount(handle_, 2048, 16), 2);
  EXPECT_TRUE(DosUnnestHeldRegion(handle_, 0, 512));
  EXPECT_EQ(DosOffsetZeroLocks(handle_), 1);
  EXPECT_EQ(OtherProcessTries(0, 512), "33") << "a nested release leaves the kernel's lock";
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  EXPECT_EQ(OtherProcessTries(0, 512), "0");
  EXPECT_FALSE(DosNestHeldRegion(handle_, 0, 512)) << "released";
  EXPECT_EQ(DosRegionLockCount(handle_, 2048, 16), 2);

  // The count is a byte: at 255 the short path refuses, and the full call reports the full table.
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  // The full call above counts 1 and these 254 calls bring it to 255.
  for (int i = 1; i < 255; ++i)
    ASSERT_TRUE(DosNestHeldRegion(handle_, 0, 512)) << i;
  EXPECT_FALSE(DosNestHeldRegion(handle_, 0, 512));
  EXPECT_EQ(DosLockRegion(handle_, 0, 512), kDosTableFull);

  // Releasing everything, and closing a handle, forget its region at offset 0 whatever its count.
  DosUnlockAll();
  EXPECT_EQ(DosRegionLockCount(handle_, 0, 512), 0);
  // A leftover entry of 512 bytes at this offset would make the call fail with kDosBadArgument.
  ASSERT_EQ(DosLockRegion(handle_, 0, 1024), 0) << "another length, once nothing is held";
  EXPECT_TRUE(DosNestHeldRegion(handle_, 0, 1024));
  DosCloseFile(handle_);
  // The new open may be given the number just closed, so an entry left behind would seem to belong
  // to it.
  ASSERT_EQ(DosOpenFile(file_, kShareDenyNone, handle_), 0);
  EXPECT_EQ(DosOffsetZeroLocks(handle_), 0);
  EXPECT_FALSE(DosNestHeldRegion(handle_, 0, 1024)) << "the closed handle's entry went with it";
  EXPECT_EQ(OtherProcessTries(0, 1024), "0");
}

TEST_F(RegionLocksTest, OverlappingRegionsOfOneHandleStayLockedUntilTheirOwnUnlock) {
  // A block lock and a record-word lock reaching into it, as the library holds them.
  ASSERT_EQ(DosLockRegion(handle_, 1024, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 1300, 512), 0);
  // The three regions are bytes 1024 to 1535, 1300 to 1811 and 1400 to 1409. Releasing one may
  // free only the bytes that neither of the others covers.
  ASSERT_EQ(DosLockRegion(handle_, 1400, 10), 0);
  ASSERT_EQ(DosUnlockRegion(handle_, 1300, 512), 0);
  EXPECT_EQ(OtherProcessTries(1300, 236), "33") << "still covered by the block lock";
  EXPECT_EQ(OtherProcessTries(1400, 10), "33") << "still covered by the small region";
  // 1536 is the first byte after the block lock, and 276 bytes from there end at 1811, the end of
  // the released region.
  EXPECT_EQ(OtherProcessTries(1536, 276), "0") << "covered by nothing else any more";
  ASSERT_EQ(DosUnlockRegion(handle_, 1024, 512), 0);
  EXPECT_EQ(OtherProcessTries(1024, 376), "0");
  EXPECT_EQ(OtherProcessTries(1400, 10), "33");
  // The small region splits what the block lock gave up: 1024 to 1399 before it, and 1410 to 1535
  // after it.
  EXPECT_EQ(OtherProcessTries(1410, 126), "0");
  ASSERT_EQ(DosUnlockRegion(handle_, 1400, 10), 0);
  EXPECT_EQ(OtherProcessTries(1024, 1024), "0");
}

TEST_F(RegionLocksTest, TwoHandlesOfOneProcessConflictAndClosingOneKeepsTheOthersLocks) {
  int16_t second = 0;
  ASSERT_EQ(DosOpenFile(file_, kShareDenyNone, second), 0);
  ASSERT_NE(second, handle_);
  ASSERT_EQ(DosLockRegion(handle_, 0, 100), 0);
  // Bytes 50 to 99 overlap. The conflict is between handles, even inside one process.
  EXPECT_EQ(DosLockRegion(second, 50, 100), kDosLockViolation);
  ASSERT_EQ(DosLockRegion(second, 200, 100), 0);
  DosCloseFile(second);
  // Locks owned by the process, as with plain POSIX record locks, would all be lost when any
  // descriptor of the file is closed.
  EXPECT_EQ(OtherProcessTries(0, 100), "33") << "the first handle's lock survives";
  EXPECT_EQ(OtherProcessTries(200, 100), "0") << "the closed handle's lock is gone";
  EXPECT_EQ(DosUnlockRegion(second, 200, 100), 0) << "its table entry went with it";
}

TEST_F(RegionLocksTest, TableRulesAndTheFullUnsignedRange) {
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  EXPECT_EQ(DosLockRegion(handle_, 0, 1024), kDosBadArgument) << "same offset, another length";
  EXPECT_EQ(DosLockRegion(0, 0, 512), kDosBadArgument);
  EXPECT_EQ(DosLastError(), kDosBadArgument);
  EXPECT_EQ(DosLockRegion(4321, 0, 512), 6) << "a handle that is not open: DOS's invalid handle";

  // Offsets above 2 GB are the unsigned values of the DOS call.
  const auto high = static_cast<int32_t>(0xFFFFFF00u);
  // As a signed number the offset is -256. The region's 256 bytes end exactly at 4 GB.
  ASSERT_EQ(DosLockRegion(handle_, high, 0x100), 0);
  EXPECT_EQ(OtherProcessTries(0xFFFFFF80u, 16), "33");
  // 0x7FFFFF00 is the same offset without its top bit, so a lock placed there by mistake would be
  // refused here.
  EXPECT_EQ(OtherProcessTries(0x7FFFFF00u, 0x100), "0");
  ASSERT_EQ(DosUnlockRegion(handle_, high, 0x100), 0);

  // 100 entries in all (one is in use already).
  for (int32_t i = 1; i < 100; ++i) {
    // Offsets 10010 to 10990 in steps of 10 touch but never coincide, so each takes an entry: 99
    // here and the one at offset 0 make 100.
    ASSERT_EQ(DosLockRegion(handle_, 10000 + i * 10, 10), 0) << i;
  }
  EXPECT_EQ(DosLockRegion(handle_, 50000, 10), kDosTableFull);
  EXPECT_EQ(DosLockRegion(handle_, 10010, 10), 0) << "nesting a held region needs no entry";
  DosUnlockAll();
  // This range spans every region locked above, including the one at 10010 that was held twice.
  EXPECT_EQ(OtherProcessTries(0, 60000), "0");
  EXPECT_EQ(DosLockRegion(handle_, 50000, 10), 0) << "the entries are free again";
}

TEST_F(RegionLocksTest, SharedLocksAreHeldTogetherAndKeepExclusiveOnesOut) {
  ASSERT_EQ(DosLockRegionWait(handle_, 0, 512, kLockShared, 0), 0);
  EXPECT_TRUE(DosRegionLockShared(handle_, 0, 512));
  EXPECT_EQ(OtherProcessTries(0, 512, "shared"), "0") << "readers share";
  EXPECT_EQ(OtherProcessTries(100, 10), "33") << "a writer is kept out";
  test_support::Child reader = OtherProcessHolds(0, 512, "shared");
  // The other reader would block a real exclusive lock. It succeeds because this handle holds the
  // same region already, so only the count goes up and the caller still has just a shared lock.
  EXPECT_EQ(DosLockRegionWait(handle_, 0, 512, kLockExclusive, 0), 0) << "nests in the shared holding";
  EXPECT_TRUE(DosRegionLockShared(handle_, 0, 512)) << "the first holding's kind stays";
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  // Both holdings of this process are gone by now, so the refusal can come only from the reader.
  EXPECT_EQ(OtherProcessTries(0, 512), "33") << "the other reader still holds it";
  EndHolder(reader);
  EXPECT_EQ(OtherProcessTries(0, 512), "0");
}

TEST_F(RegionLocksTest, ReleasingAnExclusiveRegionLeavesOverlappingSharedBytesShared) {
  ASSERT_EQ(DosLockRegionWait(handle_, 0, 1024, kLockShared, 0), 0);
  // Bytes 512 to 1023 are now in both regions, and the exclusive kind wins there.
  ASSERT_EQ(DosLockRegionWait(handle_, 512, 1024, kLockExclusive, 0), 0);
  EXPECT_EQ(OtherProcessTries(0, 100, "shared"), "0");
  EXPECT_EQ(OtherProcessTries(600, 100, "shared"), "33") << "exclusive bytes";
  // The release has to turn 512 to 1023 back to shared and free only 1024 to 1535. Freeing the
  // whole range would drop bytes that the first region still covers.
  ASSERT_EQ(DosUnlockRegion(handle_, 512, 1024), 0);
  EXPECT_EQ(OtherProcessTries(600, 100, "shared"), "0") << "shared again";
  EXPECT_EQ(OtherProcessTries(600, 100), "33") << "and still held";
  EXPECT_EQ(OtherProcessTries(1024, 512), "0") << "released where only the exclusive region was";
  // A shared request over bytes held exclusive stays exclusive.
  ASSERT_EQ(DosLockRegionWait(handle_, 2048, 512, kLockExclusive, 0), 0);
  ASSERT_EQ(DosLockRegionWait(handle_, 2100, 100, kLockShared, 0), 0);
  // Making these bytes shared would let other readers into the middle of the region held exclusive
  // at 2048.
  EXPECT_FALSE(DosRegionLockShared(handle_, 2100, 100));
  EXPECT_EQ(OtherProcessTries(2100, 10, "shared"), "33");
}

TEST_F(RegionLocksTest, AWaitEndsWhenTheHolderReleasesOrWhenItsTimeIsUp) {
  struct Case {
    // "writer" is no word the tool knows, so it takes its default, an exclusive lock. Shared
    // against shared is left out of the cases because nothing would have to wait.
    const char* holder_kind;
    int16_t wanted;
  } cases[] = {{"writer", kLockShared}, {"shared", kLockExclusive}, {"writer", kLockExclusive}};
  for (const Case& c : cases) {
    test_support::Child holder = OtherProcessHolds(4096, 512, c.holder_kind);
    EXPECT_EQ(DosLockRegionWait(handle_, 4096, 512, c.wanted, 30), kDosLockViolation) << c.holder_kind;
    EXPECT_EQ(DosRegionLockCount(handle_, 4096, 512), 0) << "a refused wait leaves nothing in the table";
    test_support::WriteText(holder.to_child, "unlock-after 200\n");
    // The tool prints this before it sleeps, so the next wait should begin while the region is
    // still held.
    EXPECT_EQ(ReadLine(holder.from_child), "later");
    // Granted when the holder lets go, long before the wait's limit.
    EXPECT_EQ(DosLockRegionWait(handle_, 4096, 512, c.wanted, 60000), 0) << c.holder_kind;
    ASSERT_EQ(DosUnlockRegion(handle_, 4096, 512), 0);
    EndHolder(holder);
  }
}

}  // namespace

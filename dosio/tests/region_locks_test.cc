// Region locks seen from other processes: a helper program opens the same file and asks for regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "dosio/dosio.h"
#include "temp_dir.h"

namespace {

using test_support::ReadLine;

class RegionLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("shared.dat");
    ASSERT_EQ(DosOpenFile(file_, kShareDenyNone, handle_), 0);
  }
  void TearDown() override {
    DosUnlockAll();
    DosCloseFile(handle_);
  }

  // What another process gets when it asks once for the region.
  std::string OtherProcessTries(uint32_t offset, uint32_t length) {
    test_support::Child child =
        test_support::StartChild({test_support::HelperPath("dosio_lock_tool"), "try", file_,
                                  std::to_string(offset), std::to_string(length)});
    std::string answer = ReadLine(child.from_child).value_or("no answer");
    test_support::WaitChild(child.pid);
    test_support::CloseChildPipes(child);
    return answer;
  }

  test_support::TempDir dir_;
  std::string file_;
  int16_t handle_ = 0;
};

TEST_F(RegionLocksTest, AnotherProcessIsRefusedWhileHeldAndGetsItAfterRelease) {
  ASSERT_EQ(DosLockRegion(handle_, 512, 512), 0);
  EXPECT_EQ(OtherProcessTries(512, 512), "33");
  EXPECT_EQ(OtherProcessTries(1000, 100), "33") << "any overlap is refused";
  EXPECT_EQ(OtherProcessTries(0, 512), "0") << "the bytes before are free";
  ASSERT_EQ(DosUnlockRegion(handle_, 512, 512), 0);
  EXPECT_EQ(OtherProcessTries(512, 512), "0");
}

TEST_F(RegionLocksTest, NestedLocksAreReleasedByTheLastUnlock) {
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 0, 512), 0);
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  EXPECT_EQ(OtherProcessTries(0, 512), "33");
  ASSERT_EQ(DosUnlockRegion(handle_, 0, 512), 0);
  EXPECT_EQ(OtherProcessTries(0, 512), "0");
  EXPECT_EQ(DosUnlockRegion(handle_, 0, 512), 0) << "a region not held is ignored";
}

TEST_F(RegionLocksTest, OverlappingRegionsOfOneHandleStayLockedUntilTheirOwnUnlock) {
  // A block lock and a record-word lock reaching into it, as the library holds them.
  ASSERT_EQ(DosLockRegion(handle_, 1024, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 1300, 512), 0);
  ASSERT_EQ(DosLockRegion(handle_, 1400, 10), 0);
  ASSERT_EQ(DosUnlockRegion(handle_, 1300, 512), 0);
  EXPECT_EQ(OtherProcessTries(1300, 236), "33") << "still covered by the block lock";
  EXPECT_EQ(OtherProcessTries(1400, 10), "33") << "still covered by the small region";
  EXPECT_EQ(OtherProcessTries(1536, 276), "0") << "covered by nothing else any more";
  ASSERT_EQ(DosUnlockRegion(handle_, 1024, 512), 0);
  EXPECT_EQ(OtherProcessTries(1024, 376), "0");
  EXPECT_EQ(OtherProcessTries(1400, 10), "33");
  EXPECT_EQ(OtherProcessTries(1410, 126), "0");
  ASSERT_EQ(DosUnlockRegion(handle_, 1400, 10), 0);
  EXPECT_EQ(OtherProcessTries(1024, 1024), "0");
}

TEST_F(RegionLocksTest, TwoHandlesOfOneProcessConflictAndClosingOneKeepsTheOthersLocks) {
  int16_t second = 0;
  ASSERT_EQ(DosOpenFile(file_, kShareDenyNone, second), 0);
  ASSERT_NE(second, handle_);
  ASSERT_EQ(DosLockRegion(handle_, 0, 100), 0);
  EXPECT_EQ(DosLockRegion(second, 50, 100), kDosLockViolation);
  ASSERT_EQ(DosLockRegion(second, 200, 100), 0);
  DosCloseFile(second);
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
  ASSERT_EQ(DosLockRegion(handle_, high, 0x100), 0);
  EXPECT_EQ(OtherProcessTries(0xFFFFFF80u, 16), "33");
  EXPECT_EQ(OtherProcessTries(0x7FFFFF00u, 0x100), "0");
  ASSERT_EQ(DosUnlockRegion(handle_, high, 0x100), 0);

  // 100 entries in all (one is in use already).
  for (int32_t i = 1; i < 100; ++i) {
    ASSERT_EQ(DosLockRegion(handle_, 10000 + i * 10, 10), 0) << i;
  }
  EXPECT_EQ(DosLockRegion(handle_, 50000, 10), kDosTableFull);
  EXPECT_EQ(DosLockRegion(handle_, 10010, 10), 0) << "nesting a held region needs no entry";
  DosUnlockAll();
  EXPECT_EQ(OtherProcessTries(0, 60000), "0");
  EXPECT_EQ(DosLockRegion(handle_, 50000, 10), 0) << "the entries are free again";
}

}  // namespace

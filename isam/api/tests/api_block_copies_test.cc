// The block copies a program keeps between operations, seen through the public calls: the file's change
// count that every writing operation raises, and copies that never outlive the open they belong to.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/testing/api_fixture.h"

namespace zolva::testing {
namespace {

using BlockCopiesTest = ApiTest;

int32_t ChangeCountOnDisk(const std::string& path, int32_t block_size) {
  return DiskView(path, block_size).HeaderLong(header::kChangeCount);
}

TEST_F(BlockCopiesTest, EveryWritingOperationMovesTheChangeCountOnToTheNextEvenValueAndReadsLeaveItAlone) {
  // The count is odd while a writer is at work and even between operations: one operation (or one lock
  // holding that writes) moves it on by two. Readers without a lock rely on this.
  const int16_t h = CreatePeople("count.dat");
  for (int32_t key = 1; key <= 3; ++key)
    InsertPerson(h, key);
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);  // a write too: the index's user count
  const std::string path = dir_.Path("count.dat");
  const int32_t block_size = ZvBlockSize(h);
  int32_t expected = ChangeCountOnDisk(path, block_size);
  EXPECT_EQ(expected % 2, 0) << expected;

  PeopleRecord r{};
  ZvRetrieve(h, r, 0, status);
  ZvMoveNext(h, status);
  ZvSeekEqual(h, KeyBytes(3), status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ChangeCountOnDisk(path, block_size), expected) << "reads";

  InsertPerson(h, 4);
  EXPECT_EQ(ChangeCountOnDisk(path, block_size), expected += 2)
      << "an insert (data block, four index writes)";
  ZvRetrieve(h, r, 0, status);
  StoreLong(r, 4, 40);
  ZvUpdate(h, r, 0, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ChangeCountOnDisk(path, block_size), expected += 2) << "an update";
  ZvDelete(h, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ChangeCountOnDisk(path, block_size), expected += 2) << "a delete";

  // Opening and closing write only the header block's open count, and still count as writes.
  int16_t other = 0;
  ZvOpen(path, other, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ChangeCountOnDisk(path, block_size), expected += 2) << "open";
  ZvClose(other);
  EXPECT_EQ(ChangeCountOnDisk(path, block_size), expected += 2) << "close";
}

TEST_F(BlockCopiesTest, ANewFileOnAReusedHandleIsNeverReadFromTheCopiesOfTheOldOne) {
  // Two files made the same way carry the same change count, and the second open gets the DOS handle the
  // first one had: only the open's own serial number keeps their copies apart.
  std::vector<int32_t> keys;
  for (const char* name : {"first.dat", "second.dat"}) {
    const int16_t h = CreatePeople(name);
    InsertPerson(h, name[0] == 'f' ? 11 : 22);
    int16_t status = 0;
    ZvSetIndex(h, "ByKey", status);
    PeopleRecord r{};
    ZvRetrieve(h, r, 0, status);
    ASSERT_EQ(status, zv::kOk);
    keys.push_back(KeyOf(r));
    ZvCloseAll();
  }
  EXPECT_EQ(keys, (std::vector<int32_t>{11, 22}));
}

TEST_F(BlockCopiesTest, AnInsertWhoseGatheredWritesFailReportsTheFailure) {
  // The writes of an insert reach the file together at its end; when the file may not grow, the insert
  // that needs a new block must report the failure, not success.
  const int16_t h = CreatePeople("full.dat");
  const std::string path = dir_.Path("full.dat");
  InsertPerson(h, 0);
  const auto size = static_cast<rlim_t>(std::filesystem::file_size(path));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
  rlimit limited = saved;
  limited.rlim_cur = size;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int16_t status = zv::kOk;
  std::vector<int32_t> reported_done{0};
  for (int32_t key = 1; status == zv::kOk && key < 1000; ++key) {
    PeopleRecord r = Person(key);
    ZvInsert(h, r, 0, status);
    if (status == zv::kOk) reported_done.push_back(key);
  }
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(status, zv::kOk) << "inserts fill the file's blocks, then one needs a new block";
  EXPECT_EQ(std::filesystem::file_size(path), size) << "nothing was written past the limit";

  // Every insert that reported success is in the file, as a fresh open reads it.
  ZvCloseAll();
  int16_t again = 0;
  ZvOpen(path, again, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(again, "ByKey", status);
  for (const int32_t key : reported_done) {
    ZvSeekEqual(again, KeyBytes(key), status);
    EXPECT_EQ(status, zv::kOk) << "key " << key;
    EXPECT_NE(ZvCurrentPosition(again), 0) << "key " << key;
  }
}

}  // namespace
}  // namespace zolva::testing

// Reads without a lock (isam/api/frame.h, RunRead): an attempt that a write overlaps is thrown away with
// everything it changed, and one that asks for what only a lock holder may do ends up under the lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isam/api/frame.h"
#include "isam/storage/block_cache.h"
#include "isam/testing/api_fixture.h"

namespace zolva::testing {
namespace {

using UnlockedReadTest = ApiTest;

TEST_F(UnlockedReadTest, AnAttemptThatAWriteOverlapsIsThrownAwayAndMadeAgainFromTheStateBeforeIt) {
  const int16_t h = CreatePeople("overlap.dat");
  for (int32_t key = 1; key <= 3; ++key)
    InsertPerson(h, key, "old");
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  ZvMoveFirst(h, status);
  ASSERT_EQ(status, zv::kOk);
  // Another open of the file (its own copies and locks) changes the record the attempt reads.
  int16_t writer = 0;
  ZvOpen(dir_.Path("overlap.dat"), writer, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(writer, "ByKey", status);
  ZvSeekEqual(writer, KeyBytes(2), status);
  ASSERT_EQ(status, zv::kOk);

  const CacheCounts before = CurrentCacheCounts();
  std::vector<std::string> names;  // what each attempt read
  const int16_t rc = RunRead(h, [&] {
    int16_t s = 0;
    ZvMoveNext(h, s);  // the cursor moves on from key 1 to key 2
    PeopleRecord r{};
    if (s == zv::kOk) ZvRetrieve(h, r, zv::kOptionPlain, s);
    names.push_back(NameOf(r));
    if (names.size() == 1) {
      // The write lands while the attempt is under way: it cannot be trusted.
      PeopleRecord w{};
      int16_t ws = 0;
      ZvRetrieve(writer, w, zv::kOptionPlain, ws);
      EXPECT_EQ(ws, zv::kOk);
      w = Person(2, "new", IdOf(w));
      ZvUpdate(writer, w, zv::kOptionPlain, ws);
      EXPECT_EQ(ws, zv::kOk);
    }
    return s;
  });
  ASSERT_EQ(rc, zv::kOk);
  // The second attempt started where the first did (on key 1, not on key 2 where the first left the
  // cursor), and read the new record, not the first attempt's copy of its block.
  EXPECT_EQ(names, (std::vector<std::string>{"old", "new"}));
  EXPECT_EQ(CurrentCacheCounts().untrusted, before.untrusted + 1);
  PeopleRecord r{};
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(KeyOf(r), 2);
  EXPECT_EQ(NameOf(r), "new");
  ZvMoveNext(h, status);
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  EXPECT_EQ(KeyOf(r), 3) << "the handle goes on from where the trusted attempt left it";
}

TEST_F(UnlockedReadTest, AnAttemptThatTakesARecordLockIsNotTrustedAndTheReadEndsUnderTheLock) {
  const int16_t h = CreatePeople("locking.dat");
  InsertPerson(h, 1);
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  ZvMoveFirst(h, status);
  ASSERT_EQ(status, zv::kOk);
  const CacheCounts before = CurrentCacheCounts();
  int attempts = 0;
  PeopleRecord r{};
  const int16_t rc = RunRead(h, [&] {
    ++attempts;
    int16_t s = 0;
    ZvRetrieve(h, r, zv::kOptionLockNoWait, s);  // changes the record's lock word: a write
    return s;
  });
  EXPECT_EQ(rc, zv::kOk);
  EXPECT_GT(attempts, 1);
  EXPECT_EQ(CurrentCacheCounts().unlocked_reads, before.unlocked_reads);
  // The lock was taken, once: another open is refused it.
  int16_t other = 0;
  ZvOpen(dir_.Path("locking.dat"), other, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(other, "ByKey", status);
  ZvMoveFirst(other, status);
  ZvRetrieve(other, r, zv::kOptionLockNoWait, status);
  EXPECT_EQ(status, zv::kLocked);
}

}  // namespace
}  // namespace zolva::testing

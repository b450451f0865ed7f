// Reads without a lock (isam/api/frame.h, RunRead): an attempt that a write overlaps is thrown away with
// everything it changed, and one that asks for what only a lock holder may do ends up under the lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/api/frame.h"
#include "isam/format/format.h"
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

// Back to back, a read without a lock takes the closing look of the read before it as its first: a
// change made between the two, by this handle or by another open of the file, is still seen.
TEST_F(UnlockedReadTest, AChangeBetweenTwoReadsIsSeenByTheSecond) {
  struct Case {
    const char* what;
    bool by_this_handle;
  } cases[] = {{"another open updates", false}, {"this handle updates", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::string(c.by_this_handle ? "self" : "other") + ".dat";
    const int16_t h = CreatePeople(file);
    for (int32_t key = 1; key <= 3; ++key)
      InsertPerson(h, key, "old");
    int16_t status = 0;
    int16_t writer = 0;
    if (c.by_this_handle) {
      writer = h;
    } else {
      ZvOpen(dir_.Path(file), writer, status);
      ASSERT_EQ(status, zv::kOk);
    }
    ZvSetIndex(h, "ByKey", status);
    ZvSeekEqual(h, KeyBytes(2), status);
    ASSERT_EQ(status, zv::kOk);
    PeopleRecord r{};
    ZvRetrieve(h, r, zv::kOptionPlain, status);  // the read before: trusted
    ASSERT_EQ(status, zv::kOk);
    ASSERT_EQ(NameOf(r), "old");
    const int32_t id = IdOf(r);
    const int32_t at = ZvCurrentPosition(h);

    PeopleRecord w = Person(2, "new", id);
    if (c.by_this_handle) {
      ZvUpdate(h, w, zv::kOptionPlain, status);
    } else {
      ZvSetIndex(writer, "ByKey", status);
      ZvSeekEqual(writer, KeyBytes(2), status);
      ASSERT_EQ(status, zv::kOk);
      ZvUpdate(writer, w, zv::kOptionPlain, status);
    }
    ASSERT_EQ(status, zv::kOk);
    ZvRetrieveAt(h, at, r, zv::kOptionPlain, status);
    ASSERT_EQ(status, zv::kOk);
    EXPECT_EQ(NameOf(r), "new");
    ZvSeekEqual(h, KeyBytes(2), status);
    ZvRetrieve(h, r, zv::kOptionPlain, status);
    ASSERT_EQ(status, zv::kOk);
    EXPECT_EQ(NameOf(r), "new");
    if (!c.by_this_handle) ZvClose(writer);
    ZvClose(h);
  }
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

TEST_F(UnlockedReadTest, ACountLeftOddByAWriterThatDiedSendsReadsToTheLockUntilTheNextWrite) {
  const int16_t h = CreatePeople("odd.dat");
  InsertPerson(h, 1, "before");
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  ZvMoveFirst(h, status);
  ASSERT_EQ(status, zv::kOk);
  const std::string path = dir_.Path("odd.dat");
  const int32_t block_size = ZvBlockSize(h);
  // Another program raised the count to odd, changed the record's name and died before it made the
  // count even again: the record's bytes and CRC as an update leaves them.
  PeopleRecord r{};
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  const PeopleRecord changed = Person(1, "after", IdOf(r));
  int32_t crc = 0;
  CrcUpdate(changed.data(), kPeopleRecord, crc);
  std::vector<uint8_t> slot_bytes(4);  // the CRC, then the record
  StoreLong(slot_bytes, 0, crc);
  slot_bytes.insert(slot_bytes.end(), changed.begin(), changed.end());
  WriteAsAnotherProgram(
      path, FilePositionOf(ZvCurrentPosition(h), block_size) + static_cast<int64_t>(slot::kCrc), slot_bytes);
  ASSERT_EQ(DiskView(path, block_size).HeaderLong(header::kChangeCount) % 2, 1);

  const CacheCounts before = CurrentCacheCounts();
  for (int read = 0; read < 3; ++read) {
    ZvRetrieve(h, r, zv::kOptionPlain, status);
    ASSERT_EQ(status, zv::kOk);
    EXPECT_EQ(NameOf(r), "after") << "read " << read;
  }
  EXPECT_EQ(CurrentCacheCounts().unlocked_reads, before.unlocked_reads) << "an odd count is never trusted";
  // The next writer moves the count on to even, and reads go without a lock again.
  InsertPerson(h, 2);
  EXPECT_EQ(DiskView(path, block_size).HeaderLong(header::kChangeCount) % 2, 0);
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(CurrentCacheCounts().unlocked_reads, before.unlocked_reads + 1);
}

}  // namespace
}  // namespace zolva::testing

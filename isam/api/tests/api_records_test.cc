// Record operations through the public calls: auto-increment values, unique keys, data blocks, the
// change check, record locks, CRC damage and deletes in index order.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/api_fixture.h"
#include "isam/tree/index_select.h"

namespace zolva::testing {
namespace {

using RecordsTest = ApiTest;

// Reads the current record of `h` into a zeroed record and returns it whatever the outcome. The
// result is only worth using if `status` is checked after the call, and every call overwrites the
// status left by the one before.
PeopleRecord Retrieve(int16_t h, int16_t option, int16_t& status) {
  PeopleRecord r{};
  ZvRetrieve(h, r, option, status);
  return r;
}

// The auto counter of the Id field, as stored in the dictionary entry (block 0, entry 0).
int32_t StoredCounter(const std::string& path) {
  // The entry starts at byte 192 of the file and the counter lies 36 bytes into it, at byte 228.
  // The value comes from the file itself, so it shows what the insert has written, not what a
  // handle remembers.
  return LoadLong(DbImage::ReadFile(path), 192 + 36);
}

// An Id of 0 asks for the next counter value and any other Id is stored as given. The three
// inserts get 1, 7 and 2: the 7 neither raises the counter nor makes the next value 8.
TEST_F(RecordsTest, AutoIncrementFillsZeroAndLeavesGivenValues) {
  const int16_t h = CreatePeople("auto.dat");
  int16_t status = 0;
  PeopleRecord first = Person(1);
  ZvInsert(h, first, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(IdOf(first), 1) << "the value goes into the caller's record";
  PeopleRecord given = Person(2, "", 7);
  ZvInsert(h, given, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(IdOf(given), 7);
  EXPECT_EQ(StoredCounter(dir_.Path("auto.dat")), 1) << "a given value leaves the counter alone";
  PeopleRecord third = Person(3);
  ZvInsert(h, third, zv::kOptionPlain, status);
  EXPECT_EQ(IdOf(third), 2);
  EXPECT_EQ(IdOf(Retrieve(h, 0, status)), 2) << "and into the file";
}

TEST_F(RecordsTest, AUniqueKeyConflictLeavesNoRecordAndGivesTheValueBack) {
  const int16_t h = CreatePeople("unique.dat");
  InsertPerson(h, 10, "a");  // Id 1
  InsertPerson(h, 20, "b");  // Id 2
  int16_t status = 0;
  // Id 2 is given here, so no counter value is drawn; the clash is with the second record in ById
  // alone.
  PeopleRecord clash = Person(30, "", 2);
  ZvInsert(h, clash, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kDuplicateKey);
  EXPECT_EQ(ZvRecordCount(h), 2);
  // A record with both an auto value drawn and a clash in a later index: index ByKey (first) already
  // holds the key when ById refuses it; both are undone.
  const std::vector<std::string> name_field{"Name"};
  // The -1 asks for a unique index. With it in place, a repeated name is refused even where Id and
  // Key are both new.
  ZvCreateIndex(h, "ByName", -1, name_field, status);
  ASSERT_EQ(status, zv::kOk);
  InsertPerson(h, 40, "taken");  // Id 3
  // The Id is left at 0, so this insert draws 4 before ByName refuses "taken". The counter has to
  // go back to 3, or the next good insert would get 5.
  PeopleRecord second_clash = Person(50, "taken");
  ZvInsert(h, second_clash, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kDuplicateKey);
  EXPECT_EQ(ZvRecordCount(h), 3);
  PeopleRecord next = Person(60, "fresh");
  ZvInsert(h, next, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(IdOf(next), 4) << "the failed insert's value was given back";
  ZvSetIndex(h, "ByKey", status);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{10, 20, 40, 60})) << "no key of a failed insert is left";
}

TEST_F(RecordsTest, DataBlocksFillBeforeANewOneIsTaken) {
  const int16_t h = CreatePeople("blocks.dat", false);
  const int32_t block_size = ZvBlockSize(h);
  // A block starts with a 20-byte header, and each record takes 16 bytes more than its own length.
  // The division rounds down, since a record is not split between blocks.
  const int32_t slots = (block_size - 20) / (kPeopleRecord + 16);
  std::vector<int32_t> positions;
  // Runs to `slots` inclusive, one record more than a block holds, so that the last insert has to
  // take a second block.
  for (int32_t i = 0; i <= slots; ++i)
    positions.push_back(InsertPerson(h, i));
  // A position holds the block number in its upper 16 bits and the byte offset within the block in
  // the lower 16. The first record of block 2 is thus at 0x20014, offset 20.
  const int32_t first_block = positions[0] >> 16;
  for (int32_t i = 0; i < slots; ++i) {
    EXPECT_EQ(positions[static_cast<size_t>(i)] >> 16, first_block) << i;
    EXPECT_EQ(positions[static_cast<size_t>(i)] & 0xFFFF, 20 + i * (kPeopleRecord + 16)) << i;
  }
  EXPECT_NE(positions.back() >> 16, first_block) << "the block was full";
  DiskView disk(dir_.Path("blocks.dat"), block_size);
  EXPECT_EQ(disk.Type(first_block), 3);
  EXPECT_EQ(disk.HeaderLong(118), first_block) << "first data block";
  EXPECT_EQ(disk.HeaderLong(114), positions.back() >> 16) << "last data block";
  // The long at 142 is the record count: one full block plus the single record in the next.
  EXPECT_EQ(disk.HeaderLong(142), slots + 1);
}

TEST_F(RecordsTest, UpdateAfterAnotherHandlesUpdateIsRefused) {
  const int16_t h = CreatePeople("change.dat");
  InsertPerson(h, 10, "ten");
  int16_t other = 0, status = 0;
  ZvOpen(dir_.Path("change.dat"), other, status);
  ZvMoveFirst(other, status);
  ASSERT_EQ(status, zv::kOk);

  // Both handles read the record before either writes. The update through `other` therefore makes
  // the copy that `h` read out of date, and that is what the second update is refused for.
  PeopleRecord mine = Retrieve(h, 0, status);
  PeopleRecord theirs = Retrieve(other, 0, status);
  StoreText(theirs, 8, 20, "theirs");
  ZvUpdate(other, theirs, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  StoreText(mine, 8, 20, "mine");
  ZvUpdate(h, mine, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kRecordChanged);
  // This read does two jobs: it shows that the refused update wrote nothing, and it brings `h` up
  // to date so that the same update can succeed below.
  EXPECT_EQ(NameOf(Retrieve(h, 0, status)), "theirs");
  // After reading it again the update goes through, and a second update needs no new read.
  ZvUpdate(h, mine, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kOk);
  StoreLong(mine, 4, 11);
  ZvUpdate(h, mine, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kOk);
  ZvSetIndex(other, "ByKey", status);
  EXPECT_EQ(KeysInOrder(other), (std::vector<int32_t>{11}));
}

TEST_F(RecordsTest, UpdateToAKeyAUniqueIndexHoldsChangesNothing) {
  const int16_t h = CreatePeople("upd.dat");
  InsertPerson(h, 10);  // Id 1
  InsertPerson(h, 20);  // Id 2, current
  int16_t status = 0;
  // The update has to fail in ById after ByKey has already moved from 20 to 25. Passing means that
  // the ByKey change was taken back, so both indexes and the stored record still agree.
  PeopleRecord r = Retrieve(h, 0, status);
  StoreLong(r, 0, 1);   // Id of the first record: refused by ById
  StoreLong(r, 4, 25);  // and a changed key in ByKey, changed first
  ZvUpdate(h, r, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kDuplicateKey);
  EXPECT_EQ(KeyOf(Retrieve(h, 0, status)), 20);
  ZvSetIndex(h, "ByKey", status);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{10, 20})) << "ByKey still finds the record by its old key";
  ZvSetIndex(h, "ById", status);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{10, 20}));
}

// IndexChangeCount of an index, read from the directory entry.
int32_t ChangeCount(const char* index) {
  // There is no handle parameter: the index is looked up in the selected session, which suits a
  // test with one open handle. The lookup also replaces the index held in `Lib().Current`, from
  // which the count is then read.
  EXPECT_EQ(SelectIndex(SelectedSession(), index), zv::kOk);
  return Lib().Current.CurChangeCount;
}

TEST_F(RecordsTest, UpdateMovesOnlyTheKeysThatChange) {
  const int16_t h = CreatePeople("keys.dat");
  InsertPerson(h, 10, "ten");
  int16_t status = 0;
  PeopleRecord r = Retrieve(h, 0, status);
  // The counts are taken after the insert as a baseline, so the checks below measure only what the
  // updates add.
  const int32_t by_id = ChangeCount("ById");
  const int32_t by_key = ChangeCount("ByKey");
  StoreText(r, 8, 20, "TEN");  // no index covers the name
  ZvUpdate(h, r, 0, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ChangeCount("ByKey"), by_key);
  StoreLong(r, 4, 11);
  ZvUpdate(h, r, 0, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ChangeCount("ByKey"), by_key + 2) << "one deletion and one insertion";
  EXPECT_EQ(ChangeCount("ById"), by_id) << "the other index is not touched";

  // A segment marked unchangeable (set here straight in the directory entry of ById, the second entry)
  // refuses the update before any index changes.
  const std::string path = dir_.Path("keys.dat");
  const int32_t block_size = ZvBlockSize(h);
  const int32_t dir_block = DiskView(path, block_size).HeaderLong(100);
  {
    // Skips 10 bytes at the start of the block and the first entry, 64 bytes plus one 16-byte
    // segment, so ById starts at offset 90. Its segment follows at 154 and the byte set below is
    // at 166. The cast keeps the multiplication in 64 bits.
    const int64_t by_id_entry = static_cast<int64_t>(dir_block) * block_size + 10 + 64 + 16;
    const uint8_t fixed = 1;
    WriteAsAnotherProgram(path, by_id_entry + 64 + 12, std::span<const uint8_t>(&fixed, 1));
  }
  // Id belongs to the fixed segment and Key does not. Changing both shows the order: the unchanged
  // ByKey count means the refusal came before the permitted key change was begun.
  StoreLong(r, 0, 99);
  StoreLong(r, 4, 12);
  ZvUpdate(h, r, 0, status);
  EXPECT_EQ(status, zv::kFixedSegment);
  EXPECT_EQ(ChangeCount("ByKey"), by_key + 2);
  EXPECT_EQ(KeyOf(Retrieve(h, 0, status)), 11);
}

TEST_F(RecordsTest, LockOptionsOfReadAndUpdate) {
  const int16_t h = CreatePeople("locks.dat");
  InsertPerson(h, 10);
  int16_t other = 0, status = 0;
  ZvOpen(dir_.Path("locks.dat"), other, status);
  ZvMoveFirst(other, status);
  // `other` holds one lock on the record.
  Retrieve(other, zv::kOptionLockNoWait, status);
  ASSERT_EQ(status, zv::kOk);
  // `update` picks the call, and `status` is what `h` must get while `other` holds its lock. Kept
  // locks stop an update only with some options: the plain one goes through. The unlock option
  // fails because `h` has no lock of its own to give up.
  struct Case {
    bool update;
    int16_t option;
    int16_t status;
  };
  const std::vector<Case> cases = {
      {false, zv::kOptionPlain, zv::kOk},
      {false, zv::kOptionNoWait, zv::kOk},
      {false, zv::kOptionLockNoWait, zv::kLocked},
      {true, zv::kOptionPlain, zv::kOk},
      {true, zv::kOptionNoWait, zv::kLocked},
      {true, zv::kOptionLockNoWait, zv::kLocked},
      {true, zv::kOptionUnlock, zv::kNotInLockList},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh read, since an earlier case may have updated the record and a
    // stale copy could be refused for that instead of for the lock.
    PeopleRecord r = Retrieve(h, 0, status);
    ASSERT_EQ(status, zv::kOk);
    if (c.update) {
      ZvUpdate(h, r, c.option, status);
    } else {
      ZvRetrieve(h, r, c.option, status);
    }
    EXPECT_EQ(status, c.status) << (c.update ? "update " : "read ") << c.option;
  }
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kLocked) << "a locked record is not deleted";
  EXPECT_EQ(ZvRecordCount(h), 1);
  EXPECT_EQ(ZvCurrentPosition(h), 0) << "a failed delete leaves no current record";
  ZvUnlockRecord(other);
  // The failed delete left `h` without a current record, so it needs a new position before it can
  // read or lock.
  ZvMoveFirst(h, status);
  Retrieve(h, zv::kOptionLockNoWait, status);
  EXPECT_EQ(status, zv::kOk) << "free again";
  ZvReleaseLocks(h);
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kOk);
}

TEST_F(RecordsTest, ADamagedRecordIsUnreadableUntilTheDatabaseReset) {
  const int16_t h = CreatePeople("crc.dat");
  const int32_t pos = InsertPerson(h, 10, "intact");
  const int32_t block_size = ZvBlockSize(h);
  // The file is closed first so that the byte below is changed while no handle has it open.
  ZvCloseAll();
  {
    std::fstream f(dir_.Path("crc.dat"), std::ios::binary | std::ios::in | std::ios::out);
    // Adds up the start of the block, the offset of the slot, its 16-byte prefix and 8 for the
    // name field. Position 0x20014 with 512-byte blocks would give 1024 + 20 + 24 = 1068. The byte
    // there is the "i" of "intact".
    f.seekp(static_cast<std::streamoff>(pos >> 16) * block_size + (pos & 0xFFFF) + 16 + 8);
    f.put('X');
  }
  int16_t status = 0, handle = 0;
  ZvOpen(dir_.Path("crc.dat"), handle, status);
  ZvMoveFirst(handle, status);
  // Moving to the damaged record still works; it is the read that checks the CRC and fails.
  ASSERT_EQ(ZvCurrentPosition(handle), pos);
  Retrieve(handle, 0, status);
  EXPECT_EQ(status, zv::kBadCrc);
  EXPECT_EQ(ZvResetDatabase(), zv::kOk);
  // The reset makes the record readable with the bytes it now has. It does not bring the lost
  // letter back.
  EXPECT_EQ(NameOf(Retrieve(handle, 0, status)), "Xntact");
  EXPECT_EQ(status, zv::kOk);
}

TEST_F(RecordsTest, DeletingTheCurrentRecordInIndexOrderMakesItsSuccessorCurrent) {
  const int16_t h = CreatePeople("del.dat");
  // The keys go in out of order so that slot order and key order differ. After the second 20 the
  // next slot holds 40, while ByKey gives 30, so the reads below tell the two apart.
  for (int32_t key : {30, 10, 20, 20, 40})
    InsertPerson(h, key);
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  ZvSeekEqual(h, KeyBytes(20), status);
  ZvMoveNext(h, status);  // the second 20
  ZvDelete(h, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(KeyOf(Retrieve(h, 0, status)), 30);
  ZvDelete(h, status);
  EXPECT_EQ(KeyOf(Retrieve(h, 0, status)), 40);
  ZvDelete(h, status);  // the last in key order
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvCurrentPosition(h), 0);
  EXPECT_EQ(ZvEof(h), -1);
  // With no current record, delete and read both return kInvalid, and the two records before the
  // deleted ones stay.
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kInvalid);
  Retrieve(h, 0, status);
  EXPECT_EQ(status, zv::kInvalid);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{10, 20}));
}

TEST_F(RecordsTest, DeletingTheLastRecordEmptiesTheDataListAndInsertsStillWork) {
  const int16_t h = CreatePeople("last.dat");
  InsertPerson(h, 1);
  InsertPerson(h, 2);
  int16_t status = 0;
  ZvMoveFirst(h, status);
  // Deleting the first record makes the second current, so the next delete needs no move in
  // between.
  ZvDelete(h, status);
  ZvDelete(h, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvEof(h), -1);
  DiskView empty(dir_.Path("last.dat"), ZvBlockSize(h));
  // The record count and the last and first data block are all 0 in the file: an empty list has no
  // block at either end.
  EXPECT_EQ(empty.HeaderLong(142), 0);
  EXPECT_EQ(empty.HeaderLong(114), 0);
  EXPECT_EQ(empty.HeaderLong(118), 0);
  // The emptied block takes records again and joins the data list once more.
  InsertPerson(h, 3);
  InsertPerson(h, 4);
  ZvSetIndex(h, "", status);
  // Slot 0 was freed first and slot 1 last. Record 3 therefore takes slot 1 and record 4 slot 0,
  // which reads as 4, 3 in physical order.
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{4, 3}))
      << "slot order: the last freed slot is reused first";
  ZvSetIndex(h, "ByKey", status);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{3, 4}));
}

// The comparison ignores case and gives exactly -1, 0 or 1. Where one text is the start of the
// other, the shorter is the lesser, so "ab" comes before "abc" and "abc" after "AB".
TEST_F(RecordsTest, CompareText) {
  struct Case {
    const char* a;
    const char* b;
    int16_t result;
  };
  for (const Case& c : std::vector<Case>{{"abc", "ABC", 0},
                                         {"abc", "abd", -1},
                                         {"b", "A", 1},
                                         {"ab", "abc", -1},
                                         {"abc", "AB", 1},
                                         {"", "", 0}}) {
    EXPECT_EQ(ZvCompareText(c.a, c.b), c.result) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace zolva::testing

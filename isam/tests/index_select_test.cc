/*
 * Tests index selection by name, the values derived from the chosen index, and the region locks
 * held on the way. Each test starts from a file with two indexes in directory block 1, "Name" at
 * offset 10 and "CustomerNumber" at offset 90. Damage and changes by others are simulated by
 * poking words into the file; locks are observed by trying to lock the same region through a
 * second open.
 */
#include "isam/index_select.h"

#include <gtest/gtest.h>

#include "dosio/dosio.h"
#include "isam/state.h"
#include "isam/status.h"
#include "isam/tests/index_fixture.h"

namespace zolva {
namespace {

using testing::IndexDefinition;
using testing::IndexTest;
using testing::Segment;

class IndexSelectTest : public IndexTest {
 protected:
  void SetUp() override {
    Create(2048, std::vector<IndexDefinition>{
                     {"Name", {Segment(15, 30)}, false},
                     {"CustomerNumber", {Segment(5, 4), Segment(14, 10, true)}, true},
                 });
  }
  // A second, independent open of the file: its region locks conflict with the library's.
  bool LockedByLibrary(int32_t offset, int32_t length) {
    int16_t other = 0;
    EXPECT_EQ(DosOpenFile(path_, kShareDenyNone, other), kDosOk);
    // Any refusal counts as locked. A granted lock is given back at once, so the probe does not
    // stand in the library's way.
    const int16_t rc = DosLockRegion(other, offset, length);
    if (rc == kDosOk) DosUnlockRegion(other, offset, length);
    DosCloseFile(other);
    return rc != kDosOk;
  }
  bool HeaderLockedByLibrary() { return LockedByLibrary(0, block_size_); }
};

TEST_F(IndexSelectTest, NamesMatchWithoutCaseOrTrailingBlanksAndFillTheDerivedValues) {
  ASSERT_EQ(SelectIndex("customernumber  "), kZvOk);
  const CurrentIndexValues& cur = Lib().Current;
  // The second entry follows the first one's 64 + 16 bytes.
  EXPECT_EQ(cur.IndexEntryPos, MakeBlockPos(1, 10 + 80));
  // The segments of 4 and 10 bytes make a 14-byte key, so the second one starts at key offset 4.
  EXPECT_EQ(cur.CurKeyLength, 14);
  EXPECT_EQ(cur.CurUnique, -1);
  ASSERT_EQ(cur.CurSegments.size(), 2u);
  EXPECT_EQ(cur.CurSegments[1].SegOffset, 4);
  EXPECT_EQ(cur.CurSegments[1].SegDescending, 1);
  EXPECT_EQ(cur.CurChangeCount, INT32_MIN);
  // With the 14-byte key this gives 2012 / 18 = 111 inner keys and 2016 / 22 = 91 leaf keys. The
  // leaf arrays then start at 32 + 91 * 14 = 1306 and 1306 + 4 * 91 = 1670.
  EXPECT_EQ(cur.InnerCapacity, (2048 - 36) / 18);
  EXPECT_EQ(cur.LeafCapacity, (2048 - 32) / 22);
  EXPECT_EQ(cur.LeafPtrStart, 32 + cur.LeafCapacity * 14);
  EXPECT_EQ(cur.LeafDupStart, cur.LeafPtrStart + 4 * cur.LeafCapacity);
  EXPECT_EQ(cur.InnerPtrStart, 32 + cur.InnerCapacity * 14);

  ASSERT_EQ(SelectIndex("NAME"), kZvOk);
  EXPECT_EQ(Lib().Current.IndexEntryPos, MakeBlockPos(1, 10));
  EXPECT_EQ(Lib().Current.CurUnique, 0);
  // The 2048-byte block with a 30-byte key: 59 keys an inner node, 53 a leaf.
  EXPECT_EQ(Lib().Current.InnerCapacity, 59);
  EXPECT_EQ(Lib().Current.LeafCapacity, 53);
}

TEST_F(IndexSelectTest, BadNamesAreRefused) {
  struct Case {
    std::string name;
    int16_t find;
    int16_t select;
  };
  // A blank or 31-character name is an error for both calls. For a well-formed but absent name
  // FindIndexByName returns 1, which SelectIndex turns into kZvNoSuchIndex.
  const Case cases[] = {
      {"", kZvNoSuchIndex, kZvNoSuchIndex},
      {"   ", kZvNoSuchIndex, kZvNoSuchIndex},
      {std::string(31, 'x'), kZvNoSuchIndex, kZvNoSuchIndex},
      {"Address", 1, kZvNoSuchIndex},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindIndexByName(c.name), c.find) << "'" << c.name << "'";
    EXPECT_EQ(SelectIndex(c.name), c.select) << "'" << c.name << "'";
    EXPECT_FALSE(HeaderLockedByLibrary()) << "'" << c.name << "'";
  }
}

TEST_F(IndexSelectTest, FindKeepsTheHeaderAndDirectoryLocksAndSelectReleasesThem) {
  ASSERT_EQ(FindIndexByName("Name"), kZvOk);
  EXPECT_EQ(Lib().Current.CurSegments.size(), 1u);
  EXPECT_TRUE(HeaderLockedByLibrary());
  // After a successful find the caller owns the locks and has to release them; SelectIndex below
  // does this itself.
  ReleaseFindLocks();
  EXPECT_FALSE(HeaderLockedByLibrary());
  ASSERT_EQ(SelectIndex("Name"), kZvOk);
  EXPECT_FALSE(HeaderLockedByLibrary());
}

TEST_F(IndexSelectTest, TheEntryLockCoversTheEntryAndReadsItAgain) {
  ASSERT_EQ(SelectIndex("CustomerNumber"), kZvOk);
  // The entry starts at file offset 2138 and, with two segments, is 96 bytes long.
  const int32_t entry = 1 * 2048 + 10 + 80;
  const int32_t size = 64 + 2 * 16;
  // Another process changes the root after the selection.
  PokeLong(1, 10 + 80 + index_entry::kRootNode, 1234);
  // The root remembered from the selection is stale by now, so taking the lock has to refresh
  // CurRoot from the file.
  ASSERT_EQ(LockIndexEntry(), kZvOk);
  EXPECT_EQ(Lib().Current.CurRoot, 1234);
  EXPECT_TRUE(LockedByLibrary(entry, size));
  EXPECT_FALSE(LockedByLibrary(2048, 10));  // the directory lock is held only while the entry lock is taken
  EXPECT_FALSE(HeaderLockedByLibrary());
  UnlockIndexEntry();
  EXPECT_FALSE(LockedByLibrary(entry, size));
}

TEST_F(IndexSelectTest, AFileWithoutIndexesOrWithADamagedDirectoryIsReported) {
  PokeWord(0, header::kIndexCount, 0);
  EXPECT_EQ(SelectIndex("Name"), kZvNoSuchIndex);
  // The right count is put back so that the next failure comes from the block type alone.
  PokeWord(0, header::kIndexCount, 2);
  PokeWord(1, block_header::kType, TypeCode(BlockType::kData));
  EXPECT_EQ(SelectIndex("Name"), kZvBadBlockType);
  PokeWord(1, block_header::kType, TypeCode(BlockType::kIndexDirectory));
  PokeWord(1, 10 + index_entry::kSegmentCount, 5000);  // the entry would run past the block
  // The second index is asked for because reaching it means stepping over the first entry, whose
  // size is now 64 + 5000 * 16 bytes.
  EXPECT_EQ(SelectIndex("CustomerNumber"), kZvListInconsistent);
  PokeLong(0, header::kIndexDirBlock, 77);
  EXPECT_EQ(SelectIndex("Name"), kZvBadBlock);
  EXPECT_FALSE(HeaderLockedByLibrary());
}

TEST_F(IndexSelectTest, IndexNameOfReadsTheHandlesSavedContext) {
  // The name is put straight into the slot, without any selection. Handles 0 and MaxHandles + 1
  // lie outside the range and give an empty name.
  Lib().Slot(2).SavedIndexContext.SetCurrentIndexName("Name");
  EXPECT_EQ(IndexNameOf(2), "Name");
  EXPECT_EQ(IndexNameOf(1), "");
  EXPECT_EQ(IndexNameOf(static_cast<int16_t>(Lib().MaxHandles + 1)), "");
  EXPECT_EQ(IndexNameOf(0), "");
}

}  // namespace
}  // namespace zolva

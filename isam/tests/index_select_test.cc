#include "isam/index_select.h"

#include <gtest/gtest.h>

#include "dosio/dosio.h"
#include "isam/state.h"
#include "isam/status.h"
#include "isam/tests/index_fixture.h"

namespace zolva {
namespace {

using testing::IndexSpec;
using testing::IndexTest;
using testing::Segment;

class IndexSelectTest : public IndexTest {
 protected:
  void SetUp() override {
    Create(2048, std::vector<IndexSpec>{
                     {"Name", {Segment(15, 30)}, false},
                     {"CustomerNumber", {Segment(5, 4), Segment(14, 10, true)}, true},
                 });
  }
  // A second, independent open of the file: its region locks conflict with the library's.
  bool HeaderLockedByLibrary() {
    int16_t other = 0;
    EXPECT_EQ(DosOpenFile(path_, kShareDenyNone, other), kDosOk);
    const int16_t rc = DosLockRegion(other, 0, block_size_);
    if (rc == kDosOk) DosUnlockRegion(other, 0, block_size_);
    DosCloseFile(other);
    return rc != kDosOk;
  }
};

TEST_F(IndexSelectTest, NamesMatchWithoutCaseOrTrailingBlanksAndFillTheDerivedValues) {
  ASSERT_EQ(SelectIndex("customernumber  "), kZvOk);
  const CurrentIndexValues& cur = Lib().Current;
  // The second entry follows the first one's 64 + 16 bytes.
  EXPECT_EQ(cur.IndexEntryPos, MakeBlockPos(1, 10 + 80));
  EXPECT_EQ(cur.CurKeyLength, 14);
  EXPECT_EQ(cur.CurUnique, -1);
  ASSERT_EQ(cur.CurSegments.size(), 2u);
  EXPECT_EQ(cur.CurSegments[1].SegOffset, 4);
  EXPECT_EQ(cur.CurSegments[1].SegDescending, 1);
  EXPECT_EQ(cur.CurChangeCount, INT32_MIN);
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
  EXPECT_TRUE(HeaderLockedByLibrary());
  ReleaseFindLocks();
  EXPECT_FALSE(HeaderLockedByLibrary());
  ASSERT_EQ(SelectIndex("Name"), kZvOk);
  EXPECT_FALSE(HeaderLockedByLibrary());
}

TEST_F(IndexSelectTest, AFileWithoutIndexesOrWithADamagedDirectoryIsReported) {
  PokeWord(0, header::kIndexCount, 0);
  EXPECT_EQ(SelectIndex("Name"), kZvNoSuchIndex);
  PokeWord(0, header::kIndexCount, 2);
  PokeWord(1, block_header::kType, TypeCode(BlockType::kData));
  EXPECT_EQ(SelectIndex("Name"), kZvBadBlockType);
  PokeWord(1, block_header::kType, TypeCode(BlockType::kIndexDirectory));
  PokeWord(1, 10 + index_entry::kSegmentCount, 5000);  // the entry would run past the block
  EXPECT_EQ(SelectIndex("CustomerNumber"), kZvListInconsistent);
  PokeLong(0, header::kIndexDirBlock, 77);
  EXPECT_EQ(SelectIndex("Name"), kZvBadBlock);
  EXPECT_FALSE(HeaderLockedByLibrary());
}

TEST_F(IndexSelectTest, IndexNameOfReadsTheHandlesSavedContext) {
  Lib().Slot(2).SavedIndexContext.SetCurrentIndexName("Name");
  EXPECT_EQ(IndexNameOf(2), "Name");
  EXPECT_EQ(IndexNameOf(1), "");
  EXPECT_EQ(IndexNameOf(static_cast<int16_t>(Lib().MaxHandles + 1)), "");
  EXPECT_EQ(IndexNameOf(0), "");
}

}  // namespace
}  // namespace zolva

#include "isam/tree/index_select.h"
#include "isam/storage/session.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"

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
    const int16_t rc = DosLockRegion(other, offset, length);
    if (rc == kDosOk) DosUnlockRegion(other, offset, length);
    DosCloseFile(other);
    return rc != kDosOk;
  }
  bool HeaderLockedByLibrary() { return LockedByLibrary(0, block_size_); }
  // A write through a second, independent open, as another process makes it: under the header lock, with
  // the file's change count raised before it.
  void ForeignWrite(int64_t position, const std::vector<uint8_t>& bytes) {
    int16_t other = 0;
    ASSERT_EQ(DosOpenFile(path_, kShareDenyNone, other), kDosOk);
    ASSERT_EQ(DosLockRegion(other, 0, block_size_), kDosOk);
    std::array<uint8_t, header::kChangeCountWidth> count{};
    auto n = static_cast<int32_t>(count.size());
    EXPECT_EQ(DosReadAt(other, header::kChangeCount, count.data(), n), kDosOk);
    StoreLong(count, 0, LoadLong(count, 0) + 1);
    EXPECT_EQ(DosWriteAt(other, header::kChangeCount, count.data(), n), kDosOk);
    n = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(DosWriteAt(other, static_cast<int32_t>(position), bytes.data(), n), kDosOk);
    DosUnlockRegion(other, 0, block_size_);
    DosCloseFile(other);
  }
};

TEST_F(IndexSelectTest, NamesMatchWithoutCaseOrTrailingBlanksAndFillTheDerivedValues) {
  ASSERT_EQ(SelectIndex(SelectedSession(), "customernumber  "), kZvOk);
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

  ASSERT_EQ(SelectIndex(SelectedSession(), "NAME"), kZvOk);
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
    EXPECT_EQ(FindIndexByName(SelectedSession(), c.name), c.find) << "'" << c.name << "'";
    EXPECT_EQ(SelectIndex(SelectedSession(), c.name), c.select) << "'" << c.name << "'";
    EXPECT_FALSE(HeaderLockedByLibrary()) << "'" << c.name << "'";
  }
}

TEST_F(IndexSelectTest, FindKeepsTheHeaderAndDirectoryLocksAndSelectReleasesThem) {
  ASSERT_EQ(FindIndexByName(SelectedSession(), "Name"), kZvOk);
  EXPECT_EQ(Lib().Current.CurSegments.size(), 1u);
  EXPECT_TRUE(HeaderLockedByLibrary());
  ReleaseFindLocks(SelectedSession());
  EXPECT_FALSE(HeaderLockedByLibrary());
  ASSERT_EQ(SelectIndex(SelectedSession(), "Name"), kZvOk);
  EXPECT_FALSE(HeaderLockedByLibrary());
}

TEST_F(IndexSelectTest, TheEntryLockCoversTheEntryAndReadsItAgain) {
  ASSERT_EQ(SelectIndex(SelectedSession(), "CustomerNumber"), kZvOk);
  const int32_t entry = 1 * 2048 + 10 + 80;
  const int32_t size = 64 + 2 * 16;
  // Another process changes the root after the selection.
  PokeLong(1, 10 + 80 + index_entry::kRootNode, 1234);
  ASSERT_EQ(LockIndexEntry(SelectedSession()), kZvOk);
  EXPECT_EQ(Lib().Current.CurRoot, 1234);
  EXPECT_TRUE(LockedByLibrary(entry, size));
  EXPECT_FALSE(LockedByLibrary(2048, 10));  // the directory lock is held only while the entry lock is taken
  EXPECT_FALSE(HeaderLockedByLibrary());
  UnlockIndexEntry(SelectedSession());
  EXPECT_FALSE(LockedByLibrary(entry, size));
}

TEST_F(IndexSelectTest, AFileWithoutIndexesOrWithADamagedDirectoryIsReported) {
  PokeWord(0, header::kIndexCount, 0);
  EXPECT_EQ(SelectIndex(SelectedSession(), "Name"), kZvNoSuchIndex);
  PokeWord(0, header::kIndexCount, 2);
  PokeWord(1, block_header::kType, TypeCode(BlockType::kData));
  EXPECT_EQ(SelectIndex(SelectedSession(), "Name"), kZvBadBlockType);
  PokeWord(1, block_header::kType, TypeCode(BlockType::kIndexDirectory));
  PokeWord(1, 10 + index_entry::kSegmentCount, 5000);  // the entry would run past the block
  EXPECT_EQ(SelectIndex(SelectedSession(), "CustomerNumber"), kZvListInconsistent);
  PokeLong(0, header::kIndexDirBlock, 77);
  EXPECT_EQ(SelectIndex(SelectedSession(), "Name"), kZvBadBlock);
  EXPECT_FALSE(HeaderLockedByLibrary());
}

// Under the header lock the directory and the file size are read once and kept; the copies follow this
// program's own writes and never outlive the lock: another process's change made between two holdings
// of the lock is seen by the second.
TEST_F(IndexSelectTest, BlockCopiesFollowOwnWritesAndSeeAnotherProgramsChanges) {
  const size_t name_root = 10 + index_entry::kRootNode;
  const int32_t blocks = CurrentFileBlocks(SelectedSession());
  ASSERT_EQ(LockHeader(SelectedSession()), kZvOk);
  ASSERT_EQ(SelectIndex(SelectedSession(), "Name"), kZvOk);
  EXPECT_TRUE(HeaderLockedByLibrary());  // the caller's lock stays
  ASSERT_EQ(WriteRootNode(SelectedSession(), 77), kZvOk);
  ASSERT_EQ(SelectIndex(SelectedSession(), "CustomerNumber"), kZvOk);
  ASSERT_EQ(SelectIndex(SelectedSession(), "Name"), kZvOk);
  EXPECT_EQ(Lib().Current.CurRoot, 77);
  // A block written past the end, as an allocation does, is counted at once.
  ASSERT_EQ(TransferBlock(SelectedSession(), blocks, 0, kNoLock), kZvOk);
  EXPECT_EQ(CurrentFileBlocks(SelectedSession()), blocks + 1);
  UnlockHeader(SelectedSession());
  EXPECT_FALSE(HeaderLockedByLibrary());

  // Another process, holding the header lock in its turn, changes the directory and grows the file.
  std::vector<uint8_t> root(4);
  StoreLong(root, 0, 99);
  ForeignWrite(block_size_ + static_cast<int64_t>(name_root), root);
  ForeignWrite(int64_t{block_size_} * (blocks + 2), std::vector<uint8_t>(static_cast<size_t>(block_size_)));
  for (const bool held : {false, true}) {
    if (held) {
      ASSERT_EQ(LockHeader(SelectedSession()), kZvOk);
    }
    ASSERT_EQ(SelectIndex(SelectedSession(), "Name"), kZvOk);
    EXPECT_EQ(Lib().Current.CurRoot, 99) << "header lock held: " << held;
    EXPECT_EQ(CurrentFileBlocks(SelectedSession()), blocks + 3) << "header lock held: " << held;
    if (held) UnlockHeader(SelectedSession());
  }
}

// The selections of a writing operation's key changes, by the entries' places in the directory under the
// operation's header lock: what a selection by name gives, the statuses of a damaged directory included.
TEST_F(IndexSelectTest, AWalkSelectsByPlaceWhatASelectionByNameSelects) {
  ASSERT_EQ(LockHeader(SelectedSession()), kZvOk);
  {
    const Session s = SelectedSession();
    IndexWalk walk(s);
    // In order, back to the first entry (the walk starts again), and a name that is not the entry's at
    // that place (found by name instead); a root written between two selections is seen.
    const std::pair<size_t, std::string> steps[] = {
        {0, "Name"}, {1, "CustomerNumber"}, {0, "Name"}, {1, "NAME"}, {1, "CustomerNumber"}};
    for (const auto& [position, name] : steps) {
      ASSERT_EQ(walk.Select(position, name), kZvOk) << position << " " << name;
      const CurrentIndexValues by_place = Lib().Current;
      ASSERT_EQ(SelectIndex(SelectedSession(), name, HeaderHeld::kYes), kZvOk);
      EXPECT_EQ(by_place.IndexEntryPos, Lib().Current.IndexEntryPos) << position << " " << name;
      EXPECT_EQ(by_place.CurKeyLength, Lib().Current.CurKeyLength) << position << " " << name;
      EXPECT_EQ(by_place.CurSegments.size(), Lib().Current.CurSegments.size()) << position << " " << name;
      EXPECT_EQ(by_place.CurRoot, Lib().Current.CurRoot) << position << " " << name;
      ASSERT_EQ(WriteRootNode(SelectedSession(), 500 + static_cast<int32_t>(position)), kZvOk);
    }
    EXPECT_EQ(walk.Select(2, "Address"), kZvNoSuchIndex);
    EXPECT_EQ(walk.Select(0, "  "), kZvNoSuchIndex);
  }
  EXPECT_TRUE(HeaderLockedByLibrary()) << "the walk leaves the caller's lock alone";
  UnlockHeader(SelectedSession());

  struct Damage {
    const char* what;
    int32_t block;
    size_t offset;
    int32_t value;
    bool is_long;
    size_t position;
    const char* name;
    int16_t status;
  };
  const Damage damages[] = {
      {"no indexes", 0, header::kIndexCount, 0, false, 0, "Name", kZvNoSuchIndex},
      {"directory of another type", 1, block_header::kType, TypeCode(BlockType::kData), false, 0, "Name",
       kZvBadBlockType},
      {"first entry past the block", 1, 10 + index_entry::kSegmentCount, 5000, false, 1, "CustomerNumber",
       kZvListInconsistent},
      {"impossible directory block", 0, header::kIndexDirBlock, 0x7FFFFFFF, true, 0, "Name", kZvBadBlock},
      {"segment outside the record", 1, 10 + index_entry::kSegments + key_segment::kOffset, 0x7FFF0000, true,
       0, "Name", kZvBadBlock},
  };
  std::vector<uint8_t> intact(2 * static_cast<size_t>(block_size_));  // the header and the directory
  {
    std::ifstream in(path_, std::ios::binary);
    in.read(reinterpret_cast<char*>(intact.data()), static_cast<std::streamsize>(intact.size()));
    ASSERT_TRUE(in.good());
  }
  for (const Damage& d : damages) {
    if (d.is_long) {
      PokeLong(d.block, d.offset, d.value);
    } else {
      PokeWord(d.block, d.offset, static_cast<int16_t>(d.value));
    }
    ASSERT_EQ(LockHeader(SelectedSession()), kZvOk);
    const int16_t by_name = SelectIndex(SelectedSession(), d.name, HeaderHeld::kYes);
    int16_t by_place = by_name;
    if (by_name == kZvOk) by_place = CheckIndexGeometry(SelectedSession());
    const Session s = SelectedSession();
    IndexWalk walk(s);
    EXPECT_EQ(walk.Select(d.position, d.name), d.status) << d.what;
    EXPECT_EQ(by_place, d.status) << d.what << " (by name)";
    UnlockHeader(SelectedSession());
    Poke(0, 0, intact);
  }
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

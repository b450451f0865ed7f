/*
 * Checks how the second and later records of one key are stored, by inserting and deleting records
 * and then reading the raw bytes of the file. The leaf keeps one record per key itself and a head
 * position, 0 when there is no list, that leads to an element in a pool block. An element is a
 * descriptor near the start of the block, pointing to its positions in the data area behind the
 * descriptors. The helpers follow that path from index entry to leaf to element, and Violations()
 * checks the whole structure after the changes.
 */
#include "isam/tree/dup_list.h"
#include "isam/storage/session.h"

#include <gtest/gtest.h>

#include "isam/format/status.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/tree_node.h"

namespace zolva {
namespace {

using testing::DiskView;
using testing::IndexTest;
using testing::IntKey;
using testing::Segment;

class DupListTest : public IndexTest {
 protected:
  // The duplicate-list head of the only leaf's key i.
  BlockPos HeadOf(int32_t i) {
    // The index entry's root is taken as the leaf itself, so this holds only while the tree is a
    // single leaf. Heads are 4 bytes each, and i counts keys from 0 in key order.
    return LoadLong(Disk().Block(EntryLong(index_entry::kRootNode)),
                    static_cast<size_t>(Lib().Current.LeafDupStart + 4 * i));
  }
  // An element's position packs its block and its offset in that block; the field's offset is
  // added to the latter.
  int32_t Field(const DiskView& disk, BlockPos elem, size_t field) {
    return LoadLong(disk.Block(BlockOfPos(elem)), static_cast<size_t>(OffsetOfPos(elem)) + field);
  }
  int16_t Seq(const DiskView& disk, BlockPos elem) {
    return LoadWord(disk.Block(BlockOfPos(elem)), static_cast<size_t>(OffsetOfPos(elem)) + element::kSeq);
  }
  // Keeps the order in which Pairs() delivers the records, so tests can check the order within one
  // key.
  std::vector<BlockPos> Records(const std::vector<uint8_t>& key) {
    std::vector<BlockPos> out;
    for (const IndexPair& p : Pairs())
      if (p.key == key) out.push_back(p.record);
    return out;
  }
};

TEST_F(DupListTest, TheSecondRecordStartsAListAndLaterOnesGoToItsFront) {
  Create(2048, {Segment(5, 4)});
  ASSERT_EQ(Insert(IntKey(1), 10), kZvOk);
  // A single record lives in the leaf alone, so no list exists yet.
  EXPECT_EQ(HeadOf(0), 0);
  ASSERT_EQ(Insert(IntKey(1), 11), kZvOk);
  const BlockPos head = HeadOf(0);
  ASSERT_NE(head, 0);
  DiskView disk = Disk();
  const int32_t pool = BlockOfPos(head);
  EXPECT_EQ(disk.Type(pool), TypeCode(BlockType::kDupPool));
  EXPECT_EQ(OffsetOfPos(head), 14);  // descriptor 0
  EXPECT_EQ(EntryLong(index_entry::kLastIndexBlock), pool);
  // 6 descriptors and 1842 bytes of data area, one position used.
  EXPECT_EQ(disk.HeaderLong(header::kDescriptorsPerBlock), 6);
  // 2048 bytes less 14 and 6 descriptors of 32 leave 1842; the one listed position takes 4 of
  // them.
  EXPECT_EQ(LoadLong(disk.Block(pool), pool_block::kUnusedBytes), 1842 - 4);
  // The first element of a list has no predecessor and points back to the index entry instead.
  EXPECT_EQ(Field(disk, head, element::kPrev), Lib().Current.IndexEntryPos);
  // The data area starts right behind the six descriptors, at 14 + 192 = 206.
  EXPECT_EQ(Field(disk, head, element::kData), 14 + 6 * 32);
  EXPECT_EQ(Field(disk, head, element::kBytes), 4);
  EXPECT_EQ(Field(disk, head, element::kTotal), 4);

  ASSERT_EQ(Insert(IntKey(1), 12), kZvOk);
  EXPECT_EQ(HeadOf(0), head);
  // The leaf's own record comes first, then the list with its newest position in front. The
  // element grew in place, so the head did not change.
  EXPECT_EQ(Records(IntKey(1)), (std::vector<BlockPos>{10, 12, 11}));
  EXPECT_EQ(Field(Disk(), head, element::kTotal), 8);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}

TEST_F(DupListTest, ListsSharingAPoolBlockMoveEachOthersDataAndStayPacked) {
  Create(2048, {Segment(5, 4)});
  for (int32_t k : {1, 2, 3}) {
    ASSERT_EQ(Insert(IntKey(k), k * 100), kZvOk);
    ASSERT_EQ(Insert(IntKey(k), k * 100 + 1), kZvOk);
  }
  ASSERT_EQ(BlockOfPos(HeadOf(0)), BlockOfPos(HeadOf(2)));  // all three lists in one block
  // Remembered to follow the third list's data: 102 and 202 each push it up by 4 bytes, and the
  // two deletions each pull it down by 4.
  const int32_t data3 = Field(Disk(), HeadOf(2), element::kData);
  ASSERT_EQ(Insert(IntKey(1), 102), kZvOk);  // grows the first list: the other two move up
  EXPECT_EQ(Field(Disk(), HeadOf(2), element::kData), data3 + 4);
  ASSERT_EQ(Insert(IntKey(2), 202), kZvOk);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  ASSERT_EQ(Delete(IntKey(1), 101), kZvOk);
  ASSERT_EQ(Delete(IntKey(2), 200), kZvOk);  // the leaf's record: the list's first one is promoted
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  EXPECT_EQ(Pairs(), (std::vector<IndexPair>{{IntKey(1), 100},
                                             {IntKey(1), 102},
                                             {IntKey(2), 202},
                                             {IntKey(2), 201},
                                             {IntKey(3), 300},
                                             {IntKey(3), 301}}));
  // Back at the starting offset: deletions close the gap at once, so the data area stays packed.
  EXPECT_EQ(Field(Disk(), HeadOf(2), element::kData), data3);
}

TEST_F(DupListTest, RemovingTheOnlyPositionFreesTheDescriptorButKeepsThePoolBlock) {
  Create(2048, {Segment(5, 4)});
  ASSERT_EQ(Insert(IntKey(4), 40), kZvOk);
  ASSERT_EQ(Insert(IntKey(4), 41), kZvOk);
  const BlockPos head = HeadOf(0);
  ASSERT_EQ(Delete(IntKey(4), 41), kZvOk);
  // Record 40 stays in the leaf, and the head returns to 0 because its list is empty.
  EXPECT_EQ(HeadOf(0), 0);
  const DiskView disk = Disk();
  // A free descriptor is all zero bytes, so the whole of it must be cleared.
  for (size_t i = 0; i < element::kSize; ++i)
    ASSERT_EQ(disk.Block(BlockOfPos(head))[static_cast<size_t>(OffsetOfPos(head)) + i], 0) << i;
  EXPECT_EQ(disk.Type(BlockOfPos(head)), TypeCode(BlockType::kDupPool));
  EXPECT_EQ(EntryLong(index_entry::kLastIndexBlock), BlockOfPos(head));
  // The 4 bytes of the removed position are free again, which gives back the full data area.
  EXPECT_EQ(LoadLong(disk.Block(BlockOfPos(head)), pool_block::kUnusedBytes), 1842);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  // The free descriptor is used again by the next list.
  ASSERT_EQ(Insert(IntKey(4), 42), kZvOk);
  EXPECT_EQ(HeadOf(0), head);
}

TEST_F(DupListTest, AFilledPoolBlockTakesNewListsAgainOnceFourOfItsDescriptorsAreFree) {
  Create(2048, {Segment(5, 4)});  // 6 descriptors a pool block
  // Each key's second record starts a list, so the first six keys use up the descriptors of one
  // block and the seventh needs another.
  for (int32_t k = 1; k <= 7; ++k) {
    ASSERT_EQ(Insert(IntKey(k), k * 10), kZvOk);
    ASSERT_EQ(Insert(IntKey(k), k * 10 + 1), kZvOk);
  }
  const int32_t filled = BlockOfPos(HeadOf(0));
  const int32_t next = BlockOfPos(HeadOf(6));
  ASSERT_NE(filled, next);
  ASSERT_EQ(EntryLong(index_entry::kLastIndexBlock), next);
  // Three free descriptors: the filled block stays where the search put it.
  for (int32_t k = 1; k <= 3; ++k)
    ASSERT_EQ(Delete(IntKey(k), k * 10 + 1), kZvOk);
  EXPECT_EQ(EntryLong(index_entry::kLastIndexBlock), next);
  // The fourth takes it back to the end, where the next new list finds it.
  ASSERT_EQ(Delete(IntKey(4), 41), kZvOk);
  EXPECT_EQ(EntryLong(index_entry::kLastIndexBlock), filled);
  ASSERT_EQ(Insert(IntKey(8), 80), kZvOk);
  ASSERT_EQ(Insert(IntKey(8), 81), kZvOk);
  // The deletions took only listed positions, so keys 1 to 7 are still in the leaf and key 8 has
  // index 7.
  EXPECT_EQ(BlockOfPos(HeadOf(7)), filled);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}

TEST_F(DupListTest, AFullElementContinuesInANewPoolBlockAndItsSuccessorCanBecomeTheHead) {
  Create(512, {Segment(5, 4)});
  // 512-byte blocks: one descriptor and (512 - 32 - 14) / 4 = 116 positions a pool block.
  ASSERT_EQ(Insert(IntKey(9), 1), kZvOk);
  // Record 1 stays in the leaf; the other 116 fill the element exactly.
  for (BlockPos pos = 2; pos <= 117; ++pos)
    ASSERT_EQ(Insert(IntKey(9), pos), kZvOk);
  const BlockPos first = HeadOf(0);
  // The data area has 512 - 32 - 14 = 466 bytes and 116 positions take 464, so 2 are left, too few
  // for another.
  EXPECT_EQ(LoadLong(Disk().Block(BlockOfPos(first)), pool_block::kUnusedBytes), 2);
  ASSERT_EQ(Insert(IntKey(9), 118), kZvOk);

  DiskView disk = Disk();
  const BlockPos second = Field(disk, first, element::kNext);
  ASSERT_NE(second, 0);
  EXPECT_NE(BlockOfPos(second), BlockOfPos(first));
  EXPECT_EQ(EntryLong(index_entry::kLastIndexBlock), BlockOfPos(second));
  EXPECT_EQ(Field(disk, second, element::kPrev), first);
  // Sequence numbers count from 0 at the head, so the second element has 1.
  EXPECT_EQ(Seq(disk, second), 1);
  EXPECT_EQ(Violations(), std::vector<std::string>{});

  // Takes out what the first element holds. Record 118 went to the second element, which therefore
  // outlives the first.
  for (BlockPos pos = 2; pos <= 117; ++pos)
    ASSERT_EQ(Delete(IntKey(9), pos), kZvOk) << pos;
  // Read again, since the deletions have changed the links and numbers checked below.
  disk = Disk();
  EXPECT_EQ(HeadOf(0), second);
  // As the new head, the second element takes over the link to the index entry and is renumbered
  // from 1 to 0.
  EXPECT_EQ(Field(disk, second, element::kPrev), Lib().Current.IndexEntryPos);
  EXPECT_EQ(Seq(disk, second), 0);
  EXPECT_EQ(Records(IntKey(9)), (std::vector<BlockPos>{1, 118}));
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}

TEST_F(DupListTest, FindInDupListLocatesAPositionOrReportsItMissing) {
  Create(2048, {Segment(5, 4)});
  for (BlockPos pos : {5, 6, 7, 8})
    ASSERT_EQ(Insert(IntKey(3), pos), kZvOk);
  const BlockPos head = HeadOf(0);  // data: 8, 7, 6
  BlockPos elem = 0;
  int32_t offset = -1;
  ASSERT_EQ(FindInDupList(SelectedSession(), head, 6, elem, offset), kZvOk);
  EXPECT_EQ(elem, head);
  // The offset is in bytes within the element's data: 6 is the third position, behind two of 4
  // bytes.
  EXPECT_EQ(offset, 8);
  EXPECT_EQ(FindInDupList(SelectedSession(), head, 5, elem, offset),
            kZvInvalid);  // in the leaf, not in the list
  // A head of 0 means no list, which is reported like a missing position.
  EXPECT_EQ(FindInDupList(SelectedSession(), 0, 6, elem, offset), kZvInvalid);
}

}  // namespace
}  // namespace zolva

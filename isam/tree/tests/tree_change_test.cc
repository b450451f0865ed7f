/*
 * Checks what insertion and deletion do to the index tree, down to the bytes of its nodes. Each
 * test makes an index whose block size and key segment fix how many keys a leaf holds, changes it
 * through the fixture, and then takes a DiskView to look at nodes, links or the free list, or
 * reads the entries back with Pairs(). An empty Violations() list means that the fixture's
 * structure check found nothing wrong, so exact node layouts are compared only where a test is
 * about them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "isam/format/status.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/dup_list.h"
#include "isam/tree/tree_delete.h"
#include "isam/tree/tree_insert.h"
#include "isam/tree/tree_node.h"

namespace zolva {
namespace {

using testing::DiskView;
using testing::IndexTest;
using testing::IntKey;
using testing::Segment;
using testing::TextKey;

constexpr size_t kSevenBytes = 7;  // with 512-byte blocks: (512 - 32) / (7 + 8) = 32 keys a leaf

// Zero padding makes text order agree with number order for n from 0 to 999. From 1000 on it would
// not: "K1000" sorts before "K101".
std::vector<uint8_t> Key7(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "K%03d", n);
  return TextKey(text, kSevenBytes);
}

// Copies a key out of a node. `i` counts from 0, unlike the separator numbers of the tree code,
// which count from 1. The key length is that of the currently selected index, so `block` must
// belong to it.
std::vector<uint8_t> KeyOf(const DiskView& disk, int32_t block, int32_t i) {
  const auto at = static_cast<size_t>(KeyOffsetInNode(i, Lib().Current.CurKeyLength));
  const std::span<const uint8_t> b = disk.Block(block);
  return {b.begin() + static_cast<std::ptrdiff_t>(at),
          b.begin() + static_cast<std::ptrdiff_t>(at) + Lib().Current.CurKeyLength};
}

class TreeChangeTest : public IndexTest {};

TEST_F(TreeChangeTest, TheFullRootLeafSplitsIntoTwoHalvesUnderANewRoot) {
  Create(512, {Segment(14, kSevenBytes)});
  ASSERT_EQ(Lib().Current.LeafCapacity, 32);
  for (int n = 1; n <= 31; ++n)
    ASSERT_EQ(Insert(Key7(n), n), kZvOk);
  const int32_t leaf = EntryLong(index_entry::kRootNode);
  EXPECT_EQ(LoadWord(Disk().Block(leaf), node::kKeyCount), 31);

  ASSERT_EQ(Insert(Key7(32), 32), kZvOk);  // the 32nd key fills the leaf: it splits at once
  const DiskView disk = Disk();
  const int32_t root = EntryLong(index_entry::kRootNode);
  // The old root block stays in use as the left half, so a root split takes two new blocks: one
  // for the right half and one for the new root.
  ASSERT_NE(root, leaf);
  const std::span<const uint8_t> r = disk.Block(root);
  EXPECT_EQ(LoadWord(r, block_header::kType), TypeCode(BlockType::kInnerNode));
  EXPECT_EQ(LoadWord(r, node::kKeyCount), 1);
  EXPECT_EQ(LoadWord(r, node::kPtrCount), 2);
  // A leaf split copies the left half's greatest key up as the separator. Keys 1 to 32 part as
  // 1-16 and 17-32, so K016 stands both in the root and in the left leaf.
  EXPECT_EQ(KeyOf(disk, root, 0), Key7(16));
  const int32_t left = LoadLong(r, static_cast<size_t>(Lib().Current.InnerPtrStart));
  const int32_t right = LoadLong(r, static_cast<size_t>(Lib().Current.InnerPtrStart) + 4);
  EXPECT_EQ(left, leaf);
  for (int32_t child : {left, right}) {
    EXPECT_EQ(LoadWord(disk.Block(child), node::kKeyCount), 16);
    EXPECT_EQ(LoadLong(disk.Block(child), node::kParentNode), root);
  }
  EXPECT_EQ(KeyOf(disk, right, 0), Key7(17));
  EXPECT_EQ(LoadLong(disk.Block(left), node::kNextLeaf), right);
  EXPECT_EQ(LoadLong(disk.Block(right), node::kPrevLeaf), left);
  EXPECT_EQ(LoadLong(disk.Block(right), node::kNextLeaf), 0);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}

// Since 7919 % 997 is 940, the keys run 0, 940, 883, 826 and so on, each 57 lower modulo 997. As
// 997 is prime, the 400 keys are all different. Records are n + 1 because position 0 is refused.
TEST_F(TreeChangeTest, SplitsInTheMiddleKeepTheLeafChainInKeyOrder) {
  Create(512, {Segment(14, kSevenBytes)});
  // Keys arrive in an order that splits leaves in the middle of the chain, not only at its end.
  for (int n = 0; n < 400; ++n)
    ASSERT_EQ(Insert(Key7((n * 7919) % 997), n + 1), kZvOk);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  const std::vector<IndexPair> pairs = Pairs();
  ASSERT_EQ(pairs.size(), 400u);
  // The strict comparison also shows that no key turns up twice along the chain.
  for (size_t i = 1; i < pairs.size(); ++i)
    ASSERT_LT(pairs[i - 1].key, pairs[i].key);
}

TEST_F(TreeChangeTest, AnExistingKeyGoesToItsListAndTheTreeStaysAsItWas) {
  Create(512, {Segment(5, 4)});
  for (int32_t k : {10, 20, 30})
    ASSERT_EQ(Insert(IntKey(k), k), kZvOk);
  const int32_t root = EntryLong(index_entry::kRootNode);
  const DiskView old = Disk();
  const std::vector<uint8_t> before(old.Block(root).begin(), old.Block(root).end());

  ASSERT_EQ(Insert(IntKey(20), 21), kZvOk);
  ASSERT_EQ(Insert(IntKey(20), 22), kZvOk);
  const DiskView disk = Disk();
  std::vector<uint8_t> after(disk.Block(root).begin(), disk.Block(root).end());
  // Key 20 is the second entry of the leaf and list heads are 4 bytes wide, so its head lies 4
  // bytes after LeafDupStart.
  const BlockPos head = LoadLong(after, static_cast<size_t>(Lib().Current.LeafDupStart) + 4);
  ASSERT_NE(head, 0);
  // The expected differences are checked and then zeroed in the copy, so that the comparison with
  // `before` covers every other byte of the node.
  StoreLong(after, static_cast<size_t>(Lib().Current.LeafDupStart) + 4, 0);
  // Besides the list head of key 20 only the block-list link changed: the pool block follows the leaf.
  EXPECT_EQ(LoadLong(after, block_header::kNextLink), BlockOfPos(head));
  StoreLong(after, block_header::kNextLink, 0);
  EXPECT_EQ(after, before);
  // The record inserted first stays in the leaf and comes first. New duplicates go to the front of
  // the list, hence 22 before 21.
  EXPECT_EQ(Pairs(),
            (std::vector<IndexPair>{
                {IntKey(10), 10}, {IntKey(20), 20}, {IntKey(20), 22}, {IntKey(20), 21}, {IntKey(30), 30}}));
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}

// After the three insertions the leaf holds 1 and the list 3, 2. Deleting 1 moves 3 into the leaf
// and leaves 2 in the list; deleting 3 moves 2 into the leaf and empties the list.
TEST_F(TreeChangeTest, DeletingTheLeafsRecordPromotesTheFirstOfTheList) {
  Create(512, {Segment(5, 4)});
  for (BlockPos pos : {1, 2, 3})
    ASSERT_EQ(Insert(IntKey(7), pos), kZvOk);
  ASSERT_EQ(Delete(IntKey(7), 1), kZvOk);
  EXPECT_EQ(Pairs(), (std::vector<IndexPair>{{IntKey(7), 3}, {IntKey(7), 2}}));
  ASSERT_EQ(Delete(IntKey(7), 3), kZvOk);
  EXPECT_EQ(Pairs(), (std::vector<IndexPair>{{IntKey(7), 2}}));
  // The list is gone: the head is 0 again, and the key is an ordinary leaf entry.
  EXPECT_EQ(LoadLong(Disk().Block(EntryLong(index_entry::kRootNode)),
                     static_cast<size_t>(Lib().Current.LeafDupStart)),
            0);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  // Two ways to miss: key 7 exists but its only record is now 2, and key 8 is not in the tree at
  // all.
  EXPECT_EQ(Delete(IntKey(7), 3), kZvInvalid);
  EXPECT_EQ(Delete(IntKey(8), 2), kZvInvalid);
}

TEST_F(TreeChangeTest, EmptyingTheIndexReleasesItsNodesToTheFreeList) {
  Create(512, {Segment(5, 4)});
  ASSERT_EQ(Insert(IntKey(1), 100), kZvOk);
  const int32_t leaf = EntryLong(index_entry::kRootNode);
  ASSERT_EQ(Delete(IntKey(1), 100), kZvOk);
  DiskView disk = Disk();
  EXPECT_EQ(EntryLong(index_entry::kRootNode), 0);
  // The selected index keeps its own copy of the root number, which must follow the stored entry:
  // DeleteKey and the descent start from this copy.
  EXPECT_EQ(Lib().Current.CurRoot, 0);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListHead), leaf);
  EXPECT_EQ(disk.Type(leaf), -1);
  EXPECT_EQ(EntryLong(index_entry::kFirstIndexBlock), 0);
  EXPECT_EQ(EntryLong(index_entry::kLastIndexBlock), 0);
  EXPECT_EQ(Delete(IntKey(1), 100), kZvInvalid);

  // A tree of three levels, emptied in an order that merges from both sides, leaves no node behind.
  for (int32_t k = 0; k < 1500; ++k)
    ASSERT_EQ(Insert(IntKey(k), k + 1), kZvOk);
  // Taken while the tree is at its largest. Released blocks go to the free list and the file keeps
  // its length, so this count still holds after the deletions.
  const int32_t blocks = Disk().BlockCount();
  for (int32_t i = 0; i < 1500; ++i) {
    // Deletes 0, 1499, 1, 1498 and so on, ending with 749 and 750, so each key goes exactly once.
    const int32_t k = i % 2 == 0 ? i / 2 : 1499 - i / 2;
    ASSERT_EQ(Delete(IntKey(k), k + 1), kZvOk) << k;
  }
  disk = Disk();
  EXPECT_EQ(EntryLong(index_entry::kRootNode), 0);
  EXPECT_EQ(EntryLong(index_entry::kFirstIndexBlock), 0);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListCount), blocks - 2);  // every block but header and directory
}

TEST_F(TreeChangeTest, ASplitThatGetsNoBlockLeavesTheTreeWholeAndIsMadeByTheNextInsertion) {
  Create(512, {Segment(5, 4)});
  // With 4-byte keys, (512 - 32) / (4 + 8) = 40. The 39 keys below therefore fit without a split,
  // and the next one calls for it.
  ASSERT_EQ(Lib().Current.LeafCapacity, 40);
  for (int32_t k = 1; k <= 39; ++k)
    ASSERT_EQ(Insert(IntKey(k), k), kZvOk);
  // The file holds the highest block number already: no block can be added past its end.
  std::filesystem::resize_file(path_, static_cast<uintmax_t>(kMaxBlockNumber + 1) * 512);
  // Builds the free list by hand. Going backwards lets each block link to the one named after it:
  // for {65000, 65001}, block 65001 gets link 0, block 65000 links to 65001, and the header's head
  // is 65000.
  const auto free_blocks = [&](std::initializer_list<int32_t> blocks) {
    int32_t next = 0;
    for (auto it = std::rbegin(blocks); it != std::rend(blocks); ++it) {
      PokeWord(*it, block_header::kType, -1);
      PokeLong(*it, block_header::kLink, next);
      next = *it;
    }
    PokeLong(0, header::kFreeListHead, next);
    PokeLong(0, header::kFreeListCount, static_cast<int32_t>(blocks.size()));
  };

  const int32_t count = EntryLong(index_entry::kIndexChangeCount);
  EXPECT_EQ(Insert(IntKey(40), 40), kZvBadBlock);  // the key is stored, the split is not made
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), count + 1);  // cursors must look again
  free_blocks({65000});  // a root split needs two blocks: one is not enough
  EXPECT_EQ(Insert(IntKey(41), 41), kZvBadBlock);
  EXPECT_EQ(Disk().HeaderLong(header::kFreeListHead), 65000);  // given back
  EXPECT_EQ(Disk().HeaderLong(header::kFreeListCount), 1);
  // Still 40 keys: key 41 was not stored, because the leaf had no room without the split. That is
  // why the same key can be inserted again below without becoming a duplicate.
  EXPECT_EQ(Violations(), std::vector<std::string>{"block 2: full: 40 keys"});

  free_blocks({65000, 65001});
  ASSERT_EQ(Insert(IntKey(41), 41), kZvOk);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  EXPECT_EQ(Pairs().size(), 41u);
  EXPECT_NE(EntryLong(index_entry::kRootNode), 2);
}

TEST_F(TreeChangeTest, AUniqueIndexRefusesAnExistingKey) {
  Create(512, {Segment(5, 4)}, /*unique=*/true);
  ASSERT_EQ(Insert(IntKey(5), 1), kZvOk);
  const int32_t count = EntryLong(index_entry::kIndexChangeCount);
  EXPECT_EQ(Insert(IntKey(5), 2), kZvDuplicateKey);
  // A refused key changes nothing, so the count must stay put and cursors remain valid.
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), count);
  EXPECT_EQ(Pairs(), (std::vector<IndexPair>{{IntKey(5), 1}}));
  EXPECT_EQ(Insert(IntKey(6), 0), kZvInvalid);  // a record position of 0 is never stored
}

TEST_F(TreeChangeTest, EveryChangeCountsOnceAndTheCountWrapsPastTheStartingValue) {
  Create(512, {Segment(5, 4)});
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MIN);
  ASSERT_EQ(Insert(IntKey(1), 1), kZvOk);
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MIN + 1);
  ASSERT_EQ(Insert(IntKey(1), 2), kZvOk);  // a duplicate counts too
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MIN + 2);
  EXPECT_EQ(Delete(IntKey(1), 3), kZvInvalid);  // a failure does not count
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MIN + 2);

  // The count lies inside the index entry, whose position is taken apart into block and offset.
  // Starting from INT32_MAX - 1, the deletion gives INT32_MAX and the insertion INT32_MIN + 1: the
  // wrap skips INT32_MIN, the value of a newly created index.
  PokeLong(BlockOfPos(Lib().Current.IndexEntryPos),
           static_cast<size_t>(OffsetOfPos(Lib().Current.IndexEntryPos)) + index_entry::kIndexChangeCount,
           INT32_MAX - 1);
  ASSERT_EQ(Delete(IntKey(1), 2), kZvOk);
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MAX);
  ASSERT_EQ(Insert(IntKey(2), 5), kZvOk);
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MIN + 1);
  EXPECT_EQ(Lib().Current.CurChangeCount, INT32_MIN + 1);
}

}  // namespace
}  // namespace zolva

/*
 * Checks the three levels of searching: within one node, from the root down to a leaf, and to
 * either end of the index. The first two tests write small nodes by hand, so that block numbers
 * and keys are known exactly, while the later ones build the tree by insertion or leave it empty.
 * Results come back partly through reference arguments and partly in the shared state, as the
 * search path and depth in Lib().Current and the cursor in Lib().Index, so they are read right
 * after the call.
 */
#include "isam/tree/tree_search.h"
#include "isam/storage/session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/tree_node.h"

namespace zolva {
namespace {

using testing::IndexTest;
using testing::IntKey;
using testing::Segment;

class TreeSearchTest : public IndexTest {
 protected:
  void SetUp() override { Create(512, {Segment(5, 4)}); }

  // Writes a node of 32-bit integer keys straight into block `block` (extending the file as needed).
  void WriteNode(int32_t block, BlockType type, int32_t parent, const std::vector<int32_t>& keys,
                 const std::vector<int32_t>& ptrs) {
    // The node is built in the session's own node buffer, because TransferBlock writes from there.
    // Whatever node was loaded before is lost.
    std::span<uint8_t> b = NodeBuffer(SelectedSession());
    std::fill(b.begin(), b.end(), uint8_t{0});
    StoreWord(b, block_header::kType, TypeCode(type));
    NodeCells node(b, Lib().Current);
    node.SetParent(parent);
    // The caller must pass matching lists: as many pointers as keys for a leaf, one more for an
    // inner node.
    node.SetCounts(static_cast<int32_t>(keys.size()), static_cast<int32_t>(ptrs.size()));
    for (size_t i = 0; i < keys.size(); ++i)
      StoreLong(b, node.KeyOffset(static_cast<int32_t>(i)), keys[i]);
    for (size_t i = 0; i < ptrs.size(); ++i)
      node.SetPtr(static_cast<int32_t>(i), ptrs[i]);
    // A failed assertion here leaves only WriteNode; the calling test runs on.
    ASSERT_EQ(TransferBlock(SelectedSession(), block, 0, kNoLock), kZvOk);
  }
};

// Key numbers count from 1, and cmp has the sign of the searched key against the key found. When
// no key qualifies, the result stays on the last one: 35 gives key 3 with a positive cmp, and 30
// in the "greater" mode gives key 3 with cmp 0.
TEST_F(TreeSearchTest, SearchNodeFindsTheFirstKeyNotSmallerOrGreater) {
  WriteNode(2, BlockType::kLeafNode, 0, {10, 20, 30}, {101, 102, 103});
  struct Case {
    int32_t key;
    int16_t mode;
    int16_t key_no;
    int cmp_sign;
  };
  const Case cases[] = {
      {20, kSearchFirstNotSmaller, 2, 0}, {20, kSearchFirstGreater, 3, -1},
      {35, kSearchFirstNotSmaller, 3, 1}, {35, kSearchFirstGreater, 3, 1},
      {5, kSearchFirstNotSmaller, 1, -1}, {10, kSearchFirstGreater, 2, -1},
      {30, kSearchFirstGreater, 3, 0},    {30, 7, 3, 0},  // any other mode searches for the first not smaller
  };
  for (const Case& c : cases) {
    int16_t key_no = 0;
    int cmp = 99;
    ASSERT_EQ(SearchNode(SelectedSession(), IntKey(c.key).data(), c.mode, key_no, cmp), kZvOk);
    EXPECT_EQ(key_no, c.key_no) << c.key << " mode " << c.mode;
    // Only the sign of cmp is compared; its size carries no meaning here.
    EXPECT_EQ((cmp > 0) - (cmp < 0), c.cmp_sign) << c.key << " mode " << c.mode;
  }
}

TEST_F(TreeSearchTest, DescentTakesTheChildOfTheSeparatorsAndRecordsThePath) {
  // Root 2 with keys 10, 20 over the leaves 3, 4, 5.
  WriteNode(2, BlockType::kInnerNode, 0, {10, 20}, {3, 4, 5});
  // The greatest keys of leaves 3 and 4 equal the root's separators 10 and 20, as a leaf split
  // would leave them.
  WriteNode(3, BlockType::kLeafNode, 2, {5, 10}, {1, 2});
  WriteNode(4, BlockType::kLeafNode, 2, {15, 20}, {3, 4});
  WriteNode(5, BlockType::kLeafNode, 2, {25, 30}, {5, 6});
  struct Case {
    int32_t key;
    int32_t leaf;
    int16_t path0;
    int16_t leaf_key_no;
  };
  // A negative path entry means the descent went left of that key, a positive one right of it. Key
  // 15 stops at separator 2 (20) and goes left, giving -2 and leaf 4; 20 equals the separator and
  // also goes left; 25 is beyond the last separator, giving 2 and leaf 5. The last entry of the
  // path is the key number in the leaf.
  const Case cases[] = {{15, 4, -2, 1}, {25, 5, 2, 1}, {20, 4, -2, 2}, {1, 3, -1, 1}, {99, 5, 2, 2}};
  for (const Case& c : cases) {
    // In and out argument: the root goes in and the leaf reached comes out, so it is set anew for
    // each case.
    int32_t block = 2;
    int cmp = 0;
    ASSERT_EQ(DescendToLeaf(SelectedSession(), block, IntKey(c.key).data(), kSearchFirstNotSmaller, cmp),
              kZvOk);
    EXPECT_EQ(block, c.leaf) << c.key;
    EXPECT_EQ(Lib().Current.SearchDepth, 1) << c.key;
    EXPECT_EQ(Lib().Current.SearchPath[0], c.path0) << c.key;
    EXPECT_EQ(Lib().Current.SearchPath[1], c.leaf_key_no) << c.key;
    EXPECT_EQ(LoadWord(NodeBuffer(SelectedSession()), block_header::kType),
              TypeCode(BlockType::kLeafNode));  // the leaf is loaded
  }
}

TEST_F(TreeSearchTest, GoToEndOnAnEmptyIndexSetsOnlyTheFlagAskedFor) {
  for (int16_t last : {0, 1}) {
    Lib().File.SetAtBof(0);
    Lib().File.SetAtEof(0);
    // A value that cannot be the answer, so that the 0 expected below must come from the call.
    int32_t pos = 77;
    ASSERT_EQ(GoToEnd(SelectedSession(), last, pos), kZvOk);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(Lib().File.AtEof(), last ? -1 : 0);
    EXPECT_EQ(Lib().File.AtBof(), last ? 0 : -1);
  }
}

TEST_F(TreeSearchTest, GoToEndReachesTheFirstRecordAndTheLastPositionOfTheLastList) {
  ASSERT_EQ(Insert(IntKey(20), 0x20001), kZvOk);
  ASSERT_EQ(Insert(IntKey(10), 0x10001), kZvOk);
  for (BlockPos dup : {0x20002, 0x20003, 0x20004})
    ASSERT_EQ(Insert(IntKey(20), dup), kZvOk);

  int32_t pos = 0;
  ASSERT_EQ(GoToEnd(SelectedSession(), 0, pos), kZvOk);
  EXPECT_EQ(pos, 0x10001);
  EXPECT_EQ(Lib().Index.CurKeyNo(), 1);
  EXPECT_EQ(Lib().Index.InDupList(), 0);
  EXPECT_EQ(Lib().Index.CurLeaf(), Lib().Current.CurRoot);

  // The list holds 4, 3, 2 (new positions go to the front): its last position is the first added.
  const IndexContext saved = Lib().Slot(1).SavedIndexContext;
  ASSERT_EQ(GoToEnd(SelectedSession(), 1, pos), kZvOk);
  EXPECT_EQ(pos, 0x20002);
  const IndexContext& ix = Lib().Index;
  EXPECT_EQ(ix.InDupList(), 1);
  EXPECT_EQ(ix.CurKeyNo(), 2);
  // The three listed positions take 4 bytes each, 12 in all, so the last one starts at offset 8.
  EXPECT_EQ(ix.CurElemOffset(), 8);
  EXPECT_EQ(ix.CurElemBytes(), 12);
  EXPECT_EQ(ix.CurElemSeq(), 0);
  // The first element of a list has no element before it and points back to the index entry
  // instead.
  EXPECT_EQ(ix.CurElemPrev(), Lib().Current.IndexEntryPos);
  EXPECT_EQ(ix.CurElemNext(), 0);
  // The cursor is the current state's: saving it for the handle is the public operation's part.
  EXPECT_EQ(Lib().Slot(1).SavedIndexContext, saved);
}

TEST_F(TreeSearchTest, GoToEndWalksDownAThreeLevelTree) {
  for (int32_t k = 1; k <= 1500; ++k)
    ASSERT_EQ(Insert(IntKey(k * 3), k), kZvOk);
  int32_t pos = 0;
  ASSERT_EQ(GoToEnd(SelectedSession(), 0, pos), kZvOk);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(Lib().Index.CurPrevLeaf(), 0);
  ASSERT_EQ(GoToEnd(SelectedSession(), 1, pos), kZvOk);
  EXPECT_EQ(pos, 1500);
  EXPECT_EQ(Lib().Index.CurNextLeaf(), 0);
  // This descent is made for its depth, which counts the levels below the root: 2 means three
  // levels. Key 1 is smaller than the smallest key, 3, so it leads to the leftmost leaf.
  int32_t leaf = Lib().Current.CurRoot;
  int cmp = 0;
  ASSERT_EQ(DescendToLeaf(SelectedSession(), leaf, IntKey(1).data(), kSearchFirstNotSmaller, cmp), kZvOk);
  EXPECT_GE(Lib().Current.SearchDepth, 2);
}

}  // namespace
}  // namespace zolva

// Damaged trees and lists: every operation ends with a status, and the consistency check names the
// damage; nothing reads or writes outside a block or walks for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "isam/check/index_check.h"
#include "isam/format/status.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/dup_list.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_delete.h"
#include "isam/tree/tree_insert.h"
#include "isam/tree/tree_node.h"
#include "isam/tree/tree_search.h"

namespace zolva {
namespace {

using testing::DiskView;
using testing::IndexTest;
using testing::IntKey;
using testing::Segment;

constexpr int32_t kKeys = 100;  // with 512-byte blocks: a root over five leaves

// Builds one sound index for each test and keeps its bytes, so that a test can damage the file
// many times and start from the same state each time.
class IndexCorruptionTest : public IndexTest {
 protected:
  void SetUp() override {
    Create(512, {Segment(5, 4)});
    for (int32_t k = 1; k <= kKeys; ++k)
      ASSERT_EQ(Insert(IntKey(k), k), kZvOk);
    for (BlockPos dup : {1001, 1002, 1003})  // a duplicate list on the greatest key
      ASSERT_EQ(Insert(IntKey(kKeys), dup), kZvOk);
    good_ = Disk().bytes();
    root_ = EntryLong(index_entry::kRootNode);
    // Child() and LastHead() read the root as an inner node, so a tree of a single leaf would make
    // them meaningless.
    ASSERT_EQ(Disk().Type(root_), TypeCode(BlockType::kInnerNode));
  }
  // Writes the saved bytes back from the start of the file, then selects the index again so that
  // Lib().Current matches them and not what the last case left behind.
  void Restore() {
    Poke(0, 0, good_);
    ASSERT_EQ(SelectIndex(SelectedSession(), "ByKey"), kZvOk);
  }
  // Counts from 0 and reads the file afresh, so after damage to the root it returns the damaged
  // pointer.
  int32_t Child(int32_t i) {
    return LoadLong(Disk().Block(root_), static_cast<size_t>(Lib().Current.InnerPtrStart + 4 * i));
  }
  // An inner node has one more pointer than keys, so the pointer at index kKeyCount leads to the
  // last leaf. The greatest key is that leaf's last one, at keys - 1, and it has the duplicate
  // list.
  BlockPos LastHead() {
    const int32_t last_leaf = Child(LoadWord(Disk().Block(root_), node::kKeyCount));
    const DiskView disk = Disk();
    const std::span<const uint8_t> leaf = disk.Block(last_leaf);
    const int16_t keys = LoadWord(leaf, node::kKeyCount);
    return LoadLong(leaf, static_cast<size_t>(Lib().Current.LeafDupStart + 4 * (keys - 1)));
  }

  std::vector<uint8_t> good_;
  int32_t root_ = 0;
};

TEST_F(IndexCorruptionTest, ImpossibleNodesAndLinksGiveAStatusAndAReport) {
  ASSERT_EQ(Violations(), std::vector<std::string>{});
  const int32_t inner_ptrs = Lib().Current.InnerPtrStart;
  // Damage and operation are functions because they must run after Restore(), and because block
  // numbers and list heads are looked up in the file at that moment.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::function<int16_t()> operation;
    int16_t status;
  };
  // The inner function captures k by value, since it is called long after this one has returned.
  const auto insert = [this](int32_t k) { return [this, k] { return Insert(IntKey(k), 5000); }; };
  const auto remove = [this](int32_t k, BlockPos pos) {
    return [this, k, pos] { return Delete(IntKey(k), pos); };
  };
  const auto last = [] {
    int32_t pos = 0;
    return GoToEnd(SelectedSession(), 1, pos);
  };
  // Each operation is chosen so that its path meets the damage. For example, key 0 sorts before
  // all stored keys, so insert(0) goes through the root's first pointer.
  const Case cases[] = {
      {"root of a data block's type", [&] { PokeWord(root_, block_header::kType, 3); }, insert(50),
       kZvBadBlock},
      {"root of a data block's type (end)", [&] { PokeWord(root_, block_header::kType, 3); }, last,
       kZvBadBlock},
      {"root key count beyond its capacity", [&] { PokeWord(root_, node::kKeyCount, 400); }, remove(5, 5),
       kZvBadBlock},
      {"pointer count that does not fit the key count", [&] { PokeWord(root_, node::kPtrCount, 2); },
       insert(7), kZvBadBlock},
      {"child pointer outside the file", [&] { PokeLong(root_, static_cast<size_t>(inner_ptrs), 9999); },
       insert(0), kZvBadBlock},
      {"child pointer back to the root", [&] { PokeLong(root_, static_cast<size_t>(inner_ptrs), root_); },
       insert(0), kZvBadBlock},
      {"leaf key count beyond its capacity", [&] { PokeWord(Child(1), node::kKeyCount, 300); },
       remove(30, 30), kZvBadBlock},
      {"leaf of a free block's type", [&] { PokeWord(Child(2), block_header::kType, -1); }, insert(45),
       kZvBadBlock},
      {"duplicate list that returns to its element",
       [&] {
         // The element now names itself as its successor. Record 4242 is not in the list, so the
         // search runs through all its positions and has to follow the link.
         PokeLong(BlockOfPos(LastHead()), static_cast<size_t>(OffsetOfPos(LastHead())) + element::kNext,
                  LastHead());
       },
       remove(kKeys, 4242), kZvBadBlock},
      {"duplicate list that returns to its element (end)",
       [&] {
         PokeLong(BlockOfPos(LastHead()), static_cast<size_t>(OffsetOfPos(LastHead())) + element::kNext,
                  LastHead());
       },
       last, kZvBadBlock},
      {"duplicate list head outside the file",
       [&] {
         // The leaf and its key count are found as in LastHead(), but here the head itself is
         // overwritten, with a position in a block beyond the end of the file.
         const int32_t leaf = Child(LoadWord(Disk().Block(root_), node::kKeyCount));
         const int16_t keys = LoadWord(Disk().Block(leaf), node::kKeyCount);
         PokeLong(leaf, static_cast<size_t>(Lib().Current.LeafDupStart + 4 * (keys - 1)),
                  MakeBlockPos(9999, 14));
       },
       insert(kKeys), kZvBadBlock},
      {"zero position inside a duplicate list",
       [&] {
         // kData is an offset within the block, so it can be used directly to overwrite the list's
         // first position.
         const BlockPos head = LastHead();
         const int32_t data = LoadLong(Disk().Block(BlockOfPos(head)),
                                       static_cast<size_t>(OffsetOfPos(head)) + element::kData);
         PokeLong(BlockOfPos(head), static_cast<size_t>(data), 0);
       },
       remove(kKeys, 4242), kZvBadBlock},
      {"pool block with an impossible unused-byte count",
       [&] { PokeLong(BlockOfPos(LastHead()), pool_block::kUnusedBytes, INT32_MIN); }, remove(kKeys, 1001),
       kZvBadBlock},
      {"leaf chain link to the directory block", [&] { PokeLong(Child(0), node::kNextLeaf, 1); },
       [&] {
         int16_t rc = kZvOk;
         // Negative keys sort before key 1 and so gather in the first leaf. Its link is needed
         // only when the leaf splits, so the earlier insertions succeed and the loop stops at the
         // first failure.
         for (int32_t k = -1; k >= -25 && rc == kZvOk; --k)  // enough keys to split the first leaf
           rc = Insert(IntKey(k), 7000 - k);
         return rc;
       },
       kZvBadBlock},
      {"element data beyond the used data area",
       [&] {
         // 4000 bytes cannot fit in a block of 512, so trusting this length would read past its
         // end.
         PokeLong(BlockOfPos(LastHead()), static_cast<size_t>(OffsetOfPos(LastHead())) + element::kBytes,
                  4000);
       },
       insert(kKeys), kZvBadBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restoring first keeps the cases independent; the damage must come after it or it would be
    // overwritten.
    Restore();
    c.damage();
    const DiskView before = Disk();
    // A copy of the directory block from after the damage, so that only changes made by the
    // operation show up.
    const std::vector<uint8_t> directory(before.Block(1).begin(), before.Block(1).end());
    EXPECT_EQ(c.operation(), c.status);
    // Whatever the damage, nothing is written into the directory but the entry's root, list ends and
    // change count.
    const DiskView after = Disk();
    // The fields between the end of the name and the end of the entry's fixed part are left out of
    // the comparison; the bytes before and after them must be unchanged.
    const auto name_end = static_cast<std::ptrdiff_t>(10 + index_entry::kNameWidth);
    const auto entry_end = static_cast<std::ptrdiff_t>(10 + index_entry::kFixedSize);
    EXPECT_TRUE(std::equal(directory.begin(), directory.begin() + name_end, after.Block(1).begin()));
    EXPECT_TRUE(
        std::equal(directory.begin() + entry_end, directory.end(), after.Block(1).begin() + entry_end));
    std::vector<std::string> violations;
    // The check itself succeeds on a damaged index: the status says that it ran, and the list says
    // what it found.
    EXPECT_EQ(CheckIndex(SelectedSession(), violations), kZvOk);
    EXPECT_FALSE(violations.empty());
    for (const std::string& v : violations)
      EXPECT_TRUE(v.rfind("block ", 0) == 0 || v.rfind("index entry ", 0) == 0) << v;
  }
}

TEST_F(IndexCorruptionTest, AnImpossibleKeyGeometryIsRefusedBeforeAnyNodeIsTouched) {
  // The flag word selects the width of the damaged field, 2 bytes when true and 4 when false, so
  // that the neighbouring field is not overwritten.
  struct Case {
    const char* what;
    size_t field;
    int32_t value;
    bool word;
    int16_t status;
  };
  // In an inner node each key goes with a 4-byte child pointer, so a key length of -4 would make
  // the pair 0 bytes wide.
  const Case cases[] = {
      {"inner split of 0", index_entry::kInnerSplit, 0, true, kZvBadBlock},
      {"inner split of the whole capacity", index_entry::kInnerSplit, 59, true, kZvBadBlock},
      {"key length that differs from the segments", index_entry::kKeyLength, 5, false, kZvBadBlock},
      {"key too long for four keys a leaf", index_entry::kKeyLength, 200, false, kZvBadBlock},
      {"key length that would divide by zero", index_entry::kKeyLength, -4, false, kZvNoSuchIndex},
      {"key length that would overflow", index_entry::kKeyLength, INT32_MAX, false, kZvBadBlock},
  };
  // Stays valid for all cases, as Restore() puts the same bytes back in the same place.
  const BlockPos entry = Lib().Current.IndexEntryPos;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    const size_t at = static_cast<size_t>(OffsetOfPos(entry)) + c.field;
    if (c.word)
      PokeWord(BlockOfPos(entry), at, static_cast<int16_t>(c.value));
    else
      PokeLong(BlockOfPos(entry), at, c.value);
    // Loads the damaged values into Lib().Current. Selecting still succeeds; it is the operations
    // below that refuse them.
    ASSERT_EQ(SelectIndex(SelectedSession(), "ByKey"), kZvOk);
    const std::vector<uint8_t> before = Disk().bytes();
    // Longer than the 200-byte key length tried above, so the buffer covers that case too.
    std::vector<uint8_t> key(256, 0);
    EXPECT_EQ(InsertKey(SelectedSession(), key.data(), 77), c.status);
    EXPECT_EQ(DeleteKey(SelectedSession(), key.data(), 77), c.status);
    int32_t pos = 0;
    EXPECT_EQ(GoToEnd(SelectedSession(), 0, pos), c.status);
    // Compares the whole file, so a refused operation must not have written even a change count.
    EXPECT_EQ(Disk().bytes(), before);
    std::vector<std::string> violations;
    const int16_t checked = CheckIndex(SelectedSession(), violations);
    // The check may either refuse the index outright or report violations; it must not call the
    // index sound.
    EXPECT_TRUE(checked == kZvNoSuchIndex || !violations.empty());
  }
}

TEST_F(IndexCorruptionTest, NoCurrentIndexIsReported) {
  Lib().Current = CurrentIndexValues{};
  // A real block number, so the refusal can only come from the emptied Lib().Current.
  int32_t block = root_;
  int cmp = 0;
  EXPECT_EQ(DescendToLeaf(SelectedSession(), block, IntKey(1).data(), 0, cmp), kZvNoSuchIndex);
  EXPECT_EQ(InsertKey(SelectedSession(), IntKey(1).data(), 1), kZvNoSuchIndex);
}

}  // namespace
}  // namespace zolva

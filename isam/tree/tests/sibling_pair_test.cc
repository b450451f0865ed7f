// Merges and redistributions of two sibling nodes compared with the nodes built key by key from the
// nodes as they were: at the edges of a node (full, empty, nothing to move), for the pair at either end
// of its parent, for leaves with list heads and for inner nodes with their children. Each change runs
// in a write batch under the header lock, where only the bytes that a node change names reach the file,
// so a changed cell that the change leaves out shows as the old byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/tree_delete.h"

namespace zolva {
namespace {

using testing::DiskView;
using testing::IndexTest;
using testing::IntKey;
using testing::Segment;
using testing::UnderHeaderLock;

using Image = std::vector<uint8_t>;

// The cells of a node, read one by one.
struct CellList {
  std::vector<Image> keys;
  std::vector<int32_t> ptrs;
  std::vector<int32_t> dups;  // leaves only
};

bool IsInner(std::span<const uint8_t> b) {
  return LoadWord(b, block_header::kType) == TypeCode(BlockType::kInnerNode);
}

size_t KeyAt(int32_t i) {
  return static_cast<size_t>(KeyOffsetInNode(i, Lib().Current.CurKeyLength));
}
size_t PtrAt(bool inner, int32_t i) {
  return static_cast<size_t>((inner ? Lib().Current.InnerPtrStart : Lib().Current.LeafPtrStart) + 4 * i);
}
size_t DupAt(int32_t i) {
  return static_cast<size_t>(Lib().Current.LeafDupStart + 4 * i);
}

CellList ReadCells(std::span<const uint8_t> b) {
  const bool inner = IsInner(b);
  CellList cells;
  const auto kl = static_cast<size_t>(Lib().Current.CurKeyLength);
  for (int32_t i = 0; i < LoadWord(b, node::kKeyCount); ++i) {
    cells.keys.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(KeyAt(i)),
                            b.begin() + static_cast<std::ptrdiff_t>(KeyAt(i) + kl));
    if (!inner) cells.dups.push_back(LoadLong(b, DupAt(i)));
  }
  for (int32_t i = 0; i < LoadWord(b, node::kPtrCount); ++i)
    cells.ptrs.push_back(LoadLong(b, PtrAt(inner, i)));
  return cells;
}

// The node's header from `old` with the given cells, one by one, and every other byte zero.
Image BuildNode(std::span<const uint8_t> old, const CellList& cells) {
  const bool inner = IsInner(old);
  Image b(old.size(), 0);
  std::copy(old.begin(), old.begin() + node::kHeaderSize, b.begin());
  for (size_t i = 0; i < cells.keys.size(); ++i) {
    std::copy(cells.keys[i].begin(), cells.keys[i].end(),
              b.begin() + static_cast<std::ptrdiff_t>(KeyAt(static_cast<int32_t>(i))));
    if (!inner) StoreLong(b, DupAt(static_cast<int32_t>(i)), cells.dups[i]);
  }
  for (size_t i = 0; i < cells.ptrs.size(); ++i)
    StoreLong(b, PtrAt(inner, static_cast<int32_t>(i)), cells.ptrs[i]);
  StoreWord(b, node::kKeyCount, static_cast<int16_t>(cells.keys.size()));
  StoreWord(b, node::kPtrCount, static_cast<int16_t>(cells.ptrs.size()));
  return b;
}

template <typename T>
std::vector<T> Slice(const std::vector<T>& v, size_t from, size_t to) {
  return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to)};
}

Image BlockOf(const DiskView& disk, int32_t block) {
  return {disk.Block(block).begin(), disk.Block(block).end()};
}

// A block without its block-list links, which a released node's neighbours in the list change.
Image WithoutLinks(Image b) {
  std::fill(b.begin() + block_header::kLink, b.begin() + block_header::kSize, uint8_t{0});
  return b;
}

enum class Op { kMerge, kRedistribute };

class SiblingPairTest : public IndexTest {
 protected:
  int32_t Root() const { return EntryLong(index_entry::kRootNode); }
  std::vector<int32_t> ChildrenOf(int32_t node) const { return ReadCells(Disk().Block(node)).ptrs; }

  // Runs the operation on children `at` and `at + 1` of `parent` in a write batch, and compares every
  // block it may change with the blocks built key by key from the file as it was; no other block may
  // change, but for the header, the directory and (after a merge) the released right node.
  void RunAndCompare(Op op, int32_t parent, int32_t at) {
    const DiskView before = Disk();
    const Image p = BlockOf(before, parent);
    const CellList pc = ReadCells(p);
    ASSERT_LT(static_cast<size_t>(at + 1), pc.ptrs.size());
    const int32_t left = pc.ptrs[static_cast<size_t>(at)];
    const int32_t right = pc.ptrs[static_cast<size_t>(at + 1)];
    const Image l = BlockOf(before, left);
    const Image r = BlockOf(before, right);
    const bool inner = IsInner(l);
    const CellList lc = ReadCells(l);
    const CellList rc = ReadCells(r);

    // Both nodes' cells in order, the separator between them for inner nodes.
    CellList all = lc;
    if (inner) all.keys.push_back(pc.keys[static_cast<size_t>(at)]);
    all.keys.insert(all.keys.end(), rc.keys.begin(), rc.keys.end());
    all.ptrs.insert(all.ptrs.end(), rc.ptrs.begin(), rc.ptrs.end());
    all.dups.insert(all.dups.end(), rc.dups.begin(), rc.dups.end());
    const int32_t capacity = inner ? Lib().Current.InnerCapacity : Lib().Current.LeafCapacity;
    const bool merges = op == Op::kMerge && static_cast<int32_t>(all.keys.size()) < capacity;

    std::vector<std::pair<int32_t, Image>> expected;  // block, image
    CellList new_parent = pc;
    Image new_left;
    Image new_right;
    if (merges) {
      new_left = BuildNode(l, all);
      if (!inner) StoreLong(new_left, node::kNextLeaf, LoadLong(r, node::kNextLeaf));
      new_parent.keys.erase(new_parent.keys.begin() + at);
      new_parent.ptrs.erase(new_parent.ptrs.begin() + at + 1);
      const int32_t after = inner ? 0 : LoadLong(r, node::kNextLeaf);
      if (after != 0) {
        Image next = BlockOf(before, after);
        StoreLong(next, node::kPrevLeaf, left);
        expected.emplace_back(after, next);
      }
    } else {
      const auto total = all.keys.size();
      const size_t target = (total + 1) / 2;
      CellList to_left{Slice(all.keys, 0, inner ? target - 1 : target), Slice(all.ptrs, 0, target),
                       inner ? std::vector<int32_t>{} : Slice(all.dups, 0, target)};
      CellList to_right{Slice(all.keys, target, total), Slice(all.ptrs, target, all.ptrs.size()),
                        inner ? std::vector<int32_t>{} : Slice(all.dups, target, total)};
      new_left = BuildNode(l, to_left);
      new_right = BuildNode(r, to_right);
      new_parent.keys[static_cast<size_t>(at)] = all.keys[target - 1];
      expected.emplace_back(right, new_right);
    }
    expected.emplace_back(left, new_left);
    const Image expected_parent = BuildNode(p, new_parent);
    expected.emplace_back(parent, expected_parent);
    // An inner node's children name it as their parent.
    for (const Image* node : {&new_left, &new_right}) {
      if (node->empty() || !inner) continue;
      const int32_t owner = node == &new_left ? left : right;
      for (int32_t child : ReadCells(*node).ptrs) {
        Image c = BlockOf(before, child);
        StoreLong(c, node::kParentNode, owner);
        expected.emplace_back(child, c);
      }
    }

    int32_t parent_out = 0;
    int16_t key_count = 0;
    int16_t ptr_count = 0;
    const int16_t dos = Lib().File.DosHandle();
    ASSERT_EQ(UnderHeaderLock([&]() -> int16_t {
                WriteBatch batch(dos);
                const Session s = SelectedSession();
                const int16_t done =
                    op == Op::kMerge
                        ? MergeNodes(s, at + 1, left, right, parent_out, key_count, ptr_count)
                        : RedistributeNodes(s, at + 1, left, right, parent_out, key_count, ptr_count);
                if (done != kZvOk) return done;
                return batch.End();
              }),
              kZvOk);
    EXPECT_EQ(parent_out, parent);
    EXPECT_EQ(key_count, LoadWord(expected_parent, node::kKeyCount));
    EXPECT_EQ(ptr_count, LoadWord(expected_parent, node::kPtrCount));

    // A merge releases the right node, which leaves the index's list of blocks.
    const auto comparable = [&](Image b) { return merges ? WithoutLinks(std::move(b)) : b; };
    const DiskView now = Disk();
    std::vector<bool> named(static_cast<size_t>(now.BlockCount()), false);
    named[0] = named[1] = true;
    if (merges) named[static_cast<size_t>(right)] = true;
    for (const auto& [block, image] : expected) {
      EXPECT_EQ(comparable(BlockOf(now, block)), comparable(image)) << "block " << block;
      named[static_cast<size_t>(block)] = true;
    }
    ASSERT_EQ(now.BlockCount(), before.BlockCount());
    for (int32_t b = 0; b < now.BlockCount(); ++b) {
      if (named[static_cast<size_t>(b)]) continue;
      EXPECT_EQ(comparable(BlockOf(now, b)), comparable(BlockOf(before, b))) << "block " << b;
    }
  }

  // Gives children `at` and `at + 1` of the root (leaves) the given numbers of keys, in order between
  // the separators around them, with record positions and (every third key, when `heads`) list heads,
  // and makes the separator between them the left one's greatest key.
  void ShapeLeaves(int32_t at, int32_t left_keys, int32_t right_keys, bool heads) {
    const int32_t root = Root();
    const Image p = BlockOf(Disk(), root);
    const CellList pc = ReadCells(p);
    const int32_t low = at == 0 ? -100000 : LoadLong(pc.keys[static_cast<size_t>(at - 1)], 0);
    int32_t value = low;
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t block = pc.ptrs[static_cast<size_t>(at + side)];
      CellList cells;
      for (int32_t i = 0; i < (side == 0 ? left_keys : right_keys); ++i) {
        ++value;
        cells.keys.push_back(IntKey(value));
        cells.ptrs.push_back(MakeBlockPos(900 + value % 50, 12 + value % 7));
        cells.dups.push_back(heads && value % 3 == 0 ? MakeBlockPos(800 + value % 40, 40) : 0);
      }
      const Image shaped = BuildNode(Disk().Block(block), cells);
      Poke(block, 0, shaped);
      if (side == 0) Poke(root, KeyAt(at), IntKey(value));
    }
  }
};

struct LeafCase {
  const char* name;
  Op op;
  int32_t left_keys;
  int32_t right_keys;
  int32_t at;  // the pair's left node: child number of the root, or from the end when negative
  bool heads;
};

void PrintTo(const LeafCase& c, std::ostream* os) {
  *os << c.name;
}

class LeafPairTest : public SiblingPairTest, public ::testing::WithParamInterface<LeafCase> {};

TEST_P(LeafPairTest, GivesTheNodesBuiltKeyByKey) {
  const LeafCase& c = GetParam();
  Create(512, {Segment(5, 4)});
  ASSERT_EQ(Lib().Current.LeafCapacity, 40);
  for (int32_t k = 0; k < 200; ++k)
    ASSERT_EQ(Insert(IntKey(k * 100), k + 1), kZvOk);
  const auto children = static_cast<int32_t>(ChildrenOf(Root()).size());
  ASSERT_GE(children, 4);
  const int32_t at = c.at >= 0 ? c.at : children + c.at;
  ShapeLeaves(at, c.left_keys, c.right_keys, c.heads);
  RunAndCompare(c.op, Root(), at);
}

INSTANTIATE_TEST_SUITE_P(
    Leaves, LeafPairTest,
    ::testing::Values(LeafCase{"TakesFromTheRight", Op::kRedistribute, 5, 35, 1, true},
                      LeafCase{"GivesToTheRight", Op::kRedistribute, 35, 5, 1, true},
                      LeafCase{"EmptyLeftTakesHalf", Op::kRedistribute, 0, 39, 0, true},
                      LeafCase{"EmptyRightGetsHalf", Op::kRedistribute, 39, 0, -2, true},
                      LeafCase{"FullLeftGives", Op::kRedistribute, 40, 1, 1, false},
                      LeafCase{"FullRightGives", Op::kRedistribute, 1, 40, -2, true},
                      LeafCase{"EvenPairStaysAsItIs", Op::kRedistribute, 20, 20, 2, true},
                      LeafCase{"MergeAtTheStart", Op::kMerge, 10, 15, 0, true},
                      LeafCase{"MergeAtTheEnd", Op::kMerge, 10, 15, -2, true},
                      LeafCase{"MergeIntoAnEmptyLeft", Op::kMerge, 0, 19, 1, true},
                      LeafCase{"MergeOfAnEmptyRight", Op::kMerge, 19, 0, 1, true},
                      LeafCase{"MergeToOneShortOfFull", Op::kMerge, 39, 0, 1, true},
                      LeafCase{"TooManyToMergeAreRedistributed", Op::kMerge, 12, 33, 1, true}),
    [](const ::testing::TestParamInfo<LeafCase>& info) { return std::string(info.param.name); });

TEST_F(SiblingPairTest, InnerNodesShareTheirKeysAndChildrenAsBuiltKeyByKey) {
  // Inner nodes keep 8 keys at a split: a tree of three levels whose inner nodes are short but for the
  // last, which fills from the inserts.
  Create(512, {Segment(5, 4)}, false, 8);
  for (int32_t k = 0; k < 2400; ++k)
    ASSERT_EQ(Insert(IntKey(k), k + 1), kZvOk);
  ASSERT_TRUE(IsInner(Disk().Block(ChildrenOf(Root()).front())));
  const auto last = [&] { return static_cast<int32_t>(ChildrenOf(Root()).size()) - 2; };
  ASSERT_GE(last(), 3);
  const auto counts = [&](int32_t at) {
    const std::vector<int32_t> c = ChildrenOf(Root());
    return std::pair<int, int>(LoadWord(Disk().Block(c[static_cast<size_t>(at)]), node::kKeyCount),
                               LoadWord(Disk().Block(c[static_cast<size_t>(at + 1)]), node::kKeyCount));
  };
  const auto [short_left, long_right] = counts(last());
  ASSERT_LT(short_left + 8, long_right);

  // The short node takes from the long one at the end; the first two merge, with the separator between
  // them; the merged node, now the longer, gives to its right neighbour.
  SCOPED_TRACE("take from the right");
  RunAndCompare(Op::kRedistribute, Root(), last());
  SCOPED_TRACE("merge at the start");
  RunAndCompare(Op::kMerge, Root(), 0);
  const auto [merged, next] = counts(0);
  ASSERT_GT(merged, next + 1);
  SCOPED_TRACE("give to the right");
  RunAndCompare(Op::kRedistribute, Root(), 0);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  EXPECT_EQ(Pairs().size(), 2400u);
}

}  // namespace
}  // namespace zolva

/*
 * Walks one index of an open database file read-only and turns each inconsistency it meets into a
 * line of text, so that damage is reported and only failed reads or locks come back as a status.
 * CheckIndex checks the key geometry, takes the header lock and then the entry lock, and runs a
 * Checker built on the session's current index values. The Checker first follows the index's block
 * list, then descends the tree from the root, following the duplicate lists as it reaches their
 * keys. The sets gathered on the way feed the later passes: leaf chain, pool blocks, and listed
 * nodes the tree never reached. Optionally the descent also collects every (key, record position)
 * pair it passes.
 */
#include "isam/check/index_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/dup_list.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_node.h"
#include "isam/tree/tree_search.h"

namespace zolva {

namespace {

std::string PosText(BlockPos pos) {
  return std::to_string(BlockOfPos(pos)) + ":" + std::to_string(OffsetOfPos(pos));
}

// An empty span counts as zero, so a node or pool block with no unused room passes.
bool AllZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 0; });
}

// Built for a single Run, since its sets are filled once and never cleared. It keeps references to
// the session and the violation list, so both must outlive it.
class Checker {
 public:
  Checker(const Session& s, std::vector<std::string>& out, std::vector<IndexPair>* pairs)
      : s_(s),
        cur_(s.Current),
        dos_(s.Dos()),
        block_size_(s.BlockSize()),
        blocks_(CurrentFileBlocks(s)),
        out_(out),
        pairs_(pairs) {}

  // The order matters. Visit looks nodes up in the set WalkBlockList fills, and the two checks
  // after it need the leaves and list elements that Visit records. The result is the first read
  // failure, or kZvOk however many violations were found.
  int16_t Run() {
    if (PoolGeometry(s_, descriptors_, data_start_) != kZvOk) {
      Entry("the header's DescriptorsPerBlock " + std::to_string(descriptors_) + " leaves no pool data area");
      // With zero descriptors CheckList refuses every element position and CheckPoolBlocks returns
      // at once, so the unusable geometry is never used for offsets.
      descriptors_ = 0;
    }
    WalkBlockList();
    if (cur_.CurRoot != 0) {
      Subtree top;
      Visit(cur_.CurRoot, 0, 0, top);
    }
    CheckLeafChain();
    CheckPoolBlocks();
    // The reverse of the test in Visit: there a tree node must be on the block list, here a listed
    // node must be in the tree. With root 0 the tree set is empty, so any node on the list is
    // reported.
    for (int32_t b : list_blocks_) {
      std::vector<uint8_t>* block = Load(b);
      if (block == nullptr) continue;
      const int16_t type = LoadWord(*block, block_header::kType);
      if ((type == TypeCode(BlockType::kInnerNode) || type == TypeCode(BlockType::kLeafNode)) &&
          tree_nodes_.count(b) == 0) {
        Report(b, "a node on the index's block list that is not in the tree");
      }
    }
    return status_;
  }

 private:
  // Smallest and greatest key below a node. While ok is false the range is unknown and the parent
  // skips its separator tests for that child, so one damaged node does not cause further reports
  // above it.
  struct Subtree {
    bool ok = false;
    std::vector<uint8_t> min;
    std::vector<uint8_t> max;
  };

  void Report(int32_t block, const std::string& what) {
    out_.push_back("block " + std::to_string(block) + ": " + what);
  }
  void Entry(const std::string& what) {
    out_.push_back("index entry " + PosText(cur_.IndexEntryPos) + ": " + what);
  }

  // Returns the cached block, reading it on first use. Null means a number outside 1..blocks_-1,
  // one above kMaxBlockNumber, or a failed read; only the failed read sets status_, and the first
  // one is kept. The pointer stays good while further blocks load, because inserting into a
  // std::map does not move its elements; Visit relies on this across its recursion.
  std::vector<uint8_t>* Load(int32_t block) {
    if (block < 1 || block >= blocks_ || block > kMaxBlockNumber) return nullptr;
    auto it = cache_.find(block);
    if (it != cache_.end()) return &it->second;
    std::vector<uint8_t> bytes(static_cast<size_t>(block_size_));
    const int16_t rc = ReadFileBytes(dos_, BlockFilePosition(block, block_size_), bytes);
    if (rc != kZvOk) {
      if (status_ == kZvOk) status_ = rc;
      return nullptr;
    }
    return &cache_.emplace(block, std::move(bytes)).first->second;
  }

  // Follows the next links from CurFirstBlock and expects each block to point back at the one
  // before, 0 for the first. A bad link or a repeated block ends the walk before the last-block
  // comparison, as the true end is then unknown. A wrong type or previous link is only reported,
  // and the walk goes on.
  void WalkBlockList() {
    int32_t prev = 0;
    int32_t at = cur_.CurFirstBlock;
    for (int32_t n = 0; at != 0; ++n) {
      if (n > blocks_) {
        Entry("the block list is longer than the file (a cycle)");
        return;
      }
      std::vector<uint8_t>* b = Load(at);
      if (b == nullptr) {
        Report(prev, "next block " + std::to_string(at) + " on the index's block list is outside the file");
        return;
      }
      if (!list_blocks_.insert(at).second) {
        Report(at, "reached twice on the index's block list (a cycle)");
        return;
      }
      const int16_t type = LoadWord(*b, block_header::kType);
      if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode) &&
          type != TypeCode(BlockType::kDupPool)) {
        Report(at, "type " + std::to_string(type) + " on the index's block list");
      }
      if (LoadLong(*b, block_header::kLink) != prev) {
        Report(at, "previous link " + std::to_string(LoadLong(*b, block_header::kLink)) + ", expected " +
                       std::to_string(prev));
      }
      prev = at;
      at = LoadLong(*b, block_header::kNextLink);
    }
    // For an empty list prev is still 0, so the entry's last block must be 0 too.
    if (cur_.CurLastBlock != prev) {
      Entry("LastIndexBlock " + std::to_string(cur_.CurLastBlock) + ", but the block list ends at " +
            std::to_string(prev));
    }
  }

  // Checks the subtree at block depth first, children left to right, so leaves and pairs are
  // collected in key order. A parent of 0 marks the root. result is filled only when the key range
  // could be established.
  void Visit(int32_t block, int32_t parent, int depth, Subtree& result) {
    if (depth >= kMaxTreeLevels) {
      Report(parent, "the tree is deeper than " + std::to_string(kMaxTreeLevels) + " levels");
      return;
    }
    std::vector<uint8_t>* loaded = Load(block);
    if (loaded == nullptr) {
      if (parent == 0)
        Entry("root " + std::to_string(block) + " is outside the file");
      else
        Report(parent, "child " + std::to_string(block) + " is outside the file");
      return;
    }
    // Stops the descent at a block already visited, whether through a loop or through two parents
    // sharing a child.
    if (!tree_nodes_.insert(block).second) {
      Report(block, "reached twice in the tree");
      return;
    }
    std::vector<uint8_t>& copy = *loaded;
    const NodeCells node(copy, cur_);
    if (!node.IsNode()) {
      Report(block, "type " + std::to_string(node.Type()) + " where a node is expected");
      return;
    }
    if (list_blocks_.count(block) == 0) Report(block, "a node that is not on the index's block list");
    if (node.Parent() != parent) {
      Report(block, "ParentNode " + std::to_string(node.Parent()) + ", expected " + std::to_string(parent));
    }
    const int32_t keys = node.KeyCount();
    const int32_t capacity = node.Capacity();
    // The counts must be proven in range before any cell is touched, since the key, pointer and
    // duplicate offsets below are computed from them.
    if (keys < 0 || keys > capacity) {
      Report(block, "KeyCount " + std::to_string(keys) + " outside 0.." + std::to_string(capacity));
      return;
    }
    // An inner node has one child more than it has keys: 3 keys separate 4 children. A leaf has
    // one record position per key.
    const int32_t expected_ptrs = node.Inner() ? keys + 1 : keys;
    if (node.PtrCount() != expected_ptrs) {
      Report(block, "PtrCount " + std::to_string(node.PtrCount()) + " with KeyCount " + std::to_string(keys));
      return;
    }
    if (keys == capacity) Report(block, "full: " + std::to_string(keys) + " keys");
    if (keys == 0) Report(block, "holds no keys");
    // The half-full rule applies to leaves other than the root, rounded down: with a LeafCapacity
    // of 9, 4 keys pass and 3 are reported.
    if (!node.Inner() && parent != 0 && keys < cur_.LeafCapacity / 2) {
      Report(block, "a leaf with " + std::to_string(keys) + " keys, fewer than " +
                        std::to_string(cur_.LeafCapacity / 2));
    }
    // Equal neighbours are reported too: a key stands once in the tree, and its further records
    // hang on its duplicate list.
    for (int32_t i = 0; i + 1 < keys; ++i) {
      if (CompareIndexKeys(s_, node.Key(i), node.Key(i + 1)) >= 0)
        Report(block, "key " + std::to_string(i + 2) + " does not sort after key " + std::to_string(i + 1));
    }
    const std::span<const uint8_t> bytes(copy);
    const size_t kl = static_cast<size_t>(cur_.CurKeyLength);
    // Cells past the counts must be zero. With capacity 10, 7 keys and a key length of 20, that is
    // 60 bytes of key cells, plus the pointer cells left over and, in a leaf, 3 duplicate cells.
    bool unused_zero =
        AllZero(bytes.subspan(node.KeyOffset(keys), static_cast<size_t>(capacity - keys) * kl)) &&
        AllZero(bytes.subspan(node.PtrOffset(expected_ptrs),
                              static_cast<size_t>(node.PtrCells() - expected_ptrs) * 4));
    if (!node.Inner())
      unused_zero = unused_zero &&
                    AllZero(bytes.subspan(node.DupOffset(keys), static_cast<size_t>(capacity - keys) * 4));
    if (!unused_zero) Report(block, "unused cells are not zero");
    if (keys == 0) return;
    const auto key_bytes = [&](int32_t i) { return std::vector<uint8_t>(node.Key(i), node.Key(i) + kl); };

    if (!node.Inner()) {
      // The first leaf reached sets the depth that all later ones must share.
      if (leaf_depth_ < 0) leaf_depth_ = depth;
      if (depth != leaf_depth_) {
        Report(block,
               "a leaf at depth " + std::to_string(depth) + ", others at " + std::to_string(leaf_depth_));
      }
      leaves_.push_back(block);
      for (int32_t i = 0; i < keys; ++i) {
        if (node.Ptr(i) == 0) Report(block, "record position of key " + std::to_string(i + 1) + " is 0");
        // The leaf's own record position goes in before those of the key's duplicate list, which
        // CheckList appends under the same key, so pairs stay in index order.
        if (pairs_ != nullptr) pairs_->push_back({key_bytes(i), node.Ptr(i)});
        const BlockPos head = node.Dup(i);
        if (head == 0) continue;
        if (cur_.CurUnique != 0)
          Report(block, "a duplicate list in a unique index (key " + std::to_string(i + 1) + ")");
        CheckList(block, i, head, key_bytes(i));
      }
      result = {true, key_bytes(0), key_bytes(keys - 1)};
      return;
    }

    Subtree first;
    // Each separator equals the greatest key of the child to its left, and the next child lies
    // wholly above it. With separators 10 and 20, child 0 must end at exactly 10, child 1 must
    // start above 10 and end at exactly 20, and child 2 must start above 20; the last child has no
    // upper separator.
    for (int32_t i = 0; i < expected_ptrs; ++i) {
      Subtree child;
      Visit(node.Ptr(i), block, depth + 1, child);
      if (!child.ok) continue;
      if (i < keys && CompareIndexKeys(s_, child.max.data(), node.Key(i)) != 0) {
        Report(block, "separator " + std::to_string(i + 1) + " is not the greatest key of child " +
                          std::to_string(i) + " (block " + std::to_string(node.Ptr(i)) + ")");
      }
      if (i > 0 && CompareIndexKeys(s_, child.min.data(), node.Key(i - 1)) <= 0) {
        Report(block, "child " + std::to_string(i) + " (block " + std::to_string(node.Ptr(i)) +
                          ") holds a key not greater than separator " + std::to_string(i));
      }
      if (i == 0) first = child;
      // The node's range runs from its first child's minimum to its last child's maximum, so both
      // must be known. An unknown child in between does not matter.
      if (i == expected_ptrs - 1 && first.ok) result = {true, first.min, child.max};
    }
  }

  // Follows one key's duplicate list through the pool blocks, checking links, sequence numbers
  // from 0, data bounds and CRC. It stops as soon as an element cannot be trusted to locate its
  // data or successor.
  void CheckList(int32_t leaf, int32_t key_index, BlockPos head, const std::vector<uint8_t>& key) {
    const std::string which = "duplicate list of key " + std::to_string(key_index + 1);
    // The head element points back at the index entry rather than at 0, because CheckPoolBlocks
    // takes a zero ElemPrev as the mark of a free descriptor.
    BlockPos expected_prev = cur_.IndexEntryPos;
    BlockPos at = head;
    for (int32_t seq = 0; at != 0; ++seq) {
      if (seq > blocks_) {
        Report(leaf, which + " is longer than the file (a cycle)");
        return;
      }
      const int32_t block = BlockOfPos(at);
      // A position is accepted only if it falls exactly on a descriptor. If elements were 32 bytes
      // long, a rel of 64 would be descriptor 2 and a rel of 70 would be refused.
      const int32_t rel = OffsetOfPos(at) - static_cast<int32_t>(pool_block::kDescriptors);
      std::vector<uint8_t>* b = Load(block);
      if (b == nullptr || rel < 0 || rel % static_cast<int32_t>(element::kSize) != 0 ||
          rel / static_cast<int32_t>(element::kSize) >= descriptors_) {
        Report(leaf, which + ": element " + PosText(at) + " is not a descriptor of a block of the file");
        return;
      }
      if (LoadWord(*b, block_header::kType) != TypeCode(BlockType::kDupPool)) {
        Report(block, which + " (leaf " + std::to_string(leaf) + "): element " + PosText(at) +
                          " is not in a pool block");
        return;
      }
      // The set spans all lists of the index, so an element shared by two keys is caught as well
      // as a loop within one list. CheckPoolBlocks later uses it to find descriptors that no list
      // reaches.
      if (!elements_.insert(at).second) {
        Report(block, which + " (leaf " + std::to_string(leaf) + "): element " + PosText(at) +
                          " reached twice (a cycle or a shared element)");
        return;
      }
      if (list_blocks_.count(block) == 0) Report(block, "a pool block that is not on the index's block list");
      const auto d = static_cast<size_t>(OffsetOfPos(at));
      const int32_t prev = LoadLong(*b, d + element::kPrev);
      const int32_t data = LoadLong(*b, d + element::kData);
      const int32_t bytes = LoadLong(*b, d + element::kBytes);
      const std::string elem =
          "element " + PosText(at) + " of the " + which + " in leaf " + std::to_string(leaf);
      if (prev != expected_prev)
        Report(block, elem + ": ElemPrev " + PosText(prev) + ", expected " + PosText(expected_prev));
      if (LoadWord(*b, d + element::kSeq) != seq) {
        Report(block, elem + ": ElemSeq " + std::to_string(LoadWord(*b, d + element::kSeq)) + ", expected " +
                          std::to_string(seq));
      }
      // Computed in 64 bits because a damaged unused count could overflow 32. For a block of 4096
      // bytes with 1000 unused, the data ends at 3096 and a 40-byte element may start at 3056 at
      // the latest. A negative count puts used_end past the block and is refused. These bounds
      // must hold before the CRC and the positions are read.
      const int64_t used_end = static_cast<int64_t>(block_size_) - LoadLong(*b, pool_block::kUnusedBytes);
      if (bytes <= 0 || bytes % 4 != 0 || data < data_start_ || data > used_end - bytes ||
          used_end > block_size_) {
        Report(block, elem + ": ElemData " + std::to_string(data) + " / ElemBytes " + std::to_string(bytes) +
                          " outside the used data area");
        return;
      }
      int32_t crc = 0;
      CrcUpdate(b->data() + data, bytes, crc);
      if (crc != LoadLong(*b, d + element::kCrc)) Report(block, elem + ": ElemCrc does not match its data");
      if (LoadLong(*b, d + element::kTotal) < bytes) Report(block, elem + ": ElemTotal below ElemBytes");
      // The data is an array of 4-byte record positions, so 12 bytes hold three records of this
      // key.
      for (int32_t i = 0; i < bytes; i += 4) {
        const int32_t pos = LoadLong(*b, static_cast<size_t>(data + i));
        if (pos == 0) Report(block, elem + ": record position 0 at byte " + std::to_string(i));
        if (pairs_ != nullptr) pairs_->push_back({key, pos});
      }
      expected_prev = at;
      at = LoadLong(*b, d + element::kNext);
    }
  }

  // Compares the sibling links with the leaf order found by the descent. If that order was 5, 9,
  // 7, leaf 9 must name 5 as previous and 7 as next; the outer ends must hold 0.
  void CheckLeafChain() {
    for (size_t i = 0; i < leaves_.size(); ++i) {
      std::vector<uint8_t>* b = Load(leaves_[i]);
      if (b == nullptr) continue;
      const NodeCells leaf(*b, cur_);
      const int32_t want_prev = i > 0 ? leaves_[i - 1] : 0;
      const int32_t want_next = i + 1 < leaves_.size() ? leaves_[i + 1] : 0;
      if (leaf.PrevLeaf() != want_prev)
        Report(leaves_[i],
               "PrevLeaf " + std::to_string(leaf.PrevLeaf()) + ", expected " + std::to_string(want_prev));
      if (leaf.NextLeaf() != want_next)
        Report(leaves_[i],
               "NextLeaf " + std::to_string(leaf.NextLeaf()) + ", expected " + std::to_string(want_next));
      if (want_next != 0) {
        std::vector<uint8_t>* n = Load(want_next);
        if (n == nullptr) continue;
        const NodeCells next(*n, cur_);
        // Tests the order across the leaf boundary directly, so it is still checked where Visit
        // skipped a separator test because a child's range was unknown.
        if (leaf.KeyCount() > 0 && next.KeyCount() > 0 &&
            CompareIndexKeys(s_, leaf.Key(leaf.KeyCount() - 1), next.Key(0)) >= 0) {
          Report(want_next, "first key does not sort after the last key of the previous leaf " +
                                std::to_string(leaves_[i]));
        }
      }
    }
  }

  // Checks pool blocks from the block's side: every descriptor is either all zero or on a list
  // CheckList followed, and the data areas fill the block from data_start_ without gaps or
  // overlaps.
  void CheckPoolBlocks() {
    if (descriptors_ == 0) return;
    for (int32_t block : list_blocks_) {
      std::vector<uint8_t>* b = Load(block);
      if (b == nullptr || LoadWord(*b, block_header::kType) != TypeCode(BlockType::kDupPool)) continue;
      const int32_t unused = LoadLong(*b, pool_block::kUnusedBytes);
      if (unused < 0 || unused > block_size_ - data_start_) {
        Report(block, "unused-byte count " + std::to_string(unused) + " outside the data area");
        continue;
      }
      std::vector<std::pair<int32_t, int32_t>> areas;  // (ElemData, ElemBytes) of the descriptors in use
      for (int32_t k = 0; k < descriptors_; ++k) {
        const auto d = static_cast<size_t>(DescriptorOffset(k));
        const std::span<const uint8_t> cell = std::span<const uint8_t>(*b).subspan(d, element::kSize);
        if (LoadLong(cell, element::kPrev) == 0) {
          if (!AllZero(cell)) Report(block, "free descriptor " + std::to_string(k) + " is not zero");
          continue;
        }
        // The key is rebuilt from block and descriptor offset, the same form of position CheckList
        // stored.
        if (elements_.count(MakeBlockPos(block, static_cast<int32_t>(d))) == 0)
          Report(block, "descriptor " + std::to_string(k) + " is in use but on no duplicate list");
        if (LoadWord(cell, element::kUnusedWord) != 0 ||
            !AllZero(cell.subspan(element::kUnusedTail, element::kUnusedTailWidth)))
          Report(block, "unused bytes of descriptor " + std::to_string(k) + " are not zero");
        areas.emplace_back(LoadLong(cell, element::kData), LoadLong(cell, element::kBytes));
      }
      // Sorted by start, each area must begin where the one before ended. With data_start_ 200,
      // areas (200, 40) and (240, 8) move end to 240 and then 248, and the unused count must be
      // the block size less 248.
      std::sort(areas.begin(), areas.end());
      int64_t end = data_start_;  // 64 bits: crafted element sizes may add up beyond a long
      for (const auto& [data, bytes] : areas) {
        if (data != end) {
          Report(block, "data areas are not packed: an element starts at " + std::to_string(data) +
                            ", expected " + std::to_string(end));
        }
        // Continues from where the element really starts, so one gap is reported once and not
        // again for each later element. A negative size counts as 0 and cannot move end backwards.
        end = int64_t{data} + std::max(bytes, 0);
      }
      if (end != int64_t{block_size_} - unused) {
        Report(block, "unused-byte count " + std::to_string(unused) + ", but the data ends at " +
                          std::to_string(end));
      }
      // Damaged sizes can put end outside the block, so it is bounded before the subspan is taken.
      // An end equal to the block size leaves nothing to test.
      if (end >= data_start_ && end <= block_size_ &&
          !AllZero(std::span<const uint8_t>(*b).subspan(static_cast<size_t>(end))))
        Report(block, "bytes after the data are not zero");
    }
  }

  const Session& s_;
  const CurrentIndexValues& cur_;
  int16_t dos_;
  int32_t block_size_;
  int32_t blocks_;
  std::vector<std::string>& out_;
  std::vector<IndexPair>* pairs_;
  int16_t status_ = kZvOk;
  int32_t descriptors_ = 0;
  int32_t data_start_ = 0;
  // Blocks stay here for the whole check, so the passes all judge the same bytes and a block is
  // read successfully only once.
  std::map<int32_t, std::vector<uint8_t>> cache_;
  std::set<int32_t> list_blocks_;
  std::set<int32_t> tree_nodes_;
  std::set<BlockPos> elements_;
  // Leaves with at least one key, left to right as the descent met them.
  std::vector<int32_t> leaves_;
  int leaf_depth_ = -1;
};

}  // namespace

// Appends to violations but clears pairs first; pairs may be null when only the structure matters.
// A missing index is returned as a status, while an impossible key geometry becomes a violation
// with kZvOk, and no lock is taken in either case.
[[nodiscard]] int16_t CheckIndex(const Session& s, std::vector<std::string>& violations,
                                 std::vector<IndexPair>* pairs) {
  if (pairs != nullptr) pairs->clear();
  int16_t rc = CheckIndexGeometry(s);
  if (rc == kZvNoSuchIndex) return rc;
  if (rc != kZvOk) {
    violations.push_back("index entry " + PosText(s.Current.IndexEntryPos) + ": impossible key geometry");
    return kZvOk;
  }
  // A reader of the tree holds the header lock, as every writer of one does (see LockIndexEntry).
  if ((rc = LockHeader(s)) != kZvOk) return rc;
  rc = LockIndexEntry(s);
  if (rc == kZvOk) {
    rc = Checker(s, violations, pairs).Run();
    UnlockIndexEntry(s);
  }
  // Reached whether or not the entry lock was obtained, so the header lock is released on both
  // paths, after the entry lock when there was one.
  UnlockHeader(s);
  return rc;
}

}  // namespace zolva

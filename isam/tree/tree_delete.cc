#include "isam/tree/tree_delete.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/dup_list.h"
#include "isam/tree/index_blocks.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_insert.h"
#include "isam/tree/tree_node.h"
#include "isam/tree/tree_search.h"

namespace zolva {

namespace {

int64_t At(const Session& s, int32_t block, size_t offset) {
  return BlockFilePosition(block, s.BlockSize()) + static_cast<int64_t>(offset);
}

// The cells of one or two nodes laid end to end.
struct Cells {
  explicit Cells(int32_t key_length) : key_length(static_cast<size_t>(key_length)) {}
  size_t key_length;
  std::vector<uint8_t> keys;
  std::vector<int32_t> ptrs;
  std::vector<int32_t> dups;
  void AppendKey(const uint8_t* key) { keys.insert(keys.end(), key, key + key_length); }
  void Append(const NodeCells& node) {
    for (int32_t i = 0; i < node.KeyCount(); ++i) {
      AppendKey(node.Key(i));
      if (!node.Inner()) dups.push_back(node.Dup(i));
    }
    for (int32_t i = 0; i < node.PtrCount(); ++i)
      ptrs.push_back(node.Ptr(i));
  }
  const uint8_t* Key(int32_t i) const { return keys.data() + static_cast<size_t>(i) * key_length; }
};

// Reads the node and checks that it is one of the expected type with counts that fit.
[[nodiscard]] int16_t ReadNode(const Session& s, int32_t block, bool inner) {
  if (!BlockInFile(s, block)) return Corrupt(kZvBadBlock, block, "a tree node's block is outside the file");
  int16_t rc = TransferBlock(s, block, 1, kNoLock);
  if (rc != kZvOk) return rc;
  const NodeCells node(NodeBuffer(s), s.Current);
  if ((rc = node.Validate()) != kZvOk)
    return Corrupt(rc, block, "the tree node's type or counts are damaged");
  if (node.Inner() != inner)
    return Corrupt(kZvBadBlock, block,
                   inner ? "a leaf where an inner node belongs" : "an inner node where a leaf belongs");
  return kZvOk;
}

// Rewrites the node with keys [from, from + keys) and pointers [from_ptr, from_ptr + ptrs) of `all`.
[[nodiscard]] int16_t WriteNode(const Session& s, int32_t block, bool inner, const Cells& all, int32_t from,
                                int32_t keys, int32_t from_ptr, int32_t ptrs) {
  int16_t rc = ReadNode(s, block, inner);
  if (rc != kZvOk) return rc;
  NodeCells node(NodeBuffer(s), s.Current);
  node.ClearCells();
  const auto kl = static_cast<size_t>(s.Current.CurKeyLength);
  for (int32_t i = 0; i < keys; ++i) {
    std::memcpy(node.Key(i), all.Key(from + i), kl);
    if (!inner) node.SetDup(i, all.dups[static_cast<size_t>(from + i)]);
  }
  for (int32_t i = 0; i < ptrs; ++i)
    node.SetPtr(i, all.ptrs[static_cast<size_t>(from_ptr + i)]);
  node.SetCounts(keys, ptrs);
  return TransferBlock(s, block, 0, kNoLock);
}

// Reads the parent and checks that key number separator_no lies between left and right.
[[nodiscard]] int16_t ReadParentOf(const Session& s, int32_t parent, int32_t separator_no, int32_t left,
                                   int32_t right) {
  int16_t rc = ReadNode(s, parent, true);
  if (rc != kZvOk) return rc;
  const NodeCells p(NodeBuffer(s), s.Current);
  if (separator_no < 1 || separator_no > p.KeyCount() || p.Ptr(separator_no - 1) != left ||
      p.Ptr(separator_no) != right) {
    return kZvInvalid;
  }
  return kZvOk;
}

[[nodiscard]] int16_t CheckPair(const Session& s, int32_t left, int32_t right, NodeHeader& hl, NodeHeader& hr,
                                int32_t& parent) {
  int16_t rc = ReadNodeHeader(s, left, hl);
  if (rc == kZvOk) rc = ReadNodeHeader(s, right, hr);
  if (rc != kZvOk) return rc;
  if (hl.parent != hr.parent || hl.inner != hr.inner || hl.parent == 0 || left == right) return kZvInvalid;
  parent = hl.parent;
  return kZvOk;
}

// After the greatest key of a leaf has gone, the separator that bounds the leaf's subtree on the right
// (in the lowest ancestor where the path went left of a key) takes the leaf's new greatest key.
[[nodiscard]] int16_t UpdateSeparator(const Session& s, int32_t leaf, const uint8_t* key) {
  const CurrentIndexValues& cur = s.Current;
  int32_t node = leaf;
  for (int level = cur.SearchDepth - 1; level >= 0; --level) {
    NodeHeader h;
    int16_t rc = ReadNodeHeader(s, node, h);
    if (rc != kZvOk) return rc;
    const int16_t p = cur.SearchPath[static_cast<size_t>(level)];
    if (p < 0) {
      if ((rc = ReadNode(s, h.parent, true)) != kZvOk) return rc;
      NodeCells up(NodeBuffer(s), s.Current);
      if (-p > up.KeyCount() || up.Ptr(-p - 1) != node) return kZvInvalid;
      std::memcpy(up.Key(-p - 1), key, static_cast<size_t>(cur.CurKeyLength));
      return TransferBlock(s, h.parent, 0, kNoLock);
    }
    node = h.parent;
  }
  return kZvOk;
}

// Takes keys from a sibling or merges with one, from the under-full leaf up along the search path.
[[nodiscard]] int16_t Rebalance(const Session& s, int32_t leaf) {
  CurrentIndexValues& cur = s.Current;
  int32_t node = leaf;
  int level = cur.SearchDepth - 1;
  int32_t minimum = cur.LeafCapacity / 2;
  NodeHeader h;
  int16_t rc = ReadNodeHeader(s, node, h);
  if (rc != kZvOk) return rc;
  int32_t parent = h.parent;
  for (; level >= 0; --level) {
    const int16_t p = cur.SearchPath[static_cast<size_t>(level)];
    int32_t left = 0;
    int32_t right = 0;
    int16_t lk = 0;
    int16_t lp = 0;
    int16_t rk = 0;
    int16_t rp = 0;
    rc = GetSiblings(s, parent, p, node, left, lk, lp, right, rk, rp);
    if (rc != kZvOk) return rc;
    const int32_t c = p < 0 ? -p - 1 : p;
    int32_t up = parent;
    int16_t keys = 0;
    int16_t ptrs = 0;
    if (left != 0 && lk > minimum)
      rc = RedistributeNodes(s, c, left, node, up, keys, ptrs);
    else if (right != 0 && rk > minimum)
      rc = RedistributeNodes(s, c + 1, node, right, up, keys, ptrs);
    else if (left != 0)
      rc = MergeNodes(s, c, left, node, up, keys, ptrs);
    else if (right != 0)
      rc = MergeNodes(s, c + 1, node, right, up, keys, ptrs);
    else
      rc = kZvInvalid;  // an inner node with a single child below the root
    if (rc != kZvOk) return rc;

    minimum = cur.CurInnerSplit;
    NodeHeader ph;
    if ((rc = ReadNodeHeader(s, parent, ph)) != kZvOk) return rc;
    if (ph.keys > minimum) return kZvOk;
    if (level == 0 || parent == cur.CurRoot) {
      if (ph.keys > 0) return kZvOk;
      // The root is left with one child: that child becomes the root.
      if ((rc = ReadNode(s, parent, true)) != kZvOk) return rc;
      const int32_t child = NodeCells(NodeBuffer(s), s.Current).Ptr(0);
      if ((rc = ExpectNodeBlock(s, child, 0)) != kZvOk) return rc;
      rc = WriteRootNode(s, child);
      if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, child, node::kParentNode), 0);
      if (rc == kZvOk) rc = ReleaseIndexBlock(s, parent, TypeCode(BlockType::kInnerNode));
      return rc;
    }
    node = parent;
    parent = ph.parent;
  }
  return kZvOk;
}

// `changed` is set as soon as the tree or a list may have been written.
[[nodiscard]] int16_t DeleteLocked(const Session& s, const uint8_t* key, BlockPos target, bool& changed) {
  CurrentIndexValues& cur = s.Current;
  if (cur.CurRoot == 0) return kZvInvalid;
  int32_t leaf = cur.CurRoot;
  int cmp = 0;
  int16_t rc = DescendToLeaf(s, leaf, key, kSearchFirstNotSmaller, cmp);
  if (rc != kZvOk) return rc;
  if (cmp != 0) return kZvInvalid;
  const int16_t key_no = cur.SearchPath[static_cast<size_t>(cur.SearchDepth)];
  NodeCells cells(NodeBuffer(s), s.Current);
  const BlockPos pos = cells.Ptr(key_no - 1);
  BlockPos head = cells.Dup(key_no - 1);

  if (head != 0) {
    // The key keeps its leaf entry: the target leaves the list, or, when the leaf holds the target, the
    // list's first position takes its place in the leaf.
    BlockPos remove = target;
    BlockPos in_leaf = pos;
    if (pos == target) {
      DupElement first;
      if ((rc = ReadDupElement(s, head, first)) != kZvOk) return rc;
      if (first.bytes < 4)
        return Corrupt(kZvBadBlock, BlockOfPos(head), "a duplicate list's first element is empty");
      if ((rc = ReadFileLong(s.Dos(), At(s, BlockOfPos(head), 0) + first.data, remove)) != kZvOk) return rc;
      if (remove == 0)
        return Corrupt(kZvBadBlock, BlockOfPos(head), "a duplicate list holds record position 0");
      in_leaf = remove;
    }
    const BlockPos old_head = head;
    rc = RemoveFromDupList(s, head, remove);
    changed = rc != kZvInvalid;  // -254: the position is in no list, nothing was written
    if (rc != kZvOk) return rc;
    // Only the cells that change are written: the leaf's record when it was the target, the head when
    // the list's first element went.
    if (in_leaf == pos && head == old_head) return kZvOk;
    return SetLeafEntry(s, leaf, key_no, in_leaf != pos ? &in_leaf : nullptr,
                        head != old_head ? &head : nullptr);
  }

  if (pos != target) return kZvInvalid;
  const bool was_last = key_no == cells.KeyCount();
  int32_t removed = 0;
  int16_t keys = 0;
  int16_t ptrs = 0;
  changed = true;
  NodeChange changed_cells;
  rc = NodeRemoveAt(s, key_no, nullptr, removed, keys, ptrs, &changed_cells);
  if (rc == kZvOk) rc = WriteNodeChange(s, leaf, changed_cells);
  if (rc != kZvOk) return rc;
  if (leaf == cur.CurRoot) {
    if (keys > 0) return kZvOk;
    rc = WriteRootNode(s, 0);
    if (rc == kZvOk) rc = ReleaseIndexBlock(s, leaf, TypeCode(BlockType::kLeafNode));
    return rc;
  }
  if (was_last && keys > 0) {
    std::vector<uint8_t> greatest(cells.Key(keys - 1), cells.Key(keys - 1) + cur.CurKeyLength);
    if ((rc = UpdateSeparator(s, leaf, greatest.data())) != kZvOk) return rc;
  }
  if (keys < cur.LeafCapacity / 2) return Rebalance(s, leaf);
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t GetSiblings(const Session& s, int32_t parent, int16_t path_entry, int32_t node,
                                  int32_t& left, int16_t& left_keys, int16_t& left_ptrs, int32_t& right,
                                  int16_t& right_keys, int16_t& right_ptrs) {
  left = right = 0;
  left_keys = left_ptrs = right_keys = right_ptrs = 0;
  const int32_t a = std::abs(static_cast<int32_t>(path_entry));
  if (a < 1 || a > s.Current.InnerCapacity) return kZvInvalid;
  const int32_t child = path_entry < 0 ? a - 1 : a;
  int16_t rc = ReadNode(s, parent, true);
  if (rc != kZvOk) return rc;
  const NodeCells p(NodeBuffer(s), s.Current);
  if (child > p.KeyCount() || p.Ptr(child) != node) return kZvInvalid;
  const int32_t left_block = child > 0 ? p.Ptr(child - 1) : 0;
  const int32_t right_block = child < p.KeyCount() ? p.Ptr(child + 1) : 0;
  NodeHeader h;
  if (left_block != 0) {
    if ((rc = ReadNodeHeader(s, left_block, h)) != kZvOk) return rc;
    left = left_block;
    left_keys = h.keys;
    left_ptrs = h.ptrs;
  }
  if (right_block != 0) {
    if ((rc = ReadNodeHeader(s, right_block, h)) != kZvOk) return rc;
    right = right_block;
    right_keys = h.keys;
    right_ptrs = h.ptrs;
  }
  return kZvOk;
}

[[nodiscard]] int16_t MergeNodes(const Session& s, int32_t separator_no, int32_t left, int32_t right,
                                 int32_t& parent, int16_t& key_count, int16_t& ptr_count) {
  const CurrentIndexValues& cur = s.Current;
  NodeHeader hl;
  NodeHeader hr;
  int16_t rc = CheckPair(s, left, right, hl, hr, parent);
  if (rc != kZvOk) return rc;
  const bool inner = hl.inner != 0;
  const int32_t capacity = inner ? cur.InnerCapacity : cur.LeafCapacity;
  // A merged node must keep room for one more key, or the next insertion into it would overflow.
  if (hl.keys + hr.keys + (inner ? 1 : 0) >= capacity)
    return RedistributeNodes(s, separator_no, left, right, parent, key_count, ptr_count);

  if ((rc = ReadParentOf(s, parent, separator_no, left, right)) != kZvOk) return rc;
  Cells all(s.Current.CurKeyLength);
  all.AppendKey(NodeCells(NodeBuffer(s), s.Current).Key(separator_no - 1));  // cell 0: the separator
  int32_t removed = 0;
  rc = NodeRemoveAt(s, separator_no, nullptr, removed, key_count, ptr_count);
  if (rc == kZvOk) rc = TransferBlock(s, parent, 0, kNoLock);
  if (rc != kZvOk) return rc;

  Cells merged(s.Current.CurKeyLength);
  if ((rc = ReadNode(s, left, inner)) != kZvOk) return rc;
  merged.Append(NodeCells(NodeBuffer(s), s.Current));
  if (inner) merged.AppendKey(all.Key(0));
  if ((rc = ReadNode(s, right, inner)) != kZvOk) return rc;
  const NodeCells r(NodeBuffer(s), s.Current);
  const int32_t after = r.NextLeaf();
  merged.Append(r);

  const auto keys = static_cast<int32_t>(merged.ptrs.size()) - (inner ? 1 : 0);
  rc = WriteNode(s, left, inner, merged, 0, keys, 0, static_cast<int32_t>(merged.ptrs.size()));
  if (rc != kZvOk) return rc;
  if (inner) {
    if ((rc = TransferBlock(s, left, 1, kNoLock)) == kZvOk) rc = ReparentChildren(s, left);
  } else {
    rc = WriteFileLong(s.Dos(), At(s, left, node::kNextLeaf), after);
    if (rc == kZvOk && after != 0) {
      rc = ExpectNodeBlock(s, after, TypeCode(BlockType::kLeafNode));
      if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, after, node::kPrevLeaf), left);
    }
  }
  if (rc != kZvOk) return rc;
  return ReleaseIndexBlock(s, right, TypeCode(inner ? BlockType::kInnerNode : BlockType::kLeafNode));
}

[[nodiscard]] int16_t RedistributeNodes(const Session& s, int32_t separator_no, int32_t left, int32_t right,
                                        int32_t& parent, int16_t& key_count, int16_t& ptr_count) {
  const CurrentIndexValues& cur = s.Current;
  NodeHeader hl;
  NodeHeader hr;
  int16_t rc = CheckPair(s, left, right, hl, hr, parent);
  if (rc != kZvOk) return rc;
  const bool inner = hl.inner != 0;
  const int32_t capacity = inner ? cur.InnerCapacity : cur.LeafCapacity;

  if ((rc = ReadParentOf(s, parent, separator_no, left, right)) != kZvOk) return rc;
  std::vector<uint8_t> separator(
      NodeCells(NodeBuffer(s), s.Current).Key(separator_no - 1),
      NodeCells(NodeBuffer(s), s.Current).Key(separator_no - 1) + cur.CurKeyLength);
  Cells all(s.Current.CurKeyLength);
  if ((rc = ReadNode(s, left, inner)) != kZvOk) return rc;
  const int32_t left_ptrs_before = NodeCells(NodeBuffer(s), s.Current).PtrCount();
  all.Append(NodeCells(NodeBuffer(s), s.Current));
  if (inner) all.AppendKey(separator.data());
  if ((rc = ReadNode(s, right, inner)) != kZvOk) return rc;
  all.Append(NodeCells(NodeBuffer(s), s.Current));

  const auto total = static_cast<int32_t>(all.keys.size() / static_cast<size_t>(cur.CurKeyLength));
  const int32_t target = (total + 1) / 2;
  // Keys each node keeps: for inner nodes the key at `target - 1` moves up between them.
  const int32_t left_keys = inner ? target - 1 : target;
  const int32_t right_keys = total - target;
  if (inner ? total <= cur.CurInnerSplit : target < cur.LeafCapacity / 2) return kZvInvalid;
  if (left_keys >= capacity || right_keys >= capacity || right_keys < (inner ? 0 : 1)) return kZvInvalid;
  std::vector<uint8_t> new_separator(all.Key(target - 1), all.Key(target - 1) + cur.CurKeyLength);

  const int32_t left_ptrs = target;  // inner: target - 1 keys and target children; leaf: target of each
  const int32_t right_ptrs = inner ? right_keys + 1 : right_keys;
  rc = WriteNode(s, left, inner, all, 0, left_keys, 0, left_ptrs);
  if (rc == kZvOk) rc = WriteNode(s, right, inner, all, target, right_keys, target, right_ptrs);
  if (rc != kZvOk) return rc;
  if (inner) {
    // Children that changed node get their new parent.
    for (int32_t i = 0; i < left_ptrs + right_ptrs && rc == kZvOk; ++i) {
      const bool now_left = i < left_ptrs;
      const bool was_left = i < left_ptrs_before;
      if (now_left == was_left) continue;
      const int32_t child = all.ptrs[static_cast<size_t>(i)];
      rc = ExpectNodeBlock(s, child, 0);
      if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, child, node::kParentNode), now_left ? left : right);
    }
    if (rc != kZvOk) return rc;
  }

  if ((rc = ReadParentOf(s, parent, separator_no, left, right)) != kZvOk) return rc;
  NodeCells p(NodeBuffer(s), s.Current);
  std::memcpy(p.Key(separator_no - 1), new_separator.data(), new_separator.size());
  key_count = p.KeyCount();
  ptr_count = p.PtrCount();
  return TransferBlock(s, parent, 0, kNoLock);
}

[[nodiscard]] int16_t DeleteKey(const Session& s, const uint8_t* key, BlockPos record) {
  int16_t rc = CheckIndexGeometry(s);
  if (rc != kZvOk) return rc;
  rc = LockIndexEntry(s);
  if (rc != kZvOk) return rc;
  bool changed = false;
  rc = DeleteLocked(s, key, record, changed);
  // A change that failed half-way still changed the index: cursors must not trust it any more.
  if (changed) {
    const int16_t counted = CountIndexChange(s);
    if (rc == kZvOk) rc = counted;
  }
  UnlockIndexEntry(s);
  return rc;
}

}  // namespace zolva

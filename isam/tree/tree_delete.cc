#include "isam/tree/tree_delete.h"

#include <cstdlib>
#include <span>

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

// The checks ReadNode makes of a node's counts, made from its header (CheckPair's) for a node whose cells
// are read straight from its block into its sibling's image.
[[nodiscard]] int16_t CheckCounts(const Session& s, int32_t block, const NodeHeader& h) {
  const bool inner = h.inner != 0;
  const int32_t capacity = inner ? s.Current.InnerCapacity : s.Current.LeafCapacity;
  if (h.keys < 0 || h.keys > capacity || h.ptrs != h.keys + (inner ? 1 : 0))
    return Corrupt(kZvBadBlock, block, "the tree node's type or counts are damaged");
  return kZvOk;
}

// Writes the key (KeyLength bytes) over key number separator_no of the parent, in place.
[[nodiscard]] int16_t WriteSeparator(const Session& s, int32_t parent, int32_t separator_no,
                                     const uint8_t* key) {
  const int32_t kl = s.Current.CurKeyLength;
  return WriteFileBytes(s.Dos(), At(s, parent, static_cast<size_t>(KeyOffsetInNode(separator_no - 1, kl))),
                        std::span<const uint8_t>(key, static_cast<size_t>(kl)));
}

// Writes `parent` into ParentNode of children [from, to) of the inner node in BlockBuffer.
[[nodiscard]] int16_t ReparentRange(const Session& s, int32_t from, int32_t to, int32_t parent) {
  const NodeCells n(NodeBuffer(s), s.Current);
  int16_t rc = kZvOk;
  for (int32_t i = from; i < to && rc == kZvOk; ++i) {
    const int32_t child = n.Ptr(i);
    rc = ExpectNodeBlock(s, child, 0);
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, child, node::kParentNode), parent);
  }
  return rc;
}

// Two siblings whose keys are shared out anew: the parent's key number separator_no lies between them,
// and their key counts are those before the change.
struct SiblingPair {
  bool inner;
  int32_t separator_no;
  int32_t left;
  int32_t right;
  int32_t parent;
  int32_t left_keys;
  int32_t right_keys;
};

// Reads a node into BlockBuffer for a change of its cells by runs, and starts its node change with the
// counts (and the leaf links, when they change too).
[[nodiscard]] int16_t ReadForChange(const Session& s, int32_t block, bool inner, std::span<uint8_t>& image,
                                    NodeChange& change, bool with_links = false) {
  const int16_t rc = ReadNode(s, block, inner);
  if (rc != kZvOk) return rc;
  image = NodeBuffer(s);
  change = {};
  change.image = image;
  change.Add(node::kKeyCount, with_links ? node::kNextLeaf + 4 : node::kPtrCount + 2);
  return kZvOk;
}

// Left takes m keys from the start of right. A leaf takes right's first m cells, and its new greatest key
// becomes the separator; an inner node takes the separator, right's first m - 1 keys and first m
// children, and right's key m - 1 goes up. Right's other cells move down to its start. Each node changes
// in its image by whole runs of cells and is written as a node change; the cells that come over and the
// separator are read straight from their blocks.
[[nodiscard]] int16_t TakeFromRight(const Session& s, const SiblingPair& pair, int32_t m) {
  const int32_t lk = pair.left_keys;
  const int32_t rk = pair.right_keys;
  std::span<uint8_t> b;
  NodeChange change;
  int16_t rc = ReadForChange(s, pair.left, pair.inner, b, change);
  if (rc != kZvOk) return rc;
  NodeCells l(b, s.Current);
  if (pair.inner) {
    rc = FetchCells(s, pair.parent, l.Keys(), pair.separator_no - 1, pair.separator_no, b, lk);
    if (rc == kZvOk) rc = FetchCells(s, pair.right, l.Keys(), 0, m - 1, b, lk + 1);
    if (rc == kZvOk) rc = FetchCells(s, pair.right, l.Ptrs(), 0, m, b, lk + 1);
    change.AddCells(l.Keys(), lk, lk + m);
    change.AddCells(l.Ptrs(), lk + 1, lk + 1 + m);
    l.SetCounts(lk + m, lk + m + 1);
  } else {
    for (const CellColumn c : {l.Keys(), l.Ptrs(), l.Dups()}) {
      if (rc == kZvOk) rc = FetchCells(s, pair.right, c, 0, m, b, lk);
      change.AddCells(c, lk, lk + m);
    }
    l.SetCounts(lk + m, lk + m);
  }
  if (rc == kZvOk) rc = WriteNodeChange(s, pair.left, change);
  if (rc == kZvOk) {
    // The children that came over get their new parent; a leaf's new greatest key is the separator.
    rc = pair.inner ? ReparentRange(s, lk + 1, lk + 1 + m, pair.left)
                    : WriteSeparator(s, pair.parent, pair.separator_no, l.Key(lk + m - 1));
  }
  if (rc != kZvOk) return rc;

  if ((rc = ReadForChange(s, pair.right, pair.inner, b, change)) != kZvOk) return rc;
  NodeCells r(b, s.Current);
  if (pair.inner && (rc = WriteSeparator(s, pair.parent, pair.separator_no, r.Key(m - 1))) != kZvOk)
    return rc;
  const int32_t rp = pair.inner ? rk + 1 : rk;
  // A column of `cells` cells: those after the m that went over move down to its start, and the m left
  // over at its end are zeroed.
  const auto close_up = [&](CellColumn c, int32_t cells) {
    MoveCells(b, c, m, cells, 0);
    ZeroCells(b, c, cells - m, cells);
    change.AddCells(c, 0, cells);
  };
  close_up(r.Keys(), rk);
  close_up(r.Ptrs(), rp);
  if (!pair.inner) close_up(r.Dups(), rk);
  r.SetCounts(rk - m, rp - m);
  return WriteNodeChange(s, pair.right, change);
}

// Right takes k keys from the end of left: a leaf left's last k cells, an inner node left's last k - 1
// keys, the separator and left's last k children. Right's cells move up to make room first. Left's new
// greatest key (a leaf's) or the key after it (an inner node's) becomes the separator.
[[nodiscard]] int16_t GiveToRight(const Session& s, const SiblingPair& pair, int32_t k) {
  const int32_t lk = pair.left_keys;
  const int32_t rk = pair.right_keys;
  std::span<uint8_t> b;
  NodeChange change;
  int16_t rc = ReadForChange(s, pair.right, pair.inner, b, change);
  if (rc != kZvOk) return rc;
  NodeCells r(b, s.Current);
  if (pair.inner) {
    MoveCells(b, r.Keys(), 0, rk, k);
    MoveCells(b, r.Ptrs(), 0, rk + 1, k);
    rc = FetchCells(s, pair.left, r.Keys(), lk - k + 1, lk, b, 0);
    if (rc == kZvOk)
      rc = FetchCells(s, pair.parent, r.Keys(), pair.separator_no - 1, pair.separator_no, b, k - 1);
    if (rc == kZvOk) rc = FetchCells(s, pair.left, r.Ptrs(), lk - k + 1, lk + 1, b, 0);
    change.AddCells(r.Keys(), 0, rk + k);
    change.AddCells(r.Ptrs(), 0, rk + k + 1);
    r.SetCounts(rk + k, rk + k + 1);
  } else {
    for (const CellColumn c : {r.Keys(), r.Ptrs(), r.Dups()}) {
      MoveCells(b, c, 0, rk, k);
      if (rc == kZvOk) rc = FetchCells(s, pair.left, c, lk - k, lk, b, 0);
      change.AddCells(c, 0, rk + k);
    }
    r.SetCounts(rk + k, rk + k);
  }
  if (rc == kZvOk) rc = WriteNodeChange(s, pair.right, change);
  if (rc == kZvOk && pair.inner) rc = ReparentRange(s, 0, k, pair.right);
  if (rc != kZvOk) return rc;

  if ((rc = ReadForChange(s, pair.left, pair.inner, b, change)) != kZvOk) return rc;
  NodeCells l(b, s.Current);
  const int32_t keep = lk - k;
  rc = WriteSeparator(s, pair.parent, pair.separator_no, l.Key(pair.inner ? keep : keep - 1));
  if (rc != kZvOk) return rc;
  // The cells [from, to) of a column that went over are zeroed.
  const auto clear = [&](CellColumn c, int32_t from, int32_t to) {
    ZeroCells(b, c, from, to);
    change.AddCells(c, from, to);
  };
  clear(l.Keys(), keep, lk);
  if (pair.inner) {
    clear(l.Ptrs(), keep + 1, lk + 1);
    l.SetCounts(keep, keep + 1);
  } else {
    clear(l.Ptrs(), keep, lk);
    clear(l.Dups(), keep, lk);
    l.SetCounts(keep, keep);
  }
  return WriteNodeChange(s, pair.left, change);
}

// After the greatest key of a leaf has gone, the separator that bounds the leaf's subtree on the right
// (in the lowest ancestor where the path went left of a key) takes the leaf's new greatest key, key cell
// `greatest` of the leaf as written (read from there straight into the ancestor's image).
[[nodiscard]] int16_t UpdateSeparator(const Session& s, int32_t leaf, int32_t greatest) {
  const CurrentIndexValues& cur = s.Current;
  int32_t node = leaf;
  for (int level = cur.SearchDepth - 1; level >= 0; --level) {
    NodeHeader h;
    int16_t rc = ReadNodeHeader(s, node, h);
    if (rc != kZvOk) return rc;
    const int16_t p = cur.SearchPath[static_cast<size_t>(level)];
    if (p < 0) {
      if ((rc = ReadNode(s, h.parent, true)) != kZvOk) return rc;
      const std::span<uint8_t> b = NodeBuffer(s);
      const NodeCells up(b, s.Current);
      if (-p > up.KeyCount() || up.Ptr(-p - 1) != node) return kZvInvalid;
      if ((rc = FetchCells(s, leaf, up.Keys(), greatest, greatest + 1, b, -p - 1)) != kZvOk) return rc;
      NodeChange change;
      change.image = b;
      change.AddCells(up.Keys(), -p - 1, -p);
      return WriteNodeChange(s, h.parent, change);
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
    if ((rc = UpdateSeparator(s, leaf, keys - 1)) != kZvOk) return rc;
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
  if ((rc = CheckCounts(s, left, hl)) != kZvOk || (rc = CheckCounts(s, right, hr)) != kZvOk) return rc;
  const int32_t lk = hl.keys;
  const int32_t rk = hr.keys;

  // Right's cells (for inner nodes after the separator, which comes down) are read straight into left's
  // image after its own, and left is written as a node change (a leaf's with its links).
  std::span<uint8_t> b;
  NodeChange change;
  if ((rc = ReadForChange(s, left, inner, b, change, !inner)) != kZvOk) return rc;
  NodeCells l(b, cur);
  if (inner) {
    rc = FetchCells(s, parent, l.Keys(), separator_no - 1, separator_no, b, lk);
    if (rc == kZvOk) rc = FetchCells(s, right, l.Keys(), 0, rk, b, lk + 1);
    if (rc == kZvOk) rc = FetchCells(s, right, l.Ptrs(), 0, rk + 1, b, lk + 1);
    change.AddCells(l.Keys(), lk, lk + 1 + rk);
    change.AddCells(l.Ptrs(), lk + 1, lk + rk + 2);
    l.SetCounts(lk + 1 + rk, lk + rk + 2);
  } else {
    for (const CellColumn c : {l.Keys(), l.Ptrs(), l.Dups()}) {
      if (rc == kZvOk) rc = FetchCells(s, right, c, 0, rk, b, lk);
      change.AddCells(c, lk, lk + rk);
    }
    l.SetCounts(lk + rk, lk + rk);
    l.SetNextLeaf(hr.next);
  }
  if (rc == kZvOk) rc = WriteNodeChange(s, left, change);
  if (rc == kZvOk && inner) rc = ReparentChildren(s, left);
  if (rc != kZvOk) return rc;

  if ((rc = ReadNode(s, parent, true)) != kZvOk) return rc;
  int32_t removed = 0;
  NodeChange parent_change;
  rc = NodeRemoveAt(s, separator_no, nullptr, removed, key_count, ptr_count, &parent_change);
  if (rc == kZvOk) rc = WriteNodeChange(s, parent, parent_change);
  if (rc == kZvOk && !inner && hr.next != 0) {
    rc = ExpectNodeBlock(s, hr.next, TypeCode(BlockType::kLeafNode));
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, hr.next, node::kPrevLeaf), left);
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
  const NodeCells p(NodeBuffer(s), cur);
  const int16_t parent_keys = p.KeyCount();
  const int16_t parent_ptrs = p.PtrCount();
  if ((rc = CheckCounts(s, left, hl)) != kZvOk || (rc = CheckCounts(s, right, hr)) != kZvOk) return rc;

  // The keys of both nodes in order (for inner nodes with the separator between them): left keeps the
  // first half, rounded up; for inner nodes the key at `target - 1` moves up between them.
  const int32_t total = hl.keys + hr.keys + (inner ? 1 : 0);
  const int32_t target = (total + 1) / 2;
  const int32_t left_keys = inner ? target - 1 : target;
  const int32_t right_keys = total - target;
  if (inner ? total <= cur.CurInnerSplit : target < cur.LeafCapacity / 2) return kZvInvalid;
  if (left_keys >= capacity || right_keys >= capacity || right_keys < (inner ? 0 : 1)) return kZvInvalid;

  const SiblingPair pair{inner, separator_no, left, right, parent, hl.keys, hr.keys};
  if (left_keys > hl.keys) rc = TakeFromRight(s, pair, left_keys - hl.keys);
  if (left_keys < hl.keys) rc = GiveToRight(s, pair, hl.keys - left_keys);
  if (rc != kZvOk) return rc;
  key_count = parent_keys;
  ptr_count = parent_ptrs;
  return kZvOk;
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

#include "isam/tree/tree_insert.h"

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
#include "isam/tree/tree_node.h"
#include "isam/tree/tree_search.h"

namespace zolva {

namespace {

int64_t At(const Session& s, int32_t block, size_t offset) {
  return BlockFilePosition(block, s.BlockSize()) + static_cast<int64_t>(offset);
}
// Cells [from, to) of the buffer, written straight to the same kind of cells of another block.
[[nodiscard]] int16_t WriteCells(const Session& s, std::span<const uint8_t> b, size_t from, size_t to,
                                 int32_t block, size_t dest) {
  if (to <= from) return kZvOk;
  return WriteFileBytes(s.Dos(), At(s, block, dest), b.subspan(from, to - from));
}

[[nodiscard]] int16_t CheckHasParentUnlessRoot(const Session& s, int32_t node) {
  NodeHeader h;
  const int16_t rc = ReadNodeHeader(s, node, h);
  if (rc != kZvOk) return rc;
  const bool is_root = node == s.Current.CurRoot;
  if ((h.parent == 0) != is_root)
    return Corrupt(kZvBadBlock, node,
                   is_root ? "the index's root has a parent" : "a tree node below the root has no parent");
  return kZvOk;
}

// Splits full nodes from the leaf upwards along the search path of the last descent.
[[nodiscard]] int16_t SplitUpwards(const Session& s, int32_t leaf) {
  CurrentIndexValues& cur = s.Current;
  int32_t node = leaf;
  int level = cur.SearchDepth;
  bool root_split = level == 0;
  for (int steps = 0; steps <= kMaxTreeLevels; ++steps) {
    int16_t point = 0;
    if (level > 0) {
      --level;
      const int16_t p = cur.SearchPath[static_cast<size_t>(level)];
      point = static_cast<int16_t>(p < 1 ? -p : p + 1);
    }
    int32_t parent = 0;
    int16_t keys = 0;
    int16_t ptrs = 0;
    // Only the root may be without a parent: a split would otherwise hang a new root above a subtree.
    int16_t rc = CheckHasParentUnlessRoot(s, node);
    if (rc == kZvOk) rc = SplitNode(s, node, point, parent, keys, ptrs);
    if (rc != kZvOk || parent == 0) return rc;
    if (root_split) return WriteRootNode(s, parent);
    if (parent == cur.CurRoot) root_split = true;
    if (keys < cur.InnerCapacity) return kZvOk;
    node = parent;
  }
  return Corrupt(kZvBadBlock, node, "the tree's parent links form a cycle");
}

// `changed` is set as soon as the tree or a list may have been written.
[[nodiscard]] int16_t InsertLocked(const Session& s, const uint8_t* key, BlockPos target, bool& changed) {
  CurrentIndexValues& cur = s.Current;
  int16_t rc = kZvOk;
  if (cur.CurRoot == 0) {
    int32_t root = 0;
    changed = true;
    rc = AllocateIndexBlock(s, TypeCode(BlockType::kLeafNode), root);
    if (rc == kZvOk) rc = TransferBlock(s, root, 1, kNoLock);
    if (rc != kZvOk) return rc;
    NodeCells node(NodeBuffer(s), s.Current);
    std::memcpy(node.Key(0), key, static_cast<size_t>(cur.CurKeyLength));
    node.SetPtr(0, target);
    node.SetCounts(1, 1);
    rc = TransferBlock(s, root, 0, kNoLock);
    if (rc != kZvOk) return rc;
    return WriteRootNode(s, root);
  }

  int32_t leaf = cur.CurRoot;
  int cmp = 0;
  rc = DescendToLeaf(s, leaf, key, kSearchFirstNotSmaller, cmp);
  if (rc != kZvOk) return rc;
  const int16_t key_no = cur.SearchPath[static_cast<size_t>(cur.SearchDepth)];
  if (cmp == 0) {
    if (cur.CurUnique != 0) return kZvDuplicateKey;
    const BlockPos old_head = NodeCells(NodeBuffer(s), s.Current).Dup(key_no - 1);
    BlockPos head = old_head;
    changed = true;
    rc = AddToDupList(s, head, target);
    if (rc != kZvOk) return rc;
    // A list that was there keeps its head, and the leaf stays as it is.
    return head == old_head ? kZvOk : SetLeafEntry(s, leaf, key_no, nullptr, &head);
  }
  if (NodeCells(NodeBuffer(s), s.Current).KeyCount() >= cur.LeafCapacity) {
    // A split that could not get a block earlier left the leaf full: split it now, then find the place
    // for the key again.
    changed = true;
    if ((rc = SplitUpwards(s, leaf)) != kZvOk) return rc;
    leaf = cur.CurRoot;
    if ((rc = DescendToLeaf(s, leaf, key, kSearchFirstNotSmaller, cmp)) != kZvOk) return rc;
    if (cmp == 0 || NodeCells(NodeBuffer(s), s.Current).KeyCount() >= cur.LeafCapacity)
      return Corrupt(kZvBadBlock, leaf, "the leaf is still full after its split");
  }
  const int16_t found = cur.SearchPath[static_cast<size_t>(cur.SearchDepth)];
  const int32_t point = cmp > 0 ? found + 1 : found;
  int16_t keys = 0;
  int16_t ptrs = 0;
  changed = true;
  NodeChange cells;
  rc = NodeInsertAt(s, key, target, point, keys, ptrs, &cells);
  if (rc == kZvOk) rc = WriteNodeChange(s, leaf, cells);
  if (rc != kZvOk) return rc;
  if (keys >= cur.LeafCapacity) return SplitUpwards(s, leaf);
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t ReparentChildren(const Session& s, int32_t node) {
  const NodeCells cells(NodeBuffer(s), s.Current);
  if (!cells.Inner()) return kZvInvalid;
  const int16_t rc = cells.Validate();
  if (rc != kZvOk) return Corrupt(rc, node, "the tree node's type or counts are damaged");
  for (int32_t i = 0; i < cells.PtrCount(); ++i) {
    const int32_t child = cells.Ptr(i);
    int16_t wrc = ExpectNodeBlock(s, child, 0);
    if (wrc == kZvOk) wrc = WriteFileLong(s.Dos(), At(s, child, node::kParentNode), node);
    if (wrc != kZvOk) return wrc;
  }
  return kZvOk;
}

[[nodiscard]] int16_t SplitNode(const Session& s, int32_t node, int16_t& key_no, int32_t& parent,
                                int16_t& key_count, int16_t& ptr_count) {
  const CurrentIndexValues& cur = s.Current;
  parent = 0;
  key_count = 0;
  ptr_count = 0;
  const auto kl = static_cast<size_t>(cur.CurKeyLength);
  std::vector<uint8_t> separator(kl);
  int16_t is_inner = 0;
  int32_t node_parent = 0;
  int16_t keys = 0;
  int16_t ptrs = 0;
  int32_t prev_leaf = 0;
  int32_t next_leaf = 0;
  int16_t rc = ReadNodeHeader(s, node, is_inner, node_parent, keys, ptrs, prev_leaf, next_leaf);
  if (rc != kZvOk) return rc;
  const bool inner = is_inner != 0;
  const int32_t capacity = inner ? cur.InnerCapacity : cur.LeafCapacity;
  if (keys < 0 || keys > capacity)
    return Corrupt(kZvBadBlock, node, "the tree node's type or counts are damaged");
  if (keys < capacity) return kZvOk;
  if (ptrs != (inner ? keys + 1 : keys)) return kZvInvalid;
  const int32_t keep = inner ? cur.CurInnerSplit : cur.LeafCapacity / 2;
  const int32_t moved = keys - keep;
  const int16_t type = TypeCode(inner ? BlockType::kInnerNode : BlockType::kLeafNode);
  if (node_parent != 0) {
    // The parent must have room for the separator before anything is allocated or moved (it is full only
    // when a split of it failed earlier).
    NodeHeader p;
    rc = ReadNodeHeader(s, node_parent, p);
    if (rc != kZvOk) return rc;
    if (p.inner == 0 || p.keys < 0 || p.keys >= cur.InnerCapacity)
      return Corrupt(kZvBadBlock, node_parent, "a node's parent is not an inner node with room");
  }

  int32_t fresh = 0;
  rc = AllocateIndexBlock(s, type, fresh);
  if (rc != kZvOk) return rc;
  // A root split needs a second block for the new root: both are had before anything moves, so that a
  // file that cannot grow leaves the tree as it was.
  int32_t into = node_parent;
  if (into == 0) {
    rc = AllocateIndexBlock(s, TypeCode(BlockType::kInnerNode), into);
    if (rc != kZvOk) {
      // The allocation's status is the one reported; the first block is given back as best it can.
      static_cast<void>(ReleaseIndexBlock(s, fresh, type));
      return rc;
    }
  }
  if (!inner) {
    rc = WriteFileLong(s.Dos(), At(s, fresh, node::kPrevLeaf), fresh);
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, fresh, node::kNextLeaf), fresh);
    if (rc != kZvOk) return rc;
  }

  rc = TransferBlock(s, node, 1, kNoLock);
  if (rc != kZvOk) return rc;
  std::span<uint8_t> b = NodeBuffer(s);
  NodeCells cells(b, s.Current);
  if ((rc = cells.Validate()) != kZvOk)
    return Corrupt(rc, node, "the tree node's type or counts are damaged");
  // The upper cells go to the new node, and are cleared here.
  const int32_t moved_ptrs = inner ? moved + 1 : moved;
  rc = WriteCells(s, b, cells.KeyOffset(keep), cells.KeyOffset(keys), fresh, cells.KeyOffset(0));
  if (rc == kZvOk)
    rc = WriteCells(s, b, cells.PtrOffset(keep), cells.PtrOffset(keep + moved_ptrs), fresh,
                    cells.PtrOffset(0));
  if (rc == kZvOk && !inner)
    rc = WriteCells(s, b, cells.DupOffset(keep), cells.DupOffset(keys), fresh, cells.DupOffset(0));
  if (rc != kZvOk) return rc;
  std::memset(b.data() + cells.KeyOffset(keep), 0, static_cast<size_t>(moved) * kl);
  std::memset(b.data() + cells.PtrOffset(keep), 0, static_cast<size_t>(moved_ptrs) * 4);
  if (!inner) std::memset(b.data() + cells.DupOffset(keep), 0, static_cast<size_t>(moved) * 4);
  std::memcpy(separator.data(), cells.Key(keep - 1), kl);
  if (inner) std::memset(cells.Key(keep - 1), 0, kl);  // an inner separator moves up
  cells.SetCounts(inner ? keep - 1 : keep, keep);
  // The node is written as a node change: its counts (with the leaf links, which may change below) and
  // the cleared cells.
  NodeChange change;
  change.image = b;
  change.Add(node::kKeyCount, inner ? node::kPtrCount + 2 : node::kNextLeaf + 4);
  change.AddCells(cells.Keys(), inner ? keep - 1 : keep, keys);
  change.AddCells(cells.Ptrs(), keep, keep + moved_ptrs);
  if (!inner) change.AddCells(cells.Dups(), keep, keys);
  rc = WriteFileWord(s.Dos(), At(s, fresh, node::kKeyCount), static_cast<int16_t>(moved));
  if (rc == kZvOk)
    rc = WriteFileWord(s.Dos(), At(s, fresh, node::kPtrCount), static_cast<int16_t>(moved_ptrs));
  if (rc != kZvOk) return rc;

  if (inner) {
    // ReparentChildren writes only the children: the new node, read back for them, needs no write.
    rc = ReparentChildren(s, node);
    if (rc == kZvOk) rc = WriteNodeChange(s, node, change);
    if (rc == kZvOk) rc = TransferBlock(s, fresh, 1, kNoLock);
    if (rc == kZvOk) rc = ReparentChildren(s, fresh);
  } else if (next_leaf == 0) {
    cells.SetNextLeaf(fresh);
    rc = WriteNodeChange(s, node, change);
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, fresh, node::kPrevLeaf), node);
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, fresh, node::kNextLeaf), 0);
  } else {
    rc = WriteNodeChange(s, node, change);
    if (rc == kZvOk) rc = ExpectNodeBlock(s, next_leaf, TypeCode(BlockType::kLeafNode));
    // With the new node's two leaf links holding its own number, the pair swap makes the old next leaf's
    // PrevLeaf the new node, the new node's PrevLeaf the node, the node's NextLeaf the new node and the
    // new node's NextLeaf the old next leaf.
    if (rc == kZvOk)
      rc = SwapRegionPairs(s.Dos(), At(s, next_leaf, node::kPrevLeaf), At(s, fresh, node::kPrevLeaf),
                           At(s, node, node::kPrevLeaf), 4);
  }
  if (rc != kZvOk) return rc;

  if (node_parent == 0) {
    // The root splits: the new inner node above it becomes the parent (the caller makes it the root).
    rc = WriteFileWord(s.Dos(), At(s, into, node::kPtrCount), 1);
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, into, static_cast<size_t>(cur.InnerPtrStart)), node);
    if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, node, node::kParentNode), into);
    if (rc != kZvOk) return rc;
    key_no = 1;
  }
  if (!BlockInFile(s, into))
    return Corrupt(kZvBadBlock, node, "the node's parent " + std::to_string(into) + " is outside the file");
  rc = TransferBlock(s, into, 1, kNoLock);
  if (rc != kZvOk) return rc;
  NodeCells up(NodeBuffer(s), s.Current);
  if (!up.Inner()) return Corrupt(kZvBadBlock, into, "a node's parent is a leaf");
  if ((rc = up.Validate()) != kZvOk) return Corrupt(rc, into, "the tree node's type or counts are damaged");
  // The node must be the child left of the insertion point, or the path does not describe this tree.
  if (key_no < 1 || key_no > up.KeyCount() + 1 || up.Ptr(key_no - 1) != node) return kZvInvalid;
  NodeChange parent_change;
  rc = NodeInsertAt(s, separator.data(), fresh, key_no, key_count, ptr_count, &parent_change);
  if (rc == kZvOk) rc = WriteNodeChange(s, into, parent_change);
  if (rc == kZvOk) rc = WriteFileLong(s.Dos(), At(s, fresh, node::kParentNode), into);
  if (rc == kZvOk) parent = into;
  return rc;
}

[[nodiscard]] int16_t InsertKey(const Session& s, const uint8_t* key, BlockPos record) {
  int16_t rc = CheckIndexGeometry(s);
  if (rc != kZvOk) return rc;
  if (record == 0) return kZvInvalid;
  rc = LockIndexEntry(s);
  if (rc != kZvOk) return rc;
  bool changed = false;
  rc = InsertLocked(s, key, record, changed);
  // A change that failed half-way still changed the index: cursors must not trust it any more.
  if (changed) {
    const int16_t counted = CountIndexChange(s);
    if (rc == kZvOk) rc = counted;
  }
  UnlockIndexEntry(s);
  return rc;
}

}  // namespace zolva

/*
 * Edits B+-tree nodes in the session's block buffer, and reads or patches small parts of them
 * directly in the file. NodeCells turns cell numbers into byte offsets with the current index's
 * geometry, so that index must be selected and the node loaded before its cells are touched.
 * NodeInsertAt and NodeRemoveAt change the buffer alone and note the touched byte ranges in a
 * NodeChange, which the caller then hands to WriteNodeChange. ReadNodeHeader, ExpectNodeBlock,
 * FetchCells and SetLeafEntry work on the file instead, so they do not see changes that are still
 * only in the buffer.
 */
#include "isam/tree/tree_node.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"

namespace zolva {

std::span<uint8_t> NodeBuffer(const Session& s) {
  // A negative block size becomes 0 before the cast, which would otherwise turn it into a huge
  // size. Callers recognise an unusable buffer by the empty span.
  const auto size = static_cast<size_t>(std::max(s.BlockSize(), 0));
  std::span<uint8_t> buffer = s.BlockBuffer();
  if (size == 0 || buffer.size() < size) return {};
  return buffer.first(size);
}

int32_t NodeCells::Capacity() const {
  const CurrentIndexValues& cur = *index_;
  return Inner() ? cur.InnerCapacity : cur.LeafCapacity;
}

// An inner node has one child more than it has keys, so its pointer column is one cell longer than
// its key column.
int32_t NodeCells::PtrCells() const {
  return Inner() ? Capacity() + 1 : Capacity();
}

// Offsets count from the start of the block. The cell number may equal the key count: that offset
// is the exclusive end of the used cells, as the range ends below need.
size_t NodeCells::KeyOffset(int32_t i) const {
  return static_cast<size_t>(KeyOffsetInNode(i, index_->CurKeyLength));
}

// The column's start depends on the node type held in the buffer, so the type must be in place
// before an offset is taken.
size_t NodeCells::PtrOffset(int32_t i) const {
  const CurrentIndexValues& cur = *index_;
  return static_cast<size_t>((Inner() ? cur.InnerPtrStart : cur.LeafPtrStart) + 4 * i);
}

// Nothing here tests the node type; only leaves have this column, so the caller checks Inner()
// first.
size_t NodeCells::DupOffset(int32_t i) const {
  return static_cast<size_t>(index_->LeafDupStart + 4 * i);
}

CellColumn NodeCells::Keys() const {
  return {KeyOffset(0), static_cast<size_t>(index_->CurKeyLength)};
}

CellColumn NodeCells::Ptrs() const {
  return {PtrOffset(0), 4};
}

CellColumn NodeCells::Dups() const {
  return {DupOffset(0), 4};
}

// The type is tested first because the capacity and the expected pointer count both depend on it:
// with 5 keys an inner node must have 6 pointers, a leaf 5.
int16_t NodeCells::Validate() const {
  if (!IsNode()) return kZvBadBlock;
  const int32_t keys = KeyCount();
  if (keys < 0 || keys > Capacity()) return kZvBadBlock;
  if (PtrCount() != (Inner() ? keys + 1 : keys)) return kZvBadBlock;
  return kZvOk;
}

void NodeCells::ClearCells() {
  std::fill(b_.begin() + static_cast<std::ptrdiff_t>(node::kKeys), b_.end(), uint8_t{0});
}

[[nodiscard]] int16_t ReadNodeHeader(const Session& s, int32_t block, int16_t& is_inner, int32_t& parent,
                                     int16_t& key_count, int16_t& ptr_count, int32_t& prev_leaf,
                                     int32_t& next_leaf) {
  is_inner = 0;
  parent = 0;
  key_count = 0;
  ptr_count = 0;
  prev_leaf = 0;
  next_leaf = 0;
  if (!BlockInFile(s, block))
    return Corrupt(kZvBadBlock, block,
                   "a tree node's block " + std::to_string(block) + " is outside the file");
  std::array<uint8_t, node::kNextLeaf + 4> head{};
  const int16_t rc = ReadFileBytes(s.Dos(), BlockFilePosition(block, s.BlockSize()), head);
  if (rc != kZvOk) return rc;
  const int16_t type = LoadWord(head, block_header::kType);
  // A block of another type is no corruption report here: its type goes back in is_inner with a
  // status of its own, and the caller decides what that means.
  if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode)) {
    is_inner = type;
    return kZvBadBlockType;
  }
  is_inner = type == TypeCode(BlockType::kInnerNode) ? -1 : 0;
  parent = LoadLong(head, node::kParentNode);
  key_count = LoadWord(head, node::kKeyCount);
  ptr_count = LoadWord(head, node::kPtrCount);
  if (is_inner == 0) {
    prev_leaf = LoadLong(head, node::kPrevLeaf);
    next_leaf = LoadLong(head, node::kNextLeaf);
  }
  return kZvOk;
}

[[nodiscard]] int16_t ReadNodeHeader(const Session& s, int32_t block, NodeHeader& h) {
  return ReadNodeHeader(s, block, h.inner, h.parent, h.keys, h.ptrs, h.prev, h.next);
}

// Type 0 accepts either kind of node. Reading just the type word keeps the node buffer free, so
// ReparentChildren can check each child while its parent stays loaded.
[[nodiscard]] int16_t ExpectNodeBlock(const Session& s, int32_t block, int16_t type) {
  if (!BlockInFile(s, block))
    return Corrupt(kZvBadBlock, block,
                   "a tree node's block " + std::to_string(block) + " is outside the file");
  int16_t found = 0;
  const int16_t rc = ReadFileWord(s.Dos(), BlockFilePosition(block, s.BlockSize()), found);
  if (rc != kZvOk) return rc;
  const bool node = found == TypeCode(BlockType::kInnerNode) || found == TypeCode(BlockType::kLeafNode);
  if (type == 0 ? node : found == type) return kZvOk;
  return Corrupt(kZvBadBlock, block, "a block in the tree is of type " + std::to_string(found));
}

namespace {

// Moves cells [from, to) of width `width` starting at `base` by one cell (up when delta is 1, down when
// it is -1).
void ShiftCells(std::span<uint8_t> b, size_t base, int32_t width, int32_t from, int32_t to, int delta) {
  if (to <= from) return;
  uint8_t* start = b.data() + base + static_cast<size_t>(from) * static_cast<size_t>(width);
  // The ranges overlap, so this has to be memmove. The cell left behind keeps its old bytes until
  // the caller fills or clears it.
  std::memmove(start + delta * width, start, static_cast<size_t>(to - from) * static_cast<size_t>(width));
}

}  // namespace

// Cells 2 to 4 moved to cell 0 land in 0 to 2, while 3 and 4 keep their old contents; ZeroCells
// can clear such leftovers.
void MoveCells(std::span<uint8_t> image, CellColumn c, int32_t from, int32_t to, int32_t to_cell) {
  if (to <= from || to_cell == from) return;
  std::memmove(image.data() + c.At(to_cell), image.data() + c.At(from), c.At(to) - c.At(from));
}

void ZeroCells(std::span<uint8_t> image, CellColumn c, int32_t from, int32_t to) {
  if (to <= from) return;
  std::memset(image.data() + c.At(from), 0, c.At(to) - c.At(from));
}

[[nodiscard]] int16_t FetchCells(const Session& s, int32_t block, CellColumn c, int32_t from, int32_t to,
                                 std::span<uint8_t> image, int32_t to_cell) {
  if (to <= from) return kZvOk;
  // The same column gives the source and the destination offsets, so the image must have the
  // layout of the block that is read.
  return ReadFileBytes(s.Dos(), BlockFilePosition(block, s.BlockSize()) + static_cast<int64_t>(c.At(from)),
                       image.subspan(c.At(to_cell), c.At(to) - c.At(from)));
}

bool KeysAscend(const Session& s, const NodeCells& node) {
  for (int32_t i = 1; i < node.KeyCount(); ++i) {
    // Equal neighbours pass; only a descending pair fails. A node with fewer than two keys counts
    // as ascending.
    if (CompareIndexKeys(s, node.Key(i - 1), node.Key(i)) > 0) return false;
  }
  return true;
}

[[nodiscard]] int16_t NodeInsertAt(const Session& s, const uint8_t* key, int32_t pointer, int32_t key_no,
                                   int16_t& key_count, int16_t& ptr_count, NodeChange* change) {
  std::span<uint8_t> buffer = NodeBuffer(s);
  if (buffer.empty()) return kZvInvalid;
  NodeCells node(buffer, s.Current);
  int16_t rc = node.Validate();
  if (rc != kZvOk) return rc;
  const int32_t keys = node.KeyCount();
  // key_no counts from 1, and keys + 1 appends. A full node is refused because the shift below
  // would push its last key out of the column.
  if (key_no < 1 || key_no > keys + 1 || keys >= node.Capacity()) return kZvInvalid;
  const int32_t kl = s.Current.CurKeyLength;

  ShiftCells(buffer, node.KeyOffset(0), kl, key_no - 1, keys, 1);
  std::memcpy(node.Key(key_no - 1), key, static_cast<size_t>(kl));
  if (node.Inner()) {
    // The new child belongs right of the new key, so pointers move from one cell further on. With
    // 5 keys and key_no 3, the key goes into cell 2, pointer cells 3 to 5 move to 4 to 6, and the
    // child goes into cell 3.
    ShiftCells(buffer, node.PtrOffset(0), 4, key_no, keys + 1, 1);
    node.SetPtr(key_no, pointer);
  } else {
    ShiftCells(buffer, node.PtrOffset(0), 4, key_no - 1, keys, 1);
    ShiftCells(buffer, node.DupOffset(0), 4, key_no - 1, keys, 1);
    node.SetPtr(key_no - 1, pointer);
    // After the shift this cell still holds the list head of the key that moved up; 0 gives the
    // new key no duplicate list.
    node.SetDup(key_no - 1, 0);
  }
  node.SetCounts(keys + 1, node.PtrCount() + 1);
  key_count = node.KeyCount();
  ptr_count = node.PtrCount();
  if (change != nullptr) {
    *change = {};
    change->Add(node::kKeyCount, node::kPtrCount + 2);
    // The range runs from the new cell to the new end of the column, since each cell from there on
    // has moved.
    change->Add(node.KeyOffset(key_no - 1), node.KeyOffset(keys + 1));
    if (node.Inner()) {
      change->Add(node.PtrOffset(key_no), node.PtrOffset(keys + 2));
    } else {
      change->Add(node.PtrOffset(key_no - 1), node.PtrOffset(keys + 1));
      change->Add(node.DupOffset(key_no - 1), node.DupOffset(keys + 1));
    }
  }
  assert(KeysAscend(s, node) && "the keys of a node ascend");
  return kZvOk;
}

// Takes out a key with its leaf entry or, in an inner node, with the child to its right, which is
// what merging that child into its left neighbour calls for. The removed pointer is handed back,
// and nothing reaches the file here.
[[nodiscard]] int16_t NodeRemoveAt(const Session& s, int32_t key_no, uint8_t* key_out, int32_t& pointer,
                                   int16_t& key_count, int16_t& ptr_count, NodeChange* change) {
  pointer = 0;
  std::span<uint8_t> buffer = NodeBuffer(s);
  if (buffer.empty()) return kZvInvalid;
  NodeCells node(buffer, s.Current);
  int16_t rc = node.Validate();
  if (rc != kZvOk) return rc;
  const int32_t keys = node.KeyCount();
  if (key_no < 1 || key_no > keys) return kZvInvalid;
  const int32_t kl = s.Current.CurKeyLength;

  if (key_out != nullptr) std::memcpy(key_out, node.Key(key_no - 1), static_cast<size_t>(kl));
  ShiftCells(buffer, node.KeyOffset(0), kl, key_no, keys, -1);
  std::memset(node.Key(keys - 1), 0, static_cast<size_t>(kl));
  if (node.Inner()) {
    pointer = node.Ptr(key_no);
    // With 5 keys and key_no 2, the child in cell 2 is taken, cells 3 to 5 move to 2 to 4, and
    // cell 5 is cleared.
    ShiftCells(buffer, node.PtrOffset(0), 4, key_no + 1, keys + 1, -1);
    node.SetPtr(keys, 0);
  } else {
    pointer = node.Ptr(key_no - 1);
    ShiftCells(buffer, node.PtrOffset(0), 4, key_no, keys, -1);
    ShiftCells(buffer, node.DupOffset(0), 4, key_no, keys, -1);
    node.SetPtr(keys - 1, 0);
    node.SetDup(keys - 1, 0);
  }
  node.SetCounts(keys - 1, node.PtrCount() - 1);
  key_count = node.KeyCount();
  ptr_count = node.PtrCount();
  if (change != nullptr) {
    *change = {};
    change->Add(node::kKeyCount, node::kPtrCount + 2);
    // The ranges end at the old count, so that the cleared last cell is written too.
    change->Add(node.KeyOffset(key_no - 1), node.KeyOffset(keys));
    if (node.Inner()) {
      change->Add(node.PtrOffset(key_no), node.PtrOffset(keys + 1));
    } else {
      change->Add(node.PtrOffset(key_no - 1), node.PtrOffset(keys));
      change->Add(node.DupOffset(key_no - 1), node.DupOffset(keys));
    }
  }
  return kZvOk;
}

// The change is first offered to the batch as byte ranges; if that does not take it, the whole
// block is written from the buffer. Either way the buffer must still hold this block's node.
[[nodiscard]] int16_t WriteNodeChange(const Session& s, int32_t block, const NodeChange& change) {
  std::span<uint8_t> buffer = NodeBuffer(s);
  if (!buffer.empty() && BatchedNodeChange(s.Dos(), block, buffer, change.Ranges())) return kZvOk;
  return TransferBlock(s, block, 0, kNoLock);
}

// Overwrites a leaf entry's record, its list head or both in the file; a null pointer leaves that
// cell alone. The header is read again because list work may have come between the search and this
// call. The buffer is not updated, so a copy of the leaf held there becomes stale.
[[nodiscard]] int16_t SetLeafEntry(const Session& s, int32_t leaf, int32_t key_no, const BlockPos* record,
                                   const BlockPos* head) {
  NodeHeader h;
  int16_t rc = ReadNodeHeader(s, leaf, h);
  if (rc == kZvBadBlockType) return Corrupt(kZvBadBlock, leaf, "the tree node's type or counts are damaged");
  if (rc != kZvOk) return rc;
  if (h.inner != 0) return Corrupt(kZvBadBlock, leaf, "an inner node where a leaf belongs");
  if (h.keys < 0 || h.keys > s.Current.LeafCapacity || h.ptrs != h.keys)
    return Corrupt(kZvBadBlock, leaf, "the tree node's type or counts are damaged");
  if (key_no < 1 || key_no > h.keys)
    return Corrupt(kZvBadBlock, leaf, "the leaf lost the key while its list changed");
  const int64_t start = BlockFilePosition(leaf, s.BlockSize());
  // The pointer and list columns both have 4-byte cells, so one offset serves both: key_no 3 gives
  // 8.
  const int32_t cell = 4 * (key_no - 1);
  if (record != nullptr) rc = WriteFileLong(s.Dos(), start + s.Current.LeafPtrStart + cell, *record);
  if (rc == kZvOk && head != nullptr)
    rc = WriteFileLong(s.Dos(), start + s.Current.LeafDupStart + cell, *head);
  return rc;
}

// The order comes from the current index's segments, so both keys must be in that index's format.
int CompareIndexKeys(const Session& s, const uint8_t* a, const uint8_t* b) {
  const CurrentIndexValues& cur = s.Current;
  return CompareKeys(a, b, cur.CurSegments.data(), static_cast<int>(cur.CurSegments.size()));
}

}  // namespace zolva

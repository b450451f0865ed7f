// One node of an index's B+-tree, as an image of its block (in BlockBuffer or a copy), and the
// cell operations on the node in BlockBuffer.
//
// With KL = KeyLength (cells are 0-based; "key number" in the interfaces is 1-based):
//   OFFSET                       CELLS
//   32 + i * KL                  key i, i < capacity
//   inner: InnerPtrStart + 4i    child block i, i <= InnerCapacity; KeyCount + 1 of them are used
//   leaf:  LeafPtrStart + 4i     record position of key i, i < LeafCapacity
//   leaf:  LeafDupStart + 4i     duplicate-list head of key i (BlockPos of the first element, 0 = none)
// Child i holds the keys greater than key i - 1 and not greater than key i. Unused cells are zero.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <span>

#include "isam/format/format.h"
#include "isam/storage/block_cache.h"

namespace zolva {

struct Session;

struct CurrentIndexValues;

// The session's BlockBuffer, cut to the block size (empty when it is too small).
std::span<uint8_t> NodeBuffer(const Session& s);

// One array of a node's cells (its keys, its pointers or a leaf's list heads): where it starts in the
// block and how wide a cell is. Two nodes of the same type and index have the same columns, so cells can
// be moved between their images by whole runs.
struct CellColumn {
  size_t base = 0;
  size_t width = 0;
  size_t At(int32_t i) const { return base + static_cast<size_t>(i) * width; }
};

class NodeCells {
 public:
  // `index`: the values of the index the node belongs to (its capacities and cell offsets).
  NodeCells(std::span<uint8_t> block, const CurrentIndexValues& index) : b_(block), index_(&index) {}

  [[nodiscard]] int16_t Type() const { return LoadWord(b_, block_header::kType); }
  bool Inner() const { return Type() == TypeCode(BlockType::kInnerNode); }
  bool IsNode() const { return Inner() || Type() == TypeCode(BlockType::kLeafNode); }
  int32_t Parent() const { return LoadLong(b_, node::kParentNode); }
  [[nodiscard]] int16_t KeyCount() const { return LoadWord(b_, node::kKeyCount); }
  [[nodiscard]] int16_t PtrCount() const { return LoadWord(b_, node::kPtrCount); }
  int32_t PrevLeaf() const { return LoadLong(b_, node::kPrevLeaf); }
  int32_t NextLeaf() const { return LoadLong(b_, node::kNextLeaf); }
  void SetParent(int32_t v) { StoreLong(b_, node::kParentNode, v); }
  void SetCounts(int32_t keys, int32_t ptrs) {
    StoreWord(b_, node::kKeyCount, static_cast<int16_t>(keys));
    StoreWord(b_, node::kPtrCount, static_cast<int16_t>(ptrs));
  }
  void SetPrevLeaf(int32_t v) { StoreLong(b_, node::kPrevLeaf, v); }
  void SetNextLeaf(int32_t v) { StoreLong(b_, node::kNextLeaf, v); }

  // Key cells of this node's type for its index.
  int32_t Capacity() const;
  // Pointer cells: InnerCapacity + 1 for an inner node, LeafCapacity for a leaf.
  int32_t PtrCells() const;

  uint8_t* Key(int32_t i) { return b_.data() + KeyOffset(i); }
  const uint8_t* Key(int32_t i) const { return b_.data() + KeyOffset(i); }
  int32_t Ptr(int32_t i) const { return LoadLong(b_, PtrOffset(i)); }
  void SetPtr(int32_t i, int32_t v) { StoreLong(b_, PtrOffset(i), v); }
  int32_t Dup(int32_t i) const { return LoadLong(b_, DupOffset(i)); }
  void SetDup(int32_t i, int32_t v) { StoreLong(b_, DupOffset(i), v); }

  size_t KeyOffset(int32_t i) const;
  size_t PtrOffset(int32_t i) const;
  size_t DupOffset(int32_t i) const;
  CellColumn Keys() const;
  CellColumn Ptrs() const;
  CellColumn Dups() const;

  // -16 unless the block is a node (type 6 or 7) whose counts fit its capacity, with PtrCount = KeyCount
  // in a leaf and KeyCount + 1 in an inner node.
  [[nodiscard]] int16_t Validate() const;

  // Zeroes every key, pointer and duplicate-head cell (the header stays).
  void ClearCells();

  std::span<uint8_t> bytes() { return b_; }

 private:
  std::span<uint8_t> b_;
  const CurrentIndexValues* index_;
};

// Reads a node header straight from the file. isInner is -1 for an inner node and 0 for a leaf; for any
// other type it receives the type and the status is -11. A block outside the file is -16. PrevLeaf and
// NextLeaf are 0 for an inner node.
[[nodiscard]] int16_t ReadNodeHeader(const Session& s, int32_t block, int16_t& is_inner, int32_t& parent,
                                     int16_t& key_count, int16_t& ptr_count, int32_t& prev_leaf,
                                     int32_t& next_leaf);

// The fields ReadNodeHeader reads, together.
struct NodeHeader {
  int16_t inner = 0;  // -1 for an inner node, 0 for a leaf
  int32_t parent = 0;
  int16_t keys = 0;
  int16_t ptrs = 0;
  int32_t prev = 0;
  int32_t next = 0;
};
[[nodiscard]] int16_t ReadNodeHeader(const Session& s, int32_t block, NodeHeader& h);

// -16 unless block is a block of the file holding a node: of the given type (6 or 7), or either when type
// is 0. Checked before a link is written into a block that was named by another block.
[[nodiscard]] int16_t ExpectNodeBlock(const Session& s, int32_t block, int16_t type);

// Inserts key (KeyLength bytes) as key number keyNo (1-based) into the node in BlockBuffer with its
// pointer: child cell keyNo of an inner node (the child right of the new key), record cell keyNo - 1 of a
// leaf (whose new duplicate head is 0). -254 for a key number outside 1..KeyCount + 1 or a full node.
// True when no key of the node is greater than the key after it (the searches rely on it); for the
// assertions of the debug and sanitizer builds.
bool KeysAscend(const Session& s, const NodeCells& node);

// The bytes of a node that a cell operation may have changed (the counts, the keys, pointers and list
// heads from the changed key on), in ascending order: all that WriteNodeChange compares with the block's
// copy.
struct NodeChange {
  std::array<ByteRange, 4> ranges{};
  size_t count = 0;
  void Add(size_t from, size_t to) {
    if (to <= from) return;
    assert(count < ranges.size() && "a node change names at most four ranges");
    ranges[count++] = {static_cast<int32_t>(from), static_cast<int32_t>(to)};
  }
  std::span<const ByteRange> Ranges() const { return std::span<const ByteRange>(ranges).first(count); }
  // Cells [from, to) of a column.
  void AddCells(CellColumn c, int32_t from, int32_t to) { Add(c.At(from), c.At(to)); }
};

// Cell runs of node images. MoveCells moves cells [from, to) of a column so that they start at cell
// `to_cell` (the runs may overlap); ZeroCells clears cells [from, to); FetchCells reads cells [from, to)
// of the same column of another block (a sibling, or the parent for a separator key) straight into the
// image from cell `to_cell` on.
void MoveCells(std::span<uint8_t> image, CellColumn c, int32_t from, int32_t to, int32_t to_cell);
void ZeroCells(std::span<uint8_t> image, CellColumn c, int32_t from, int32_t to);
[[nodiscard]] int16_t FetchCells(const Session& s, int32_t block, CellColumn c, int32_t from, int32_t to,
                                 std::span<uint8_t> image, int32_t to_cell);

// `change` (when not null) receives the bytes the insertion changed.
[[nodiscard]] int16_t NodeInsertAt(const Session& s, const uint8_t* key, int32_t pointer, int32_t key_no,
                                   int16_t& key_count, int16_t& ptr_count, NodeChange* change = nullptr);

// Removes key number keyNo from the node in BlockBuffer (copying it to key_out when not null) with its
// pointer (child cell keyNo of an inner node, record cell keyNo - 1 of a leaf), returned in pointer; the
// cells above move down and the freed cells become zero. -254 for a key number outside 1..KeyCount.
// `change` (when not null) receives the bytes the removal changed.
[[nodiscard]] int16_t NodeRemoveAt(const Session& s, int32_t key_no, uint8_t* key_out, int32_t& pointer,
                                   int16_t& key_count, int16_t& ptr_count, NodeChange* change = nullptr);

// Writes the node in BlockBuffer back to its block after NodeInsertAt or NodeRemoveAt: a write batch
// that holds the block's copy compares only the changed bytes with it; otherwise the block is written
// whole. Nothing else may have changed the node in BlockBuffer since it was read.
[[nodiscard]] int16_t WriteNodeChange(const Session& s, int32_t block, const NodeChange& change);

// Changes the record position (when `record` is not null) and the duplicate-list head (when `head` is not
// null) of key number key_no (1-based) of a leaf in place, after checking from the leaf's header that the
// block is a leaf whose counts fit and that it holds that key: a few bytes written, where reading the
// whole node into BlockBuffer and writing it back would pass over the block twice. -16 for a block that
// is not such a leaf.
[[nodiscard]] int16_t SetLeafEntry(const Session& s, int32_t leaf, int32_t key_no, const BlockPos* record,
                                   const BlockPos* head);

// Compares two keys of the session's index.
int CompareIndexKeys(const Session& s, const uint8_t* a, const uint8_t* b);

}  // namespace zolva

// Consistency check of the session's index: every invariant of its B+-tree, its duplicate lists and its
// block list, read straight from the file under the index-entry lock. Each violation is one line that
// names the block and what is wrong; an empty list means the index is sound.
//
// Checked: node types and counts (KeyCount within capacity and below it, since no node rests full;
// PtrCount = KeyCount, + 1 for an inner node; at least LeafCapacity / 2 keys in a leaf that is not the
// root), parent links, child pointers inside the file, each node reached once, all leaves at one depth,
// keys in ascending order inside nodes and across leaves, each separator equal to the greatest key of
// the subtree to its left, the leaf chain both ways in the order of the leaves, unused cells zero, no
// record position 0; every duplicate list (elements in pool blocks of the index, back links with the
// directory-entry position for the first element, ElemSeq 0, 1, 2 ..., ElemCrc, ElemTotal not below
// ElemBytes, no empty element, no element reached twice, no list in a unique index); every pool block
// (data areas packed from the start of the data area in ElemData order, the unused-byte count right,
// unused bytes and free descriptors zero, every descriptor in use reached by a list); the block list
// (both directions, its ends in the directory entry, holding exactly the tree's nodes and the pool
// blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// One (key, record position) pair of an index.
struct IndexPair {
  std::vector<uint8_t> key;
  BlockPos record = 0;
  bool operator==(const IndexPair&) const = default;
};

// Checks the session's index and appends its violations. When pairs is not null it receives every
// (key, record position) pair in index order: keys ascending, for each key the leaf's record first and
// then its duplicate list element by element. The status is that of the lock or of a read that failed
// (the check then reports what it found up to there); damage is reported as violations, not as a status.
[[nodiscard]] int16_t CheckIndex(const Session& s, std::vector<std::string>& violations,
                                 std::vector<IndexPair>* pairs = nullptr);

}  // namespace zolva

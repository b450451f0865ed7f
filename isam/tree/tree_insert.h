// Inserting a key into an index's B+-tree: a key that exists goes to its duplicate list, a new
// key into its leaf; a leaf that reaches LeafCapacity keys (an inner node that reaches InnerCapacity)
// splits, and the split climbs the search path up to the root, which grows a new root above it.
#pragma once

#include <cstdint>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// Inserts key with its record position into the session's index under the index-entry lock. The caller holds
// the header lock, as the record operations do (blocks are allocated under it; it nests), so that the header
// lock is always taken before an index-entry lock. -33 when the key
// exists in a unique index; -254 for record 0. IndexChangeCount counts up once for every call
// that changed the index, also when a later step failed (a split that could get no block).
[[nodiscard]] int16_t InsertKey(const Session& s, const uint8_t* key, BlockPos record);

// Splits a full node: LeafCapacity / 2 keys stay in a leaf, CurInnerSplit in an inner node (whose last
// one moves up); the rest go to a new node N after it. The separator and N are inserted into the parent
// as key number keyNo (a root gets a new parent with keyNo 1). parent, keyNo and the parent's counts are
// returned; a node that is not full is left alone and gives parent 0.
[[nodiscard]] int16_t SplitNode(const Session& s, int32_t node, int16_t& key_no, int32_t& parent,
                                int16_t& key_count, int16_t& ptr_count);

// Writes node into ParentNode of every child of the inner node in BlockBuffer. -254 for a leaf, -16 for
// a child outside the file.
[[nodiscard]] int16_t ReparentChildren(const Session& s, int32_t node);

}  // namespace zolva

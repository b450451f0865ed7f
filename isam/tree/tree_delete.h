// Deleting a (key, record) pair from an index's B+-tree: a record of a key with a duplicate list
// leaves the list (the list's first record is promoted into the leaf when the leaf's own record goes);
// otherwise the key leaves its leaf, and a leaf left with fewer than LeafCapacity / 2 keys (an inner node
// left with CurInnerSplit keys or fewer) takes keys from a sibling or merges with it, up to the root,
// which shrinks when it is left without keys.
#pragma once

#include <cstdint>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// Removes the pair (key, record) from the session's index under the index-entry lock; the caller
// holds the header lock, as for InsertKey. -254 when the
// index is empty or the pair is not in it. IndexChangeCount counts up once for every call that changed
// the index, also when a later step failed.
[[nodiscard]] int16_t DeleteKey(const Session& s, const uint8_t* key, BlockPos record);

// The siblings of `node`, the child of `parent` that the path entry names (-k: child k - 1, +k: child
// k): their blocks and counts, 0 where there is none. -254 for an entry outside 1..InnerCapacity or a
// parent whose child there is not `node`.
[[nodiscard]] int16_t GetSiblings(const Session& s, int32_t parent, int16_t path_entry, int32_t node,
                                  int32_t& left, int16_t& left_keys, int16_t& left_ptrs, int32_t& right,
                                  int16_t& right_keys, int16_t& right_ptrs);

// Merges right into left (key separatorNo of the parent lies between them; for inner nodes it comes down
// into the merged node) and releases right. Nodes whose keys would fill a node are redistributed instead.
// -254 for nodes that do not belong together.
[[nodiscard]] int16_t MergeNodes(const Session& s, int32_t separator_no, int32_t left, int32_t right,
                                 int32_t& parent, int16_t& key_count, int16_t& ptr_count);

// Shares the keys of left and right (and, for inner nodes, the separator between them) so that left gets
// half of them, rounded up, and writes the new separator into the parent. -254 for nodes that do not
// belong together or too few keys to share.
[[nodiscard]] int16_t RedistributeNodes(const Session& s, int32_t separator_no, int32_t left, int32_t right,
                                        int32_t& parent, int16_t& key_count, int16_t& ptr_count);

}  // namespace zolva

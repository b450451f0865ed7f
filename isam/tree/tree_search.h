// Read-only walks of an index's B+-tree: searching one node, descending from the root to a leaf
// with the path taken, and going to the first or the last entry of the index.
#pragma once

#include <cstdint>
#include <span>

namespace zolva {

struct Session;

// Search modes: the first key not smaller than the search key, or (mode 2) the first key greater.
inline constexpr int16_t kSearchFirstNotSmaller = 0;
inline constexpr int16_t kSearchFirstGreater = 2;

// A descent visits at most this many levels (the length of SearchPath).
inline constexpr int kMaxTreeLevels = 51;

// Searches the node in BlockBuffer (a binary search over its ascending keys). keyNo (1-based) is the
// first key not smaller than the search key (mode 2: the first key greater) and cmp < 0 or 0 the
// comparison with it; when every key is smaller (mode 2: not greater) keyNo is the last key and cmp > 0
// (mode 2: >= 0). A node without keys gives keyNo 1 and cmp -1, so that a descent takes its only child
// and an insertion goes to key 1.
// -16 when the block is not a node or its counts are impossible.
[[nodiscard]] int16_t SearchNode(const Session& s, const uint8_t* key, int16_t mode, int16_t& key_no,
                                 int& cmp);

// From the node in `block` (the root) down to a leaf: block ends as the leaf, which BlockBuffer holds.
// SearchPath[level] receives the key number found at each level: at an inner level -keyNo when the
// descent went to the child left of key keyNo, +keyNo when it went right of the last key; at the leaf
// level (SearchDepth) the key number found. -23 without an index selected; -16 for a node of the wrong
// type, impossible counts, a child outside the file or a tree deeper than 51 levels.
[[nodiscard]] int16_t DescendToLeaf(const Session& s, int32_t& block, const uint8_t* key, int16_t mode,
                                    int& cmp);

// The same descent for a reader, which needs the leaf's cells but not the leaf in BlockBuffer: the leaf is
// searched where it lies, in its block copy (read in once when missing), and `leaf` views its bytes. The
// view is only read, and is valid until the next read of the file (a copy can be evicted then). Where the
// copies do not serve (no room for copies, no header lock) the leaf is read into BlockBuffer and `leaf`
// views that. BlockBuffer may be left holding anything else.
[[nodiscard]] int16_t DescendToLeafInPlace(const Session& s, int32_t& block, const uint8_t* key, int16_t mode,
                                           int& cmp, std::span<const uint8_t>& leaf);

// Positions the cursor of the session's index state on the first (last_flag 0) or the last entry
// (last_flag nonzero) of the index and returns its record position (0 for an empty index, which sets
// AtEof for the last entry and AtBof for the first). The last entry of a key with a duplicate list is
// the last position of the list's last element. The cursor is left in the current state (the caller
// saves it for its handle). Takes the index-entry lock (LockIndexEntry) and always gives it back.
[[nodiscard]] int16_t GoToEnd(const Session& s, int16_t last_flag, int32_t& record_pos);

}  // namespace zolva

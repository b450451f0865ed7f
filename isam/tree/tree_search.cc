#include "isam/tree/tree_search.h"

#include <string>

#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/dup_list.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_node.h"

namespace zolva {

namespace {

// SearchNode over the node held in `node`.
[[nodiscard]] int16_t SearchIn(const Session& s, const NodeCells& node, const uint8_t* key, int16_t mode,
                               int16_t& key_no, int& cmp) {
  key_no = 1;
  cmp = -1;
  const int16_t rc = node.Validate();
  if (rc != kZvOk) return rc;
  const int32_t count = node.KeyCount();
  if (count == 0) return kZvOk;
  // The keys of a node ascend, so "the search key goes before key i" is false up to some key and true
  // from there on: a binary search finds that key (the first not smaller, in mode 2 the first greater).
  auto goes_before = [&](int result) { return result < 0 || (result == 0 && mode != kSearchFirstGreater); };
  // Key i at keys + i * length (the counts were validated against the node's capacity).
  const uint8_t* keys = node.Key(0);
  const auto length = static_cast<size_t>(s.Current.CurKeyLength);
  const KeySegment* segments = s.Current.CurSegments.data();
  const auto segment_count = static_cast<int>(s.Current.CurSegments.size());
  int32_t low = 0, high = count;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    // A leaf that was a copy among many is mostly out of the processor's caches: the keys the next step
    // may compare are asked for while this one compares.
    __builtin_prefetch(keys + static_cast<size_t>(low + (mid - low) / 2) * length);
    __builtin_prefetch(keys + static_cast<size_t>(mid + 1 + (high - mid - 1) / 2) * length);
    if (goes_before(CompareKeys(key, keys + static_cast<size_t>(mid) * length, segments, segment_count))) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // Every key smaller (mode 2: not greater): the last key, with cmp > 0 (mode 2: >= 0).
  const int32_t found = low < count ? low : count - 1;
  cmp = CompareKeys(key, keys + static_cast<size_t>(found) * length, segments, segment_count);
  key_no = static_cast<int16_t>(found + 1);
  return kZvOk;
}

// The node of `block` for a descent. An inner node is searched in place in its block copy (the view is
// only read, and only until the next access to the file); so is a leaf when `leaf_in_place` (a reader's
// descent). Any other node, and any block without a copy, is read into BlockBuffer.
[[nodiscard]] int16_t NodeForDescent(const Session& s, int32_t block, bool leaf_in_place,
                                     std::span<uint8_t>& bytes) {
  const int32_t block_size = s.BlockSize();
  std::span<const uint8_t> view = CachedBlockView(s.Dos(), block);
  if (view.size() == static_cast<size_t>(block_size) &&
      (leaf_in_place || LoadWord(view, block_header::kType) == TypeCode(BlockType::kInnerNode))) {
    // NodeCells is written for nodes that change too; this one is only searched.
    bytes = std::span<uint8_t>(const_cast<uint8_t*>(view.data()), view.size());
    return kZvOk;
  }
  const int16_t rc = TransferBlock(s, block, 1, kNoLock);
  bytes = NodeBuffer(s);
  return rc;
}

// The descent of DescendToLeaf and DescendToLeafInPlace: `leaf` receives the leaf's bytes.
[[nodiscard]] int16_t Descend(const Session& s, int32_t& block, const uint8_t* key, int16_t mode, int& cmp,
                              bool leaf_in_place, std::span<const uint8_t>& leaf) {
  CurrentIndexValues& cur = s.Current;
  cmp = 0;
  leaf = {};
  int16_t rc = CheckIndexGeometry(s);
  if (rc != kZvOk) return rc;
  cur.SearchDepth = 0;
  // The block whose pointer leads on: the index's directory entry for the root, then each inner node.
  int32_t from = BlockOfPos(cur.IndexEntryPos);
  // A descent only reads: the file's size stays what it is at the start.
  const int32_t file_blocks = CurrentFileBlocks(s);
  for (int level = 0; level < kMaxTreeLevels; ++level) {
    if (block < 1 || block > kMaxBlockNumber || block >= file_blocks) {
      return Corrupt(kZvBadBlock, from,
                     (level == 0 ? std::string("the index's root is block ")
                                 : std::string("a child pointer leads to block ")) +
                         std::to_string(block) + ", outside the file");
    }
    std::span<uint8_t> bytes;
    if ((rc = NodeForDescent(s, block, leaf_in_place, bytes)) != kZvOk) return rc;
    if (bytes.empty()) return kZvInvalid;
    const NodeCells node(bytes, s.Current);
    int16_t key_no = 0;
    rc = SearchIn(s, node, key, mode, key_no, cmp);
    if (rc != kZvOk) return NoteDamage(rc, block, "the tree node's type or counts are damaged");
    cur.SearchPath[static_cast<size_t>(level)] = key_no;
    cur.SearchDepth = static_cast<int16_t>(level);
    if (!node.Inner()) {
      leaf = bytes;
      return kZvOk;
    }
    int32_t child = key_no;
    if (cmp <= 0) {
      child = key_no - 1;
      cur.SearchPath[static_cast<size_t>(level)] = static_cast<int16_t>(-key_no);
    }
    from = block;
    block = node.Ptr(child);
  }
  // Deeper than any tree of this file can be: a cycle of child pointers.
  return Corrupt(kZvBadBlock, from, "the tree's child pointers form a cycle");
}

}  // namespace

[[nodiscard]] int16_t SearchNode(const Session& s, const uint8_t* key, int16_t mode, int16_t& key_no,
                                 int& cmp) {
  key_no = 1;
  cmp = -1;
  std::span<uint8_t> buffer = NodeBuffer(s);
  if (buffer.empty()) return kZvInvalid;
  return SearchIn(s, NodeCells(buffer, s.Current), key, mode, key_no, cmp);
}

[[nodiscard]] int16_t DescendToLeaf(const Session& s, int32_t& block, const uint8_t* key, int16_t mode,
                                    int& cmp) {
  std::span<const uint8_t> leaf;
  return Descend(s, block, key, mode, cmp, false, leaf);
}

[[nodiscard]] int16_t DescendToLeafInPlace(const Session& s, int32_t& block, const uint8_t* key, int16_t mode,
                                           int& cmp, std::span<const uint8_t>& leaf) {
  return Descend(s, block, key, mode, cmp, true, leaf);
}

namespace {

// Loads the element into the cursor of the current index state.
void LoadCursorElement(const Session& s, const DupElement& e, int32_t offset) {
  IndexContext& ix = s.Index;
  ix.SetCurElem(e.pos);
  ix.SetCurElemPrev(e.prev);
  ix.SetCurElemNext(e.next);
  ix.SetCurElemData(e.data);
  ix.SetCurElemBytes(e.bytes);
  ix.SetCurElemSeq(e.seq);
  ix.SetCurElemOffset(offset);
}

// The descent of GoToEnd, under the index-entry lock.
[[nodiscard]] int16_t WalkToEnd(const Session& s, bool last, int32_t& record_pos) {
  const CurrentIndexValues& cur = s.Current;
  IndexContext& ix = s.Index;
  const int16_t dos = s.Dos();
  const int32_t block_size = s.BlockSize();
  int32_t block = cur.CurRoot;
  int32_t from = BlockOfPos(cur.IndexEntryPos);  // the block whose pointer leads on
  for (int level = 0; level < kMaxTreeLevels; ++level) {
    if (!BlockInFile(s, block)) {
      return Corrupt(kZvBadBlock, from,
                     (level == 0 ? std::string("the index's root is block ")
                                 : std::string("a child pointer leads to block ")) +
                         std::to_string(block) + ", outside the file");
    }
    int16_t inner = 0;
    int32_t parent = 0;
    int16_t keys = 0;
    int16_t ptrs = 0;
    int32_t prev = 0;
    int32_t next = 0;
    ix.SetCurLeaf(block);
    int16_t rc = ReadNodeHeader(s, block, inner, parent, keys, ptrs, prev, next);
    if (rc == kZvBadBlockType) {
      return Corrupt(
          kZvBadBlock, block,
          "block " + std::to_string(block) + " is in the tree but of type " + std::to_string(inner));
    }
    if (rc != kZvOk) return rc;
    const int32_t capacity = inner != 0 ? cur.InnerCapacity : cur.LeafCapacity;
    if (keys < 0 || keys > capacity || ptrs != (inner != 0 ? keys + 1 : keys) || ptrs < 1) {
      return Corrupt(
          kZvBadBlock, block,
          "the tree node holds " + std::to_string(keys) + " keys and " + std::to_string(ptrs) + " pointers");
    }
    ix.SetInDupList(inner);
    ix.SetCurKeyNo(keys);
    ix.SetCurKeyCount(keys);
    ix.SetCurPrevLeaf(prev);
    ix.SetCurNextLeaf(next);
    const int32_t cell = last ? ptrs - 1 : 0;
    const int64_t block_start = BlockFilePosition(block, block_size);
    const int32_t ptr_start = inner != 0 ? cur.InnerPtrStart : cur.LeafPtrStart;
    int32_t pointer = 0;
    rc = ReadFileLong(dos, block_start + ptr_start + 4 * cell, pointer);
    if (rc != kZvOk) return rc;
    if (inner != 0) {
      from = block;
      block = pointer;
      continue;
    }
    int32_t head = 0;
    rc = ReadFileLong(dos, block_start + cur.LeafDupStart + 4 * cell, head);
    if (rc != kZvOk) return rc;
    ix.SetCurElem(head);
    if (!last) {
      ix.SetCurKeyNo(1);
      record_pos = pointer;
      return kZvOk;
    }
    if (head == 0) {
      record_pos = pointer;
      return kZvOk;
    }
    // The last entry of the greatest key: the last position of its list's last element.
    ix.SetInDupList(1);
    DupElement e;
    BlockPos at = head;
    for (int32_t n = 0;; ++n) {
      if (n > MaxListElements(s))
        return Corrupt(kZvBadBlock, BlockOfPos(at), "a duplicate list is longer than the file");
      rc = ReadDupElement(s, at, e);
      if (rc != kZvOk) return rc;
      if (e.next == 0) break;
      at = e.next;
    }
    if (e.bytes < 4)
      return Corrupt(kZvBadBlock, BlockOfPos(e.pos), "a duplicate list's last element is empty");
    LoadCursorElement(s, e, e.bytes - 4);
    return ReadFileLong(dos, BlockFilePosition(BlockOfPos(e.pos), block_size) + e.data + e.bytes - 4,
                        record_pos);
  }
  // Deeper than any tree of this file can be: a cycle of child pointers.
  return Corrupt(kZvBadBlock, from, "the tree's child pointers form a cycle");
}

}  // namespace

[[nodiscard]] int16_t GoToEnd(const Session& s, int16_t last_flag, int32_t& record_pos) {
  record_pos = 0;
  s.Index.ClearCursor();
  if (s.Current.CurRoot == 0) {
    if (last_flag != 0)
      s.File.SetAtEof(-1);
    else
      s.File.SetAtBof(-1);
    return kZvOk;
  }
  int16_t rc = CheckIndexGeometry(s);
  if (rc != kZvOk) return rc;
  rc = LockIndexEntry(s);
  if (rc != kZvOk) return rc;
  // The root is read again under the lock: the index may have become empty meanwhile.
  if (s.Current.CurRoot != 0) {
    rc = WalkToEnd(s, last_flag != 0, record_pos);
  } else if (last_flag != 0) {
    s.File.SetAtEof(-1);
  } else {
    s.File.SetAtBof(-1);
  }
  if (rc != kZvOk) record_pos = 0;
  UnlockIndexEntry(s);
  return rc;
}

}  // namespace zolva

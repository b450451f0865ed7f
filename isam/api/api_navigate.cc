// Movement and seek: physical order along the data list, key order through the current index with the
// handle's cursor, which finds its place again by the current record's key after another user changed
// the index.
#include <algorithm>
#include <cstring>
#include <optional>

#include <string>

#include "isam/api/api_internal.h"
#include "isam/api/frame.h"
#include "isam/api/handles.h"
#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/dup_list.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_node.h"
#include "isam/tree/tree_search.h"
#include "zolva/zolva.h"

namespace zolva {

namespace {

// Every movement leaves the CRC and the variable-part description of the current record cleared.
void SetCurrent(const Session& s, BlockPos pos) {
  FileContext& file = s.File;
  file.SetCurrentRecord(pos);
  file.SetCurrentCrc(0);
  file.SetCurrentExtension(0);
  file.SetCurrentExtLength(0);
}

void SetFlags(const Session& s, int16_t at_bof, int16_t at_eof) {
  s.File.SetAtBof(at_bof);
  s.File.SetAtEof(at_eof);
}

// --- physical order --------------------------------------------------------------------------------------

// Reads data block `block` and finds its used slot nearest to `from` in the direction asked (from = -1:
// the first or last slot). pos = 0 when the block has none.
[[nodiscard]] int16_t ScanBlock(const Session& s, int32_t block, bool forward, int32_t from_slot,
                                BlockPos& pos, int32_t& next_block) {
  pos = 0;
  // Read without the block lock: the caller holds the header lock, as every writer of a data block does.
  // The block is scanned in place in its copy when there is one (nothing reads the file meanwhile).
  std::span<const uint8_t> b;
  int16_t rc = ViewBlock(s, block, b);
  if (rc != kZvOk) return rc;
  if (const int16_t type = LoadWord(b, block_header::kType); type != TypeCode(BlockType::kData)) {
    return Corrupt(
        kZvNotDataBlock, block,
        "block " + std::to_string(block) + " is on the data list but of type " + std::to_string(type));
  }
  next_block = LoadLong(b, forward ? data_block::kNextDataBlock : data_block::kPrevDataBlock);
  int32_t slots = 0, free_count = 0, remainder = 0;
  if ((rc = ScanFreeSlotsOf(s, b, slots, free_count, remainder)) != kZvOk)
    return NoteDamage(rc, block, "the data block's free-slot chain is damaged");
  if (free_count >= slots) return kZvOk;
  int32_t k = from_slot < 0 ? (forward ? 0 : slots - 1) : (forward ? from_slot + 1 : from_slot - 1);
  for (; k >= 0 && k < slots; k += forward ? 1 : -1) {
    const int32_t offset = SlotOffset(k, s.RecordLength());
    if (IsSlotFree(s, offset) == 0) {
      pos = MakeBlockPos(block, offset);
      return kZvOk;
    }
  }
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t MovePhysicalOrder(const Session& s, Move move, HeaderHeld held) {
  std::optional<HeaderLock> header_lock;
  if (held == HeaderHeld::kNo && header_lock.emplace(s).Status() != kZvOk) return header_lock->Status();
  const int16_t dos = s.Dos();
  const bool forward = move == Move::kFirst || move == Move::kNext;
  int32_t block = 0, from_slot = -1;
  int16_t rc = kZvOk;
  if (move == Move::kFirst || move == Move::kLast) {
    rc = ReadFileLong(dos, move == Move::kFirst ? header::kFirstDataBlock : header::kLastDataBlock, block);
  } else {
    const BlockPos current = s.File.CurrentRecord();
    if (current == 0) return kZvInvalid;
    block = BlockOfPos(current);
    from_slot = SlotNumber(OffsetOfPos(current), s.RecordLength());
  }
  if (rc != kZvOk) return rc;
  const int32_t blocks = FileBlockCount(dos, s.BlockSize());
  BlockPos found = 0;
  int32_t from = 0;  // the block whose link leads on (0: the header)
  for (int32_t steps = 0; block != 0 && found == 0; ++steps) {
    if (block < 1 || block >= blocks) {
      return Corrupt(kZvBadBlock, from,
                     "the data list leads to block " + std::to_string(block) + ", outside the file's " +
                         std::to_string(blocks) + " blocks");
    }
    if (steps > blocks) return Corrupt(kZvListLoop, block, "the data list does not end within the file");
    int32_t next = 0;
    if ((rc = ScanBlock(s, block, forward, from_slot, found, next)) != kZvOk) return rc;
    if (next == block) return Corrupt(kZvListLoop, block, "the data block's list link leads to itself");
    from = block;
    block = next;
    from_slot = -1;
  }
  SetCurrent(s, found);
  if (found != 0) {
    SetFlags(s, 0, 0);
  } else if (move == Move::kNext) {
    SetFlags(s, 0, -1);
  } else if (move == Move::kPrevious) {
    SetFlags(s, -1, 0);
  } else {
    SetFlags(s, -1, -1);
  }
  SaveHandle();
  return kZvOk;
}

namespace {

// --- key order -------------------------------------------------------------------------------------------

// The cursor of the current index state (s.Index), stepped through leaves and duplicate lists.
//
// The cursor's leaf is read where it lies: in its block copy when the copies serve (leaf_ views it; no
// copy of 16 KB into BlockBuffer per step), else in BlockBuffer. A view into a copy lasts only until the
// next read of the file (a missing block read in may take the copy's room), so every step takes its leaf
// again (LoadLeaf, a look-up when the copy is there) right before it reads the leaf's cells, and reads
// nothing else of the file between.
class Cursor {
 public:
  explicit Cursor(const Session& s) : s_(s), ix_(s.Index), cur_(s.Current) {}

  // Takes a leaf (its copy, else read into BlockBuffer) and its links and key count into the cursor.
  int16_t LoadLeaf(int32_t block) {
    if (!BlockInFile(s_, block))
      return Corrupt(kZvBadBlock, block, "a leaf's block " + std::to_string(block) + " is outside the file");
    std::span<const uint8_t> b;
    if (const int16_t rc = ViewBlock(s_, block, b); rc != kZvOk) return rc;
    return TakeLeaf(block, b);
  }

  // The leaf `block` whose bytes are `b` becomes the cursor's, after the checks of its type and count.
  int16_t TakeLeaf(int32_t block, std::span<const uint8_t> b) {
    leaf_ = {};
    const int16_t type = LoadWord(b, block_header::kType);
    if (type == TypeCode(BlockType::kInnerNode) || type == TypeCode(BlockType::kDupPool))
      return Corrupt(kZvBadBlockType, block, "an inner node or pool block on the chain of leaves");
    if (type != TypeCode(BlockType::kLeafNode))
      return Corrupt(kZvBadBlock, block, "a block on the chain of leaves is of type " + std::to_string(type));
    const int16_t keys = LoadWord(b, node::kKeyCount);
    if (keys < 1 || keys > cur_.LeafCapacity)
      return Corrupt(kZvBadBlock, block, "the leaf holds " + std::to_string(keys) + " keys");
    ix_.SetCurLeaf(block);
    ix_.SetCurPrevLeaf(LoadLong(b, node::kPrevLeaf));
    ix_.SetCurNextLeaf(LoadLong(b, node::kNextLeaf));
    ix_.SetCurKeyCount(keys);
    leaf_ = b;
    return kZvOk;
  }

  // Steps from the cursor's leaf to its neighbour in key order. The neighbour must link back and
  // its keys must go on in order (its first key above the last one here, or its last below the first):
  // a leaf chain that a damaged or copied block turned into a circle ends the walk with -19 instead of
  // running round for ever. The compared key waits in key_b, which no move uses otherwise.
  int16_t EnterNeighbourLeaf(int32_t next, bool forward) {
    const int32_t from = ix_.CurLeaf();
    const auto key_length = static_cast<size_t>(cur_.CurKeyLength);
    std::span<uint8_t> edge = ScratchOf(s_).key_b;
    if (edge.size() < key_length) return kZvInvalid;
    // The leaf left is taken again: a step may come here straight from the handle's saved cursor.
    if (const int16_t rc = LoadLeaf(from); rc != kZvOk) return rc;
    const size_t edge_key = forward ? static_cast<size_t>(ix_.CurKeyCount() - 1) : 0;
    std::memcpy(edge.data(), leaf_.data() + node::kKeys + edge_key * key_length, key_length);
    if (const int16_t rc = LoadLeaf(next); rc != kZvOk) return rc;
    if ((forward ? ix_.CurPrevLeaf() : ix_.CurNextLeaf()) != from) {
      return Corrupt(kZvListInconsistent, next,
                     "index leaf: does not link back to the leaf it was reached from");
    }
    const size_t near_key = forward ? 0 : static_cast<size_t>(ix_.CurKeyCount() - 1);
    const int order = CompareIndexKeys(s_, leaf_.data() + node::kKeys + near_key * key_length, edge.data());
    if (forward ? order <= 0 : order >= 0) {
      return Corrupt(kZvListInconsistent, next,
                     "index leaf: its keys do not follow its neighbour's in order");
    }
    return kZvOk;
  }

  // The record position and duplicate-list head of key CurKeyNo of the cursor's leaf (just taken).
  void LeafEntry(BlockPos& pos, BlockPos& head) const {
    pos = 0;
    head = 0;
    const int16_t key_no = ix_.CurKeyNo();
    const auto k = static_cast<size_t>(key_no - 1);
    const size_t pos_at = static_cast<size_t>(cur_.LeafPtrStart) + 4 * k;
    const size_t head_at = static_cast<size_t>(cur_.LeafDupStart) + 4 * k;
    // A key number the leaf cannot hold reads nothing (the callers check it, or fail on pos 0).
    if (key_no < 1 || std::max(pos_at, head_at) + 4 > leaf_.size()) return;
    pos = LoadLong(leaf_, pos_at);
    head = LoadLong(leaf_, head_at);
  }

  // The key's own entry (the cursor's leaf, just taken).
  int16_t TakeOwnEntry(BlockPos& pos) {
    if (ix_.CurKeyNo() < 1 || ix_.CurKeyNo() > ix_.CurKeyCount()) return kZvInvalid;
    BlockPos head = 0;
    LeafEntry(pos, head);
    ix_.SetInDupList(0);
    ix_.SetCurElem(head);
    return pos == 0 ? kZvBadCursor : kZvOk;
  }

  int16_t EnterElement(BlockPos elem_pos, bool at_end) {
    DupElement e;
    int16_t rc = ReadDupElement(s_, elem_pos, e);
    if (rc != kZvOk) return rc;
    if (e.bytes < 4) return Corrupt(kZvBadBlock, BlockOfPos(elem_pos), "a duplicate list element is empty");
    ix_.SetInDupList(1);
    ix_.SetCurElem(elem_pos);
    ix_.SetCurElemData(e.data);
    ix_.SetCurElemBytes(e.bytes);
    ix_.SetCurElemPrev(e.prev);
    ix_.SetCurElemNext(e.next);
    ix_.SetCurElemSeq(e.seq);
    ix_.SetCurElemOffset(at_end ? e.bytes - 4 : 0);
    return kZvOk;
  }

  // The position at CurElemOffset of the current element.
  int16_t TakeListEntry(BlockPos& pos) {
    const int32_t offset = ix_.CurElemOffset();
    if (offset < 0 || offset + 4 > ix_.CurElemBytes() || offset % 4 != 0) return kZvBadCursor;
    const BlockPos elem = ix_.CurElem();
    const int64_t at = BlockFilePosition(BlockOfPos(elem), s_.BlockSize()) + ix_.CurElemData() + offset;
    int16_t rc = ReadFileLong(s_.Dos(), at, pos);
    if (rc != kZvOk) return rc;
    if (pos == 0) return Corrupt(kZvBadBlock, BlockOfPos(elem), "a duplicate list holds record position 0");
    return kZvOk;
  }

  // The last entry of the key CurKeyNo of the cursor's leaf (just taken).
  int16_t TakeLastEntry(BlockPos& pos) {
    BlockPos own = 0, head = 0;
    if (ix_.CurKeyNo() < 1 || ix_.CurKeyNo() > ix_.CurKeyCount()) return kZvInvalid;
    LeafEntry(own, head);
    if (head == 0) return TakeOwnEntry(pos);
    BlockPos elem = head;
    const int32_t bound = MaxListElements(s_);
    for (int32_t steps = 0;; ++steps) {
      if (steps > bound)
        return Corrupt(kZvBadBlock, BlockOfPos(elem), "a duplicate list is longer than the file");
      DupElement e;
      int16_t rc = ReadDupElement(s_, elem, e);
      if (rc != kZvOk) return rc;
      if (e.next == 0) break;
      elem = e.next;
    }
    int16_t rc = EnterElement(elem, true);
    return rc != kZvOk ? rc : TakeListEntry(pos);
  }

  // Rule "next key": the own entry of the following key; pos 0 at the end.
  int16_t NextKey(BlockPos& pos) {
    pos = 0;
    int16_t rc = kZvOk;
    if (ix_.CurKeyNo() < ix_.CurKeyCount()) {
      rc = LoadLeaf(ix_.CurLeaf());
      ix_.SetCurKeyNo(static_cast<int16_t>(ix_.CurKeyNo() + 1));
    } else if (ix_.CurNextLeaf() != 0) {
      rc = EnterNeighbourLeaf(ix_.CurNextLeaf(), true);
      ix_.SetCurKeyNo(1);
    } else {
      at_end_ = true;
      return kZvOk;
    }
    return rc != kZvOk ? rc : TakeOwnEntry(pos);
  }

  // Rule "previous key": the last entry of the preceding key; pos 0 at the beginning.
  int16_t PreviousKey(BlockPos& pos) {
    pos = 0;
    int16_t rc = kZvOk;
    if (ix_.CurKeyNo() > 1) {
      rc = LoadLeaf(ix_.CurLeaf());
      ix_.SetCurKeyNo(static_cast<int16_t>(ix_.CurKeyNo() - 1));
    } else if (ix_.CurPrevLeaf() != 0) {
      rc = EnterNeighbourLeaf(ix_.CurPrevLeaf(), false);
      ix_.SetCurKeyNo(ix_.CurKeyCount());
    } else {
      at_end_ = true;
      return kZvOk;
    }
    return rc != kZvOk ? rc : TakeLastEntry(pos);
  }

  // The entry after the cursor's_.
  int16_t StepNext(BlockPos& pos) {
    if (ix_.InDupList() == 0) {
      int16_t rc = LoadLeaf(ix_.CurLeaf());
      if (rc != kZvOk) return rc;
      BlockPos own = 0, head = 0;
      LeafEntry(own, head);
      if (head == 0) return NextKey(pos);
      rc = EnterElement(head, false);
      return rc != kZvOk ? rc : TakeListEntry(pos);
    }
    if (ix_.InDupList() != 1) return kZvBadCursor;
    if (ix_.CurElemOffset() + 4 < ix_.CurElemBytes()) {
      ix_.SetCurElemOffset(ix_.CurElemOffset() + 4);
      return TakeListEntry(pos);
    }
    if (ix_.CurElemNext() != 0) {
      int16_t rc = EnterElement(ix_.CurElemNext(), false);
      return rc != kZvOk ? rc : TakeListEntry(pos);
    }
    int16_t rc = LoadLeaf(ix_.CurLeaf());
    return rc != kZvOk ? rc : NextKey(pos);
  }

  // The entry before the cursor's_.
  int16_t StepPrevious(BlockPos& pos) {
    if (ix_.InDupList() == 0) return PreviousKey(pos);
    if (ix_.InDupList() != 1) return kZvBadCursor;
    if (ix_.CurElemOffset() > 0) {
      ix_.SetCurElemOffset(ix_.CurElemOffset() - 4);
      return TakeListEntry(pos);
    }
    if (ix_.CurElemSeq() > 0) {
      int16_t rc = EnterElement(ix_.CurElemPrev(), true);
      return rc != kZvOk ? rc : TakeListEntry(pos);
    }
    int16_t rc = LoadLeaf(ix_.CurLeaf());
    return rc != kZvOk ? rc : TakeOwnEntry(pos);
  }

  // Descends to the leaf of key (search mode 0, or 2 for the first greater key) and sets CurKeyNo.
  int16_t Search(const uint8_t* key, int16_t mode, int& cmp) {
    int32_t block = cur_.CurRoot;
    std::span<const uint8_t> leaf;
    int16_t rc = DescendToLeafInPlace(
        s_, block, key, mode == kNavGreater ? kSearchFirstGreater : kSearchFirstNotSmaller, cmp, leaf);
    if (rc != kZvOk) return rc;
    const int16_t key_no = cur_.SearchPath[static_cast<size_t>(cur_.SearchDepth)];
    if ((rc = TakeLeaf(block, leaf)) != kZvOk) return rc;
    ix_.SetCurKeyNo(key_no);
    return kZvOk;
  }

  // Stands the cursor on CurrentRecord among the entries of key CurKeyNo (the cursor's leaf, just taken).
  int16_t LocateCurrent() {
    BlockPos own = 0, head = 0;
    LeafEntry(own, head);
    const BlockPos current = s_.File.CurrentRecord();
    ix_.SetInDupList(0);
    ix_.SetCurElem(head);
    if (own == current || head == 0) return kZvOk;
    BlockPos elem = 0;
    int32_t offset = 0;
    int16_t rc = FindInDupList(s_, head, current, elem, offset);
    if (rc != kZvOk) return rc;
    rc = EnterElement(elem, false);
    ix_.SetCurElemOffset(offset);
    return rc;
  }

  bool at_end() const { return at_end_; }
  bool Valid() const { return ix_.SeenChangeCount() == cur_.CurChangeCount && ix_.CurLeaf() != 0; }

 private:
  const Session& s_;
  IndexContext& ix_;
  CurrentIndexValues& cur_;
  std::span<const uint8_t> leaf_;  // the bytes of CurLeaf, valid until the next read of the file
  bool at_end_ = false;
};

[[nodiscard]] int16_t NavigateLocked(const Session& s, int16_t mode, const uint8_t* key, BlockPos& found,
                                     bool& at_end) {
  found = 0;
  at_end = false;
  Cursor cursor(s);
  int16_t rc = kZvOk;
  int cmp = 0;
  if (mode == kNavNext || mode == kNavPrevious) {
    if (s.File.CurrentRecord() == 0) return kZvInvalid;
    if (!cursor.Valid()) {
      // The index changed since the cursor was placed: find the current record again by its key.
      const Scratch scratch = ScratchOf(s);
      if (scratch.key_a.size() < static_cast<size_t>(s.Current.CurKeyLength)) return kZvInvalid;
      rc = ReadRecordAt(s, s.File.CurrentRecord(), scratch.record_a, 0);
      if (rc == kZvInvalid) return kZvPositionMismatch;  // the record is gone
      if (rc != kZvOk) return rc;
      const CurrentIndexValues& cur = s.Current;
      BuildKey(scratch.record_a.data(), cur.CurSegments.data(), cur.CurSegmentCount, scratch.key_a.data());
      if ((rc = cursor.Search(scratch.key_a.data(), kNavEqual, cmp)) != kZvOk) return rc;
      if (cmp != 0) return kZvPositionMismatch;
      if ((rc = cursor.LocateCurrent()) != kZvOk) return rc;
    }
    rc = mode == kNavNext ? cursor.StepNext(found) : cursor.StepPrevious(found);
    at_end = cursor.at_end();
    return rc;
  }

  if ((rc = cursor.Search(key, mode, cmp)) != kZvOk) return rc;
  switch (mode) {
    case kNavEqual:
      if (cmp != 0) return kZvOk;
      return cursor.TakeOwnEntry(found);
    case kNavGreaterEqual:
    case kNavGreater:
      if (cmp > 0 || (mode == kNavGreater && cmp == 0)) return cursor.NextKey(found);
      return cursor.TakeOwnEntry(found);
    case kNavLessEqual:
      if (cmp < 0) return cursor.PreviousKey(found);
      return cmp == 0 ? cursor.TakeOwnEntry(found) : cursor.TakeLastEntry(found);
    case kNavLess:
      if (cmp <= 0) return cursor.PreviousKey(found);
      return cursor.TakeLastEntry(found);
    default:
      return kZvInvalid;
  }
}

[[nodiscard]] int16_t MoveKeyOrderEnd(const Session& s, bool last) {
  HeaderLock header_lock(s);
  if (header_lock.Status() != kZvOk) return header_lock.Status();
  BlockPos pos = 0;
  const int16_t rc = GoToEnd(s, last ? 1 : 0, pos);
  if (rc != kZvOk) {
    // The cursor as far as the walk got stays with the handle; the current record does not move.
    if (HandleSlot* slot = s.Slot()) slot->SavedIndexContext = s.Index;
    return rc;
  }
  SetCurrent(s, pos);
  SetFlags(s, pos == 0 ? -1 : 0, pos == 0 ? -1 : 0);
  // All changes of the index happen under the header lock, which is still held: the change count read
  // by the positioning is the one the cursor is valid for.
  s.Index.SetSeenChangeCount(pos == 0 ? kChangeCountAfterFailedMove : s.Current.CurChangeCount);
  SaveHandle();
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t NavigateIndex(const Session& s, int16_t mode, const uint8_t* key) {
  BlockPos found = 0;
  bool at_end = false;
  int16_t rc = kZvOk;
  if (!s.Index.HasIndex() || s.Current.CurKeyLength <= 0) return kZvNoSuchIndex;
  if ((mode == kNavNext || mode == kNavPrevious) && s.File.CurrentRecord() == 0) return kZvInvalid;
  if ((rc = LockIndexEntry(s)) != kZvOk) return rc;
  if (s.Current.CurRoot != 0) {
    rc = CheckIndexGeometry(s);
    if (rc == kZvOk) rc = NavigateLocked(s, mode, key, found, at_end);
  }
  UnlockIndexEntry(s);

  SetCurrent(s, rc == kZvOk ? found : 0);
  if (rc == kZvOk && found != 0) {
    SetFlags(s, 0, 0);
    s.Index.SetSeenChangeCount(s.Current.CurChangeCount);
  } else {
    SetFlags(s, rc == kZvOk && mode == kNavNext ? 0 : -1, rc == kZvOk && mode == kNavPrevious ? 0 : -1);
    s.Index.SetSeenChangeCount(kChangeCountAfterFailedMove);
  }
  SaveHandle();
  return rc;
}

namespace {

[[nodiscard]] int16_t MoveHandleShared(int16_t handle, Move move, HeaderHeld held) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(handle);
  if (rc != kZvOk) return rc;
  // One header lock for the whole move: the selection's and the movement's own locks nest inside it, and
  // they read the header and the directory once between them. A move only reads, so other readers run
  // beside it. Under a writer's holding (held kYes) neither this lock nor the nested ones are taken.
  std::optional<HeaderLock> header_lock;
  if (held == HeaderHeld::kNo && header_lock.emplace(s, HeaderAccess::kRead).Status() != kZvOk)
    return header_lock->Status();
  if ((rc = SelectHandleWithIndex(handle, Selection::kAgain, held)) != kZvOk) return rc;
  if (!s.Index.HasIndex()) return MovePhysicalOrder(s, move, held);
  if (move == Move::kFirst || move == Move::kLast) return MoveKeyOrderEnd(s, move == Move::kLast);
  if (s.File.CurrentRecord() == 0) return kZvInvalid;
  return NavigateIndex(s, move == Move::kNext ? kNavNext : kNavPrevious, nullptr);
}

[[nodiscard]] int16_t SeekHandleShared(int16_t handle, int16_t mode, std::span<const uint8_t> key) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(handle);
  if (rc != kZvOk) return rc;
  // Seeks hold the header lock too, across the selection as moves do. Every holder of an index-entry
  // lock must: taking it (directory lock, then entry lock) and giving it back (directory lock, then
  // release) would otherwise deadlock between two processes working on one index, one waiting for the
  // entry with the directory lock held and the other for the directory with the entry lock held. Shared,
  // as for moves.
  HeaderLock header_lock(s, HeaderAccess::kRead);
  if (header_lock.Status() != kZvOk) return header_lock.Status();
  if ((rc = SelectHandleWithIndex(handle, Selection::kAgain)) != kZvOk) return rc;
  if (!s.Index.HasIndex()) return kZvNoSuchIndex;
  if (key.size() < static_cast<size_t>(std::max(s.Current.CurKeyLength, 0))) return kZvInvalid;
  return NavigateIndex(s, mode, key.data());
}

}  // namespace

// A move and a seek only read: they run without a lock first (isam/api/frame.h, RunRead).
[[nodiscard]] int16_t MoveHandle(int16_t handle, Move move) {
  return RunRead(handle, [&] { return MoveHandleShared(handle, move, HeaderHeld::kNo); });
}

[[nodiscard]] int16_t MoveHandleHeld(int16_t handle, Move move) {
  return MoveHandleShared(handle, move, HeaderHeld::kYes);
}

[[nodiscard]] int16_t SeekHandle(int16_t handle, int16_t mode, std::span<const uint8_t> key) {
  return RunRead(handle, [&] { return SeekHandleShared(handle, mode, key); });
}

}  // namespace zolva

using namespace zolva;

void ZvMoveFirst(const int16_t& Handle, int16_t& Status) {
  Status = MoveHandle(Handle, Move::kFirst);
}
void ZvMoveLast(const int16_t& Handle, int16_t& Status) {
  Status = MoveHandle(Handle, Move::kLast);
}
void ZvMoveNext(const int16_t& Handle, int16_t& Status) {
  Status = MoveHandle(Handle, Move::kNext);
}
void ZvMovePrevious(const int16_t& Handle, int16_t& Status) {
  Status = MoveHandle(Handle, Move::kPrevious);
}
void ZvSeekEqual(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status) {
  Status = SeekHandle(Handle, kNavEqual, Key);
}
void ZvSeek(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status) {
  Status = SeekHandle(Handle, kNavGreaterEqual, Key);
}
void ZvSeekGreater(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status) {
  Status = SeekHandle(Handle, kNavGreater, Key);
}
void ZvSeekLessEqual(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status) {
  Status = SeekHandle(Handle, kNavLessEqual, Key);
}
void ZvSeekLess(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status) {
  Status = SeekHandle(Handle, kNavLess, Key);
}

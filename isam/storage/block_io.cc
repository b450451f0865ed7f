/*
 * Moves whole blocks between the file and the session's buffer, and keeps the chains that tie
 * blocks together: singly linked lists for free, dictionary and extension blocks, doubly linked
 * lists with their ends in a header pair. AllocateBlock takes a block off the free list or extends
 * the file by one, and ReleaseBlock formats a block and puts it back; both go through LinkBlock
 * and TransferBlock and overwrite the session's block buffer. Relinking is done by swapping or
 * copying link fields in the file, after range and consistency checks have turned damaged links
 * away. List counts are read, changed and written back without a lock taken here, so callers must
 * keep other writers out, as the header lock does. The slot scan leaves a bitmap in the session's
 * work buffer, which IsSlotFree reads afterwards.
 */
#include "isam/storage/block_io.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"

namespace zolva {

namespace {

// One link's length, and also the distance from a previous link to the next link beside it, which
// the pair functions depend on.
constexpr int32_t kLinkBytes = 4;

// The range test depends on the numeric order of the mode constants: a new mode placed between
// these two would lock as well.
bool LocksBefore(int16_t lock_mode) {
  return lock_mode >= kLockWaitUnlock && lock_mode <= kLockTimedKeep;
}
// Includes kUnlockOnly, which takes no lock here and gives up one the caller already holds.
bool UnlocksAfter(int16_t lock_mode) {
  return lock_mode == kLockWaitUnlock || lock_mode == kLockTimedUnlock || lock_mode == kUnlockOnly;
}
// Callers reach this only after LocksBefore has said yes, so the comparison has to tell just the
// waiting modes from the timed ones.
int32_t TimeoutFor(int16_t lock_mode) {
  // The lock time-out is the process's setting.
  return lock_mode <= kLockWaitKeep ? kLockForever : ZvGetLockTimeout();
}

// The current file as this module needs it.
struct CurrentFile {
  int16_t handle;
  int32_t block_size;
  int64_t BlockStart(int32_t block) const { return BlockFilePosition(block, block_size); }
  int64_t LinkPos(int32_t block) const {
    return BlockStart(block) + static_cast<int64_t>(block_header::kLink);
  }
  int64_t NextLinkPos(int32_t block) const {
    return BlockStart(block) + static_cast<int64_t>(block_header::kNextLink);
  }
  // Asked again on each call and not stored, because writing a block past the end changes the
  // answer.
  int32_t Blocks() const { return FileBlockCount(handle, block_size); }
};

CurrentFile FileOf(const Session& s) {
  return {s.Dos(), s.BlockSize()};
}

// A region this call locked, released when the call ends.
class HeldRegion {
 public:
  HeldRegion() = default;
  // A copy would release the same region a second time when it is destroyed.
  HeldRegion(const HeldRegion&) = delete;
  HeldRegion& operator=(const HeldRegion&) = delete;
  ~HeldRegion() { Release(); }
  // Remembers the region only when the lock was granted, so a refused lock is not released later.
  // Call it on an object that holds nothing: a second grant would overwrite the first region's
  // position and leave that one locked.
  int16_t Take(int16_t handle, int64_t offset, int64_t length, int32_t timeout) {
    int16_t rc = LockRegion(handle, offset, length, timeout);
    if (rc == kZvOk) {
      held_ = true;
      handle_ = handle;
      offset_ = offset;
      length_ = length;
    }
    return rc;
  }
  // Clearing held_ makes a second call, or the destructor after an explicit call, do nothing.
  void Release() {
    if (held_) UnlockRegion(handle_, offset_, length_);
    held_ = false;
  }
  // Keeps the lock for the caller.
  void Keep() { held_ = false; }
  bool held() const { return held_; }

 private:
  bool held_ = false;
  int16_t handle_ = 0;
  int64_t offset_ = 0;
  int64_t length_ = 0;
};

// A negative position means the list keeps no count, and nothing is read or written. Otherwise
// this is a read followed by a write with no lock of its own, so another writer in between would
// lose one of the two changes.
[[nodiscard]] int16_t AddToCount(const CurrentFile& f, int64_t count_position, int32_t change) {
  if (count_position < 0) return kZvOk;
  int32_t count = 0;
  int16_t rc = ReadFileLong(f.handle, count_position, count);
  if (rc != kZvOk) return rc;
  return WriteFileLong(f.handle, count_position, count + change);
}

// The type is the first word of the block. A failed read passes its own status on; only a word
// that was read and differs is reported as damage.
[[nodiscard]] int16_t CheckType(const CurrentFile& f, int32_t block, int16_t type) {
  int16_t found = 0;
  int16_t rc = ReadFileWord(f.handle, f.BlockStart(block), found);
  if (rc != kZvOk) return rc;
  if (found == type) return kZvOk;
  return Corrupt(kZvBadBlockType, block,
                 "block " + std::to_string(block) + " is of type " + std::to_string(found) + ", not " +
                     std::to_string(type));
}

// Head and count positions of the singly linked lists.
bool SingleListFields(int16_t type, int64_t& head, int64_t& count) {
  switch (type) {
    case TypeCode(BlockType::kFree):
      head = header::kFreeListHead;
      count = header::kFreeListCount;
      return true;
    case TypeCode(BlockType::kDictionary):
      head = header::kDictBlockHead;
      count = header::kDictBlockCount;
      return true;
    case TypeCode(BlockType::kExtension):
      head = header::kExtListHead;
      count = header::kExtListCount;
      return true;
    default:
      return false;
  }
}

// Takes block off a singly linked list by walking it from the head. On success the block's region is
// locked in `block_lock` when the lock mode asks for it.
[[nodiscard]] int16_t UnlinkSingle(const CurrentFile& f, int32_t block, int16_t lock_mode,
                                   int64_t head_position, HeldRegion& block_lock) {
  const int32_t blocks = f.Blocks();
  int64_t position = head_position;
  int32_t predecessor = 0;  // 0: the head field in the header
  const int64_t own_start = f.BlockStart(block);
  // Every step visits another block, so a walk of more steps than the file has blocks is a cycle.
  for (int32_t steps = 0;; ++steps) {
    // Checked before the link is read, so the walk ends even when the damaged links form a ring
    // that never reaches the wanted block.
    if (steps > blocks) return Corrupt(kZvListLoop, predecessor, "a block list is longer than the file");
    const bool inside_own = position >= own_start && position < own_start + f.block_size;
    HeldRegion link_lock;
    // The head field is read without a lock here. A link inside another block is locked for its
    // four bytes just while it is read, so the walk never holds two link locks at once.
    if (position != head_position && !inside_own) {
      int16_t rc = link_lock.Take(f.handle, position, kLinkBytes, kLockForever);
      if (rc != kZvOk) return rc;
    }
    int32_t link = 0;
    int16_t rc = ReadFileLong(f.handle, position, link);
    link_lock.Release();
    if (rc != kZvOk) return rc;
    // Link 0 is the normal end of a list; meeting it here means the wanted block is not on this
    // list.
    if (link < 1 || link > kMaxBlockNumber)
      return Corrupt(
          kZvListInconsistent, predecessor,
          "a block list ends at link " + std::to_string(link) + " before block " + std::to_string(block));
    if (link >= blocks)
      return Corrupt(kZvBadBlock, predecessor,
                     "a block list links to block " + std::to_string(link) + " outside the file");
    if (link == block) break;
    // Finds a one-block ring on the next step and names the block, where the step limit would need
    // a walk as long as the file.
    if (link == predecessor) return Corrupt(kZvListLoop, predecessor, "a block of a list links to itself");
    predecessor = link;
    // From here on, position is the place of the link that will be tested next, and predecessor is
    // the block holding it. When the loop breaks, position is therefore the field that points at
    // the wanted block.
    position = f.LinkPos(link);
  }
  // A block whose link leads back to itself would stay the head after the unlink.
  int32_t own_link = 0;
  int16_t rc = ReadFileLong(f.handle, f.LinkPos(block), own_link);
  if (rc != kZvOk) return rc;
  if (own_link == block) return Corrupt(kZvListLoop, block, "a block of a list links to itself");

  HeldRegion predecessor_lock;
  rc = predecessor_lock.Take(f.handle, f.BlockStart(predecessor), f.block_size, kLockForever);
  if (rc != kZvOk) return rc;
  if (LocksBefore(lock_mode) && !block_lock.held()) {
    if (block_lock.Take(f.handle, own_start, f.block_size, TimeoutFor(lock_mode)) != kZvOk)
      return kZvLockFailed;
  }
  // The field that led to the block takes over the block's own link. With the list 5, 9, 3 and
  // block 9, position is the link of block 5, which changes from 9 to 3. When the block is the
  // head, position is the head field itself. The removed block still holds its old link.
  return CopyRegion(f.handle, position, f.LinkPos(block), kLinkBytes);
}

[[nodiscard]] int16_t LinkSingle(const Session& s, int32_t block, int16_t type, int16_t link_flag,
                                 int16_t lock_mode) {
  const CurrentFile f = FileOf(s);
  int64_t head = 0;
  int64_t count = 0;
  // The result can be ignored because LinkBlock has already refused types without a single list.
  SingleListFields(type, head, count);
  if (block < 1 || block > kMaxBlockNumber || block >= f.Blocks())
    return Corrupt(kZvBadBlock, block, "a list's block " + std::to_string(block) + " is outside the file");

  HeldRegion block_lock;
  int16_t rc = kZvOk;
  if (link_flag != 0) {
    // Locked before the head is read, so a refused lock returns with the file unchanged. When a
    // block is taken off, UnlinkSingle takes this lock only after it has found the block.
    if (LocksBefore(lock_mode) &&
        block_lock.Take(f.handle, f.BlockStart(block), f.block_size, TimeoutFor(lock_mode)) != kZvOk) {
      return kZvLockFailed;
    }
    // A block that is the head already would end up linked to itself.
    int32_t old_head = 0;
    rc = ReadFileLong(f.handle, head, old_head);
    if (rc == kZvOk && old_head == block)
      rc = Corrupt(kZvListInconsistent, block, "the block is the head of its list already");
    // With its own number in its link, the swap makes the block the head and gives it the old head.
    if (rc == kZvOk) rc = WriteFileLong(f.handle, f.LinkPos(block), block);
    // With head 7 and block 4, the link of block 4 holds 4 before the swap; afterwards the head
    // field is 4 and the link is 7. An empty list works the same way: the head's 0 becomes the
    // block's link and ends the list.
    if (rc == kZvOk) rc = SwapRegions(f.handle, head, f.LinkPos(block), kLinkBytes);
  } else {
    // A block of another type is refused before the walk, so a wrong number does not cost a pass
    // over the list.
    rc = CheckType(f, block, type);
    if (rc == kZvOk) rc = UnlinkSingle(f, block, lock_mode, head, block_lock);
  }
  if (rc == kZvOk) rc = AddToCount(f, count, link_flag != 0 ? 1 : -1);
  // When a block is put on, its type was not checked before; this write gives it the type that a
  // later removal demands.
  if (rc == kZvOk) rc = WriteFileWord(f.handle, f.BlockStart(block), type);

  // Keeps the lock only after success. On an error the destructor releases it, whatever the mode
  // says.
  if (rc == kZvOk && !UnlocksAfter(lock_mode)) block_lock.Keep();
  // The caller took this lock, so block_lock knows nothing of it; it is given up even when the
  // relinking failed.
  if (lock_mode == kUnlockOnly) UnlockRegion(f.handle, f.BlockStart(block), f.block_size);
  return rc;
}

[[nodiscard]] int16_t ReadLink(const CurrentFile& f, int64_t position, int32_t& value) {
  return ReadFileLong(f.handle, position, value);
}

}  // namespace

// Reads the block into the session's buffer when read_flag is not 0, and otherwise writes the
// buffer to the file. Block 0 is allowed, unlike in the list functions. The lock, if asked for,
// comes before the transfer and the release after it, so the bytes are moved entirely under the
// lock.
[[nodiscard]] int16_t TransferBlock(const Session& s, int32_t block, int16_t read_flag, int16_t lock_mode) {
  const CurrentFile f = FileOf(s);
  std::span<uint8_t> buffer = s.BlockBuffer();
  if (f.block_size <= 0 || buffer.size() < static_cast<size_t>(f.block_size)) return kZvInvalid;
  if (block < 0 || block > kMaxBlockNumber)
    return Corrupt(kZvBadBlock, block, "block number " + std::to_string(block) + " is beyond every file");
  const int64_t position = f.BlockStart(block);
  int16_t status = kZvOk;
  bool lock_failed = false;
  if (LocksBefore(lock_mode) &&
      LockRegion(f.handle, position, f.block_size, TimeoutFor(lock_mode)) != kZvOk) {
    status = kZvLockFailed;
    lock_failed = true;
  }
  if (status == kZvOk) {
    std::span<uint8_t> bytes = buffer.first(static_cast<size_t>(f.block_size));
    if (read_flag != 0) {
      status =
          NoteDamage(ReadFileBytes(f.handle, position, bytes), block, "the block lies beyond the file's end");
    } else {
      status = WriteFileBytes(f.handle, position, bytes);
    }
  }
  // A lock that was refused is not released: the region may be another lock of the caller's.
  if (UnlocksAfter(lock_mode) && !lock_failed) UnlockRegion(f.handle, position, f.block_size);
  return status;
}

// On a hit the view points into the cached copy and the session's buffer stays as it was; on a
// miss the block is read over whatever that buffer held. Callers must allow for both and must not
// count on the buffer holding the block. The read takes no lock.
[[nodiscard]] int16_t ViewBlock(const Session& s, int32_t block, std::span<const uint8_t>& view) {
  const int32_t block_size = s.BlockSize();
  if (block_size < kMinBlockSize)
    return Corrupt(kZvBadBlock, 0,
                   "the header's block size " + std::to_string(block_size) + " is impossible");
  view = CachedBlockView(s.Dos(), block);
  // A view of any other length than one block counts as a miss, so a caller always gets a whole
  // block or an error.
  if (view.size() == static_cast<size_t>(block_size)) return kZvOk;
  if (const int16_t rc = TransferBlock(s, block, 1, kNoLock); rc != kZvOk) return rc;
  view = s.Block();
  return kZvOk;
}

// Sets block only on success. The block's old contents are replaced by a freshly formatted image,
// both in the file and in the session's buffer, so anything the caller still needs from that
// buffer must be saved first.
[[nodiscard]] int16_t AllocateBlock(const Session& s, int32_t& block) {
  assert(HeaderLockHeldOrUnshared(s) && "blocks are allocated under the header lock");
  const CurrentFile f = FileOf(s);
  std::array<uint8_t, 8> free_list{};
  // Head and count lie within the same eight bytes, so one read fetches both.
  int16_t rc = ReadFileBytes(f.handle, header::kFreeListHead, free_list);
  if (rc != kZvOk) return rc;
  const int32_t head = LoadLong(free_list, 0);
  const int32_t count = LoadLong(free_list, header::kFreeListCount - header::kFreeListHead);

  int32_t chosen = 0;
  // Both must agree that something is free. A count of 0 with a head set, or the reverse, leads to
  // extending the file and leaves the list alone.
  if (count > 0 && head != 0) {
    if (head < 1 || head > kMaxBlockNumber || head >= f.Blocks())
      return Corrupt(kZvBadBlock, 0, "the free list's head " + std::to_string(head) + " is outside the file");
    // LinkBlock checks that the head lies in the file and is a free block, so a damaged list never
    // hands out a block that is in use.
    rc = LinkBlock(s, head, TypeCode(BlockType::kFree), 0, kLockTimedKeep);
    if (rc != kZvOk) return rc;
    chosen = head;
  } else {
    // Blocks are numbered from 0, so the count is the number of the first block past the end: a
    // file of 10 blocks gets block 10, and writing it below makes the file longer.
    chosen = f.Blocks();
    if (chosen > kMaxBlockNumber) return kZvBadBlock;  // the file is full, not damaged
    rc = LockRegion(f.handle, f.BlockStart(chosen), f.block_size, ZvGetLockTimeout());
    if (rc != kZvOk) return rc;
  }
  std::span<uint8_t> buffer = s.BlockBuffer();
  if (buffer.size() < static_cast<size_t>(f.block_size)) {
    rc = kZvInvalid;
  } else {
    FormatFreshBlock(buffer.first(static_cast<size_t>(f.block_size)), chosen);
    rc = TransferBlock(s, chosen, 0, kNoLock);
  }
  // Ends the lock from either branch: the one LinkBlock kept under kLockTimedKeep, or the one
  // taken directly for a new block.
  UnlockRegion(f.handle, f.BlockStart(chosen), f.block_size);
  if (rc == kZvOk) block = chosen;
  return rc;
}

// The block is formatted and written first and linked second. That order matters when the block
// lies at the file's end, since LinkBlock refuses a block the file does not yet contain, and
// because formatting after linking would wipe the link to the old head.
[[nodiscard]] int16_t ReleaseBlock(const Session& s, int32_t block) {
  assert(HeaderLockHeldOrUnshared(s) && "blocks are released under the header lock");
  const CurrentFile f = FileOf(s);
  if (block < 1 || block > kMaxBlockNumber || block - f.Blocks() > 1)
    return Corrupt(kZvBadBlock, block,
                   "a block to release, " + std::to_string(block) + ", is outside the file");
  const int32_t gap = block - f.Blocks();
  // In a file of 10 blocks, block 10 gives gap 0 and block 11 gives gap 1; block 12 was refused
  // above.
  if (gap == 1) {
    const std::string& name = s.Slot() != nullptr ? s.Slot()->FileNameOf : std::string();
    // DiskFreeBytes answers -1 for a bad drive letter, which is below any block size and so also
    // ends here.
    if (DiskFreeBytes(name) < static_cast<int64_t>(gap) * f.block_size) return kZvShortWrite;
  }
  // Releasing the head of the free list again would overwrite its link and tie it to itself.
  int32_t head = 0;
  int16_t rc = ReadFileLong(f.handle, header::kFreeListHead, head);
  if (rc != kZvOk) return rc;
  if (head == block)
    return Corrupt(kZvListInconsistent, block, "the block is the head of the free list already");
  std::span<uint8_t> buffer = s.BlockBuffer();
  if (buffer.size() < static_cast<size_t>(f.block_size)) return kZvInvalid;
  FormatFreshBlock(buffer.first(static_cast<size_t>(f.block_size)), block);
  rc = TransferBlock(s, block, 0, kNoLock);
  if (rc != kZvOk) return rc;
  return LinkBlock(s, block, TypeCode(BlockType::kFree), 1, kNoLock);
}

// Data blocks go to the data list with two links; the three types known to SingleListFields go to
// their single lists. Other types are refused before the file is touched.
[[nodiscard]] int16_t LinkBlock(const Session& s, int32_t block, int16_t type, int16_t link_flag,
                                int16_t lock_mode) {
  if (type == TypeCode(BlockType::kData))
    return LinkDoubleListBlock(s, block, type, link_flag, lock_mode, DataList());
  int64_t head = 0;
  int64_t count = 0;
  if (!SingleListFields(type, head, count)) return kZvBadBlockType;
  return LinkSingle(s, block, type, link_flag, lock_mode);
}

// The header's pair of last and first works like the links of a block 0 that closes the list into
// a ring: its previous link is the last block and its next link the first. So neither an empty
// list nor a block at either end needs a case of its own when relinking. New blocks are appended
// at the end, and the caller must pass one that is on no list.
[[nodiscard]] int16_t LinkDoubleListBlock(const Session& s, int32_t block, int16_t type, int16_t link_flag,
                                          int16_t lock_mode, const DoubleList& list) {
  const CurrentFile f = FileOf(s);
  const int32_t blocks = f.Blocks();
  if (block < 1 || block > kMaxBlockNumber || block >= blocks)
    return Corrupt(kZvBadBlock, block, "a list's block " + std::to_string(block) + " is outside the file");
  const bool put_on = link_flag != 0;
  const int64_t last_field = list.ends_position;
  const int64_t first_field = list.ends_position + kLinkBytes;

  HeldRegion block_lock;
  if (LocksBefore(lock_mode) &&
      block_lock.Take(f.handle, f.BlockStart(block), f.block_size, TimeoutFor(lock_mode)) != kZvOk) {
    return kZvLockFailed;
  }

  HeldRegion prev_lock;
  HeldRegion next_lock;
  // The neighbours' block locks guard their links against another writer; every writer (and every
  // process that takes a block lock) holds the header lock first, so under it they add nothing but two
  // lock calls each (a pool block moves in the index's list on many updates and deletes).
  const bool lock_neighbours = !HoldsHeaderLock(s.Dos(), s.BlockSize());
  // Holds every step that can fail, so that an early return still passes through the releases and
  // the kUnlockOnly case below.
  auto body = [&]() -> int16_t {
    int32_t prev = 0;
    int32_t next = 0;
    int16_t rc = kZvOk;
    if (put_on) {
      // Only prev is needed to append; next stays 0, which stands for the header's pair.
      rc = ReadLink(f, last_field, prev);
      if (rc != kZvOk) return rc;
      if (prev < 0 || prev >= blocks)
        return Corrupt(kZvBadBlock, 0,
                       "the last block of a list, " + std::to_string(prev) + ", is outside the file");
      if (prev == block)
        return Corrupt(kZvListInconsistent, block, "the block is the last of its list already");
    } else {
      rc = CheckType(f, block, type);
      if (rc != kZvOk) return rc;
      if ((rc = ReadLink(f, f.LinkPos(block), prev)) != kZvOk) return rc;
      if ((rc = ReadLink(f, f.NextLinkPos(block), next)) != kZvOk) return rc;
      if (prev == block && next == block)  // a fresh block, on no list
        return Corrupt(kZvListInconsistent, block, "the block is on no list");
      if (prev == block || next == block) return Corrupt(kZvListLoop, block, "the block links to itself");
      if (prev < 0 || prev >= blocks || next < 0 || next >= blocks)
        return Corrupt(kZvBadBlock, block, "the block's list links lead outside the file");
      // The neighbours must point back at the block, or the relink would damage another list.
      int32_t back = 0;
      // This also catches a second removal. Taking a block off leaves its own links in place, but
      // its old neighbours then point at each other and no longer at it.
      if ((rc = ReadLink(f, prev != 0 ? f.NextLinkPos(prev) : first_field, back)) != kZvOk) return rc;
      if (back != block)
        return Corrupt(kZvListInconsistent, prev,
                       "the block before " + std::to_string(block) + " does not link to it");
      if ((rc = ReadLink(f, next != 0 ? f.LinkPos(next) : last_field, back)) != kZvOk) return rc;
      if (back != block)
        return Corrupt(kZvListInconsistent, next,
                       "the block after " + std::to_string(block) + " does not link back to it");
    }
    // Link pairs: the first long is the previous (or last) link, the next one 4 bytes further.
    const int64_t prev_pair = prev != 0 ? f.LinkPos(prev) : last_field;
    // When next is 0 the pair is the header's, so its first long, the last block, is the field to
    // be changed.
    const int64_t next_pair = next != 0 ? f.LinkPos(next) : last_field;
    if (lock_neighbours && prev != 0 &&
        (rc = prev_lock.Take(f.handle, f.BlockStart(prev), f.block_size, kLockOnce)) != kZvOk) {
      return rc;
    }
    if (lock_neighbours && next != 0 &&
        (rc = next_lock.Take(f.handle, f.BlockStart(next), f.block_size, kLockOnce)) != kZvOk) {
      return rc;
    }
    if (put_on) {
      // Both links hold the block's own number, so the pair swap appends it after the last block.
      if ((rc = WriteFileLong(f.handle, f.LinkPos(block), block)) != kZvOk) return rc;
      if ((rc = WriteFileLong(f.handle, f.NextLinkPos(block), block)) != kZvOk) return rc;
      // Appending 5 to the list 3, 8: the first swap makes the last field 5 and the previous link
      // of 5 equal to 8; the second makes the next link of 8 equal to 5 and the next link of 5
      // equal to 0. In an empty list both pairs are the header's, and last and first both become
      // 5.
      rc = SwapRegionPairs(f.handle, next_pair, f.LinkPos(block), prev_pair, kLinkBytes);
    } else {
      // Taking 8 out of 3, 8, 5 copies its previous link, 3, into block 5 and its next link, 5,
      // into block 3.
      rc = CopyRegionPairs(f.handle, next_pair, f.LinkPos(block), prev_pair, kLinkBytes);
    }
    if (rc != kZvOk) return rc;
    // Reached only when the links have been changed, so a refused relink leaves the count as it
    // was.
    if ((rc = AddToCount(f, list.count_position, put_on ? 1 : -1)) != kZvOk) return rc;
    return WriteFileWord(f.handle, f.BlockStart(block), type);
  };
  const int16_t rc = body();
  prev_lock.Release();
  next_lock.Release();
  if (rc == kZvOk && !UnlocksAfter(lock_mode)) block_lock.Keep();
  if (lock_mode == kUnlockOnly) UnlockRegion(f.handle, f.BlockStart(block), f.block_size);
  return rc;
}

// Both regions are read before either is written, so a failed read changes nothing. If the second
// write fails, pos_b already holds the bytes of pos_a.
[[nodiscard]] int16_t SwapRegions(int16_t dos_handle, int64_t pos_a, int64_t pos_b, int32_t length) {
  if (length <= 0) return kZvOk;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) * 2);
  std::span<uint8_t> at_a = std::span(bytes).first(static_cast<size_t>(length));
  std::span<uint8_t> at_b = std::span(bytes).last(static_cast<size_t>(length));
  int16_t rc = ReadFileBytes(dos_handle, pos_a, at_a);
  if (rc == kZvOk) rc = ReadFileBytes(dos_handle, pos_b, at_b);
  if (rc == kZvOk) rc = WriteFileBytes(dos_handle, pos_b, at_a);
  if (rc == kZvOk) rc = WriteFileBytes(dos_handle, pos_a, at_b);
  return rc;
}

// The source is read completely before the write, so overlapping regions copy correctly.
[[nodiscard]] int16_t CopyRegion(int16_t dos_handle, int64_t dest, int64_t src, int32_t length) {
  if (length <= 0) return kZvOk;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  int16_t rc = ReadFileBytes(dos_handle, src, bytes);
  if (rc == kZvOk) rc = WriteFileBytes(dos_handle, dest, bytes);
  return rc;
}

// Each position is the start of a pair of fields. The first fields of a and b are swapped, then
// the second fields of c and b; the second field of a and the first of c are not touched, unless a
// and c are the same pair.
[[nodiscard]] int16_t SwapRegionPairs(int16_t dos_handle, int64_t pos_a, int64_t pos_b, int64_t pos_c,
                                      int32_t length) {
  int16_t rc = SwapRegions(dos_handle, pos_a, pos_b, length);
  if (rc != kZvOk) return rc;
  return SwapRegions(dos_handle, pos_c + length, pos_b + length, length);
}

// Uses the same fields as SwapRegionPairs, but the pair at pos_b is only read.
[[nodiscard]] int16_t CopyRegionPairs(int16_t dos_handle, int64_t pos_a, int64_t pos_b, int64_t pos_c,
                                      int32_t length) {
  int16_t rc = CopyRegion(dos_handle, pos_a, pos_b, length);
  if (rc != kZvOk) return rc;
  return CopyRegion(dos_handle, pos_c + length, pos_b + length, length);
}

[[nodiscard]] int16_t ScanFreeSlots(const Session& s, int32_t& slots_per_block, int32_t& free_count,
                                    int32_t& remainder) {
  return ScanFreeSlotsOf(s, s.BlockBuffer(), slots_per_block, free_count, remainder);
}

// Follows the chain of free slots inside the block and marks each one in the work buffer, which is
// cleared first; block must therefore not lie in that buffer. On a damaged chain free_count holds
// the slots counted up to the fault, so it means something only with kZvOk.
[[nodiscard]] int16_t ScanFreeSlotsOf(const Session& s, std::span<const uint8_t> block,
                                      int32_t& slots_per_block, int32_t& free_count, int32_t& remainder) {
  const int32_t block_size = s.BlockSize();
  const int32_t record_length = s.RecordLength();
  slots_per_block = 0;
  free_count = 0;
  remainder = 0;
  if (record_length <= 0 || block.size() < static_cast<size_t>(block_size)) return kZvInvalid;
  block = block.first(static_cast<size_t>(block_size));
  slots_per_block = SlotsPerBlock(block_size, record_length);
  remainder = SlotRemainder(block_size, record_length);

  std::span<uint8_t> bitmap = s.WorkBuffer();
  if (bitmap.size() < static_cast<size_t>(kMinBufferBytes)) return kZvInvalid;
  bitmap = bitmap.first(static_cast<size_t>(kMinBufferBytes));
  std::fill(bitmap.begin(), bitmap.end(), uint8_t{0});

  int32_t offset = LoadLong(block, data_block::kFirstFreeSlot);
  while (offset != kNoFreeSlot) {
    // Must come before the offset is used, since both the bitmap index and the next load are
    // derived from it.
    if (!IsSlotOffset(offset, block_size, record_length)) return kZvListInconsistent;
    const int32_t k = SlotNumber(offset, record_length);
    // Slot number 13 is byte 1, bit 5, mask 32.
    uint8_t& cell = bitmap[static_cast<size_t>(k / 8)];
    const auto bit = static_cast<uint8_t>(1u << (k % 8));
    // A bit already set means the chain has come back to a slot it visited; without this test the
    // loop would not end.
    if ((cell & bit) != 0) return kZvListLoop;
    cell |= bit;
    ++free_count;
    offset = LoadLong(block, static_cast<size_t>(offset) + slot::kLink);
  }
  return kZvOk;
}

// Answers from the bitmap of the last ScanFreeSlots or ScanFreeSlotsOf, so ask about the same
// block and before anything else writes to the work buffer. Gives -1 for a free slot. A 0 means
// not marked free, which includes offsets before the first slot or beyond the bitmap.
[[nodiscard]] int16_t IsSlotFree(const Session& s, int32_t slot_offset) {
  const int32_t record_length = s.RecordLength();
  std::span<uint8_t> bitmap = s.WorkBuffer();
  if (record_length <= 0 || slot_offset < static_cast<int32_t>(data_block::kSlots)) return 0;
  const int32_t k = SlotNumber(slot_offset, record_length);
  if (static_cast<size_t>(k / 8) >= std::min<size_t>(bitmap.size(), kMinBufferBytes)) return 0;
  return (bitmap[static_cast<size_t>(k / 8)] & (1u << (k % 8))) != 0 ? -1 : 0;
}

// A buffer that is large enough is kept, whatever memory_mode asks for. Otherwise the old one is
// freed before the new one is requested, so its contents are lost, and buffer_slot is 0 if the new
// request fails. If freeing fails, buffer_slot stays unchanged.
[[nodiscard]] int16_t EnsureBuffer(int16_t& buffer_slot, int32_t size, int16_t memory_mode) {
  if (buffer_slot != 0 && MemBlockSize(buffer_slot) >= size) return kZvOk;
  if (buffer_slot != 0) {
    if (MemFree(buffer_slot) != kDosOk) return kZvBufferNotReturned;
    buffer_slot = 0;
  }
  int32_t wanted = size;
  const int16_t block = MemAlloc(wanted, memory_mode);
  if (block == 0) {
    const int16_t rc = DosLastError();
    // Makes sure that a failed allocation is never reported as success when no error code was left
    // behind.
    return rc != kDosOk ? rc : kDosTableFull;
  }
  buffer_slot = block;
  return kZvOk;
}

// Cuts the name down to its directory: "data/x.dat" gives "data", "x.dat" gives ".", and "C:x.dat"
// gives "C:", the current directory of that drive. A colon in second place after something other
// than a letter gives -1.
int64_t DiskFreeBytes(std::string_view file_name) {
  std::string directory(file_name);
  if (directory.size() >= 2 && directory[1] == ':') {
    const char drive = directory[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return -1;
  }
  const size_t cut = directory.find_last_of("/\\");
  if (cut == std::string::npos) {
    directory = (directory.size() >= 2 && directory[1] == ':') ? directory.substr(0, 2) : ".";
  } else {
    // Keep the separator of a root directory ("/", "C:\").
    const bool root = cut == 0 || (cut == 2 && directory[1] == ':');
    directory.resize(root ? cut + 1 : cut);
  }
  return DosDiskFreeAt(directory);
}

}  // namespace zolva

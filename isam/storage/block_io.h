// Block transfer and space management: every access to the database file goes through these
// operations. Whole blocks move through the one BlockBuffer (one pread or pwrite each); blocks are taken
// from and returned to the free list; blocks are put on and taken off the typed lists; short regions of
// the file are swapped or copied to relink lists without reading whole blocks. Reads and writes pass
// through the block copies of isam/storage/block_cache.h, which are checked against the file's change count
// in every header-lock holding, so another process's change is always seen.
//
// All operations work on the file of the session they are given (isam/storage/session.h) and report a status
// (status.h). Every link read from the file is checked before it is followed: a block number outside the file
// is -16, a block of the wrong type -11, a block missing from its list -19, and a link back to itself or a
// list walk longer than the file has blocks -28.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// How TransferBlock and LinkBlock lock the block's region (block * BlockSize, BlockSize).
enum LockMode : int16_t {
  kNoLock = 0,           // nothing
  kLockWaitUnlock = 1,   // lock waiting without limit; unlock afterwards
  kLockWaitKeep = 2,     // lock waiting without limit; the caller releases it
  kLockTimedUnlock = 3,  // lock waiting up to LockTimeout; unlock afterwards
  kLockTimedKeep = 4,    // lock waiting up to LockTimeout; the caller releases it
  kUnlockOnly = 5,       // no lock before; release a lock taken earlier afterwards
};
// Any other mode value behaves like kNoLock.

// Reads block into BlockBuffer (read_flag nonzero) or writes BlockBuffer to block.
[[nodiscard]] int16_t TransferBlock(const Session& s, int32_t block, int16_t read_flag, int16_t lock_mode);

// The block in place in its block copy when it has one, otherwise read into BlockBuffer without a lock.
// The view is valid until the next access to the file: the caller makes none while it uses it. A file
// whose header names a block size below the smallest still opens, but has no block to view (and no
// copies: an empty view must not pass for a whole block of size 0): -16, reported as damage of block 0.
[[nodiscard]] int16_t ViewBlock(const Session& s, int32_t block, std::span<const uint8_t>& view);

// Obtains a block (the head of the free list, else the first block past the end of the file) and writes
// it as a fresh block. The caller holds the header lock.
[[nodiscard]] int16_t AllocateBlock(const Session& s, int32_t& block);
// Makes block a fresh free block at the head of the free list. The caller holds the header lock.
[[nodiscard]] int16_t ReleaseBlock(const Session& s, int32_t block);

// Puts block on (link_flag nonzero) or takes it off the list of the given type (-1 free, 1 dictionary,
// 3 data, 5 extension), then adjusts the list count and writes the type into the block.
[[nodiscard]] int16_t LinkBlock(const Session& s, int32_t block, int16_t type, int16_t link_flag,
                                int16_t lock_mode);

// A doubly linked block list: the list-end pair (the LAST block, then 4 bytes further the FIRST block)
// at a file position, and an optional count. The data list is one (header 114/118, count 122); each
// index's block list is another (directory entry +43/+47, no count).
struct DoubleList {
  int64_t ends_position = 0;
  int64_t count_position = -1;  // negative: the list keeps no count
};
inline DoubleList DataList() {
  return {static_cast<int64_t>(header::kLastDataBlock), static_cast<int64_t>(header::kDataBlockCount)};
}
// The data-list case of LinkBlock for any doubly linked list: appends block at the end or takes it off,
// then writes `type` into it. On taking off, the block must hold that type.
[[nodiscard]] int16_t LinkDoubleListBlock(const Session& s, int32_t block, int16_t type, int16_t link_flag,
                                          int16_t lock_mode, const DoubleList& list);

// Exchange or copy `length` bytes between file positions.
[[nodiscard]] int16_t SwapRegions(int16_t dos_handle, int64_t pos_a, int64_t pos_b, int32_t length);
[[nodiscard]] int16_t CopyRegion(int16_t dos_handle, int64_t dest, int64_t src, int32_t length);
// SwapRegions (a, b), then SwapRegions (c + length, b + length).
[[nodiscard]] int16_t SwapRegionPairs(int16_t dos_handle, int64_t pos_a, int64_t pos_b, int64_t pos_c,
                                      int32_t length);
// CopyRegion (a <- b), then CopyRegion (c + length <- b + length).
[[nodiscard]] int16_t CopyRegionPairs(int16_t dos_handle, int64_t pos_a, int64_t pos_b, int64_t pos_c,
                                      int32_t length);

// Marks the free slots of the data block in BlockBuffer in the WorkBuffer bitmap (bit k % 8 of byte
// k / 8 for slot k). A free-slot chain that leaves the block's slots is -19; one that comes back to a
// slot already seen is -28.
[[nodiscard]] int16_t ScanFreeSlots(const Session& s, int32_t& slots_per_block, int32_t& free_count,
                                    int32_t& remainder);
// The same for the data block in `block` (a block copy read in place, for instance).
[[nodiscard]] int16_t ScanFreeSlotsOf(const Session& s, std::span<const uint8_t> block,
                                      int32_t& slots_per_block, int32_t& free_count, int32_t& remainder);
// -1 when the slot at slot_offset was free in the last ScanFreeSlots, else 0.
[[nodiscard]] int16_t IsSlotFree(const Session& s, int32_t slot_offset);

// Makes the memory block in buffer_slot hold at least size bytes (it only ever grows).
[[nodiscard]] int16_t EnsureBuffer(int16_t& buffer_slot, int32_t size, int16_t memory_mode);

// Free bytes on the file system that holds the file; -1 when that cannot be determined (also for a
// drive prefix that is not a letter).
int64_t DiskFreeBytes(std::string_view file_name);

}  // namespace zolva

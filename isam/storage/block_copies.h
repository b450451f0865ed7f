// The block copies of the open database files: the state of isam/storage/block_cache.cc, which alone
// reads and writes it. Copies of one open are valid while this program holds a lock at offset 0 of the
// file and the file's change count is the one they were made under (isam/storage/block_cache.h gives the
// rule that makes them safe).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "isam/storage/journal.h"
#include "isam/storage/state.h"

namespace zolva {

// The undo journal keeps the old bytes of a changed block in steps of this many bytes: a key put into a
// node or taken out moves every cell after it, but the unused cells between the keys and the pointers,
// and the tail of the block, stay as they were. Block sizes are multiples of 512, so no step crosses a
// block's end; a block has at most 65024 / 64 = 1016 steps.
inline constexpr int32_t kSavedStep = 64;
inline constexpr size_t kSavedStepWords = 16;
static_assert(kSavedStep == JournalRecordBuilder::kStepBytes, "the journal copies a step by its known size");

struct FileCache {
  int16_t DosHandle = 0;
  uint32_t OpenSerial = 0;     // DosOpenSerial of the open the copies belong to
  bool Checked = false;        // the count was read in this holding and the copies agree with it
  bool Raised = false;         // this holding has raised the count to an odd value and not closed it
  uint64_t RaisedTo = 0;       // the odd count it wrote
  int64_t HoldingLength = 0;   // the length of the holding's locks at offset 0 (BlockSize: the header lock)
  bool HoldingShared = false;  // the holding is a shared (reader's) header lock: nothing is written
  bool CountKnown = false;
  uint64_t ChangeCount = 0;  // the count the copies were made under
  int32_t BlockSize = 0;
  int64_t FileBytes = -1;  // < 0: unknown
  // The header read by the last check said OpenCount <= 1: no other open of the file was there to queue
  // behind (isam/storage/locking.h). A hint for fairness only; false until a header has been read.
  bool AloneLastSeen = false;
  // A read without a lock under way (isam/storage/block_cache.h, BeginUnlockedRead): the count and tag
  // read at its start, compared again at its end; Spoiled when it tried something only a holder may do.
  bool Unlocked = false;
  bool Spoiled = false;
  std::array<uint8_t, 12> SeenCount{};
  // The last read without a lock was trusted, and nothing of the file was done in this program since:
  // its closing read of the count and tag (SeenCount) came before every read of the next one, so it is
  // that one's first look as well.
  bool AfterReadFresh = false;
  // A count that stayed odd (or with a tag) for longer than a reader waits (a writer that died at work, or
  // one that is very slow): readers that meet it so again take the lock at once.
  uint64_t StuckCount = 0;
  struct Copy {
    int32_t Block = -1;  // -1: a free cell
    bool Used = false;   // read since the eviction hand last passed
    std::vector<uint8_t> Bytes;
    // Bytes [DirtyFrom, DirtyTo) hold every byte written to the copy only (a write batch); a gathered
    // write changes only the bytes that differ from the copy's, so the range is no wider than the
    // change (bytes inside it may still equal the file's).
    int32_t DirtyFrom = -1;
    int32_t DirtyTo = -1;
    // For the undo journal: the steps of kSavedStep bytes that a gathered write changed in this batch.
    // The first time a step changes, its bytes in the copy (the file's) go to the journal record under
    // way (FileCache::Record), so nothing else of the block is kept. SavesSteps is false when the copy
    // was made by writing the whole block (its old bytes are read from the file when the record is
    // written), when the file has no journal, and outside a write batch.
    std::array<uint64_t, kSavedStepWords> Saved{};
    bool SavesSteps = false;
  };
  std::vector<Copy> Copies;
  std::vector<int32_t> CopyOfBlock;  // block number -> cell of Copies, -1 for none
  std::vector<int32_t> FreeCells;    // cells of Copies that hold no block
  size_t Hand = 0;                   // the eviction hand (second chance)
  int32_t BatchDepth = 0;            // open write batches (isam/storage/block_cache.h)
  std::vector<int32_t> DirtyCells;   // cells with bytes not yet written to the file
  // The undo journal of the operation under way (isam/storage/journal.h).
  std::string JournalName;       // empty: the file was not opened by name (no journal)
  int16_t JournalHandle = 0;     // the journal file, 0 until this open first writes it
  int32_t JournalDepth = 0;      // open journal scopes (they nest with the write batches)
  bool JournalChecked = false;   // the header's journal tag was looked at in this holding
  uint32_t JournalTag = 0;       // this operation's tag, 0 until its first record
  bool TagInFile = false;        // the header holds JournalTag (this operation has begun writing)
  uint32_t JournalSequence = 0;  // the next record's sequence number
  int64_t JournalBytes = 0;      // where the next record goes in the journal file
  int64_t SizeBefore = -1;       // the file's size before the operation, -1 while unknown
  // This operation's journal records as written (for its own roll-back): the first JournalImageBytes
  // bytes of JournalImage, which keeps its room from one operation to the next.
  std::vector<uint8_t> JournalImage;
  size_t JournalImageBytes = 0;
  std::vector<uint8_t> RiderBytes;  // the count's write with block 1's bytes (room kept)
  JournalRecordBuilder Record;      // the record of the writes gathered so far, built in JournalImage
};

struct BlockCopies {
  std::vector<FileCache> FileCaches;
  int64_t CacheBytesPerFile = -1;  // ZOLVA_CACHE_KB * 1024; -1 until first read
  int64_t CacheHits = 0;
  int64_t CacheMisses = 0;
  int64_t CacheDrops = 0;
  int64_t UnlockedReads = 0;
  int64_t UntrustedReads = 0;
  // Entries of FileCaches with a read without a lock under way (FileCache::Unlocked): while there are
  // none, which is nearly always, the lock layer's question for every lock and release is answered
  // without a lookup.
  int32_t UnlockedUnderWay = 0;
  uint32_t JournalOps = 0;       // operations journalled by this program (mixed into each tag)
  int64_t JournalRollbacks = 0;  // operations rolled back (by this program, for any program)
};

}  // namespace zolva

// The library's process-wide state: its settings and buffers, the handle table, the current file and
// index, and the caches of the current file. The library is single-threaded; other processes see the
// file, never this state, so nothing here may hold file contents across operations except the caches that
// every operation reloads when it needs them and the block copies, which are checked against the file's
// change count before each use in a new lock holding (isam/storage/block_cache.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "isam/format/key_segment.h"
#include "isam/storage/context.h"
#include "isam/storage/corruption.h"
#include "isam/storage/journal.h"

namespace zolva {

inline constexpr int16_t kDefaultMaxHandles = 4;
inline constexpr int32_t kDefaultLockTimeout = 182;  // ten seconds of BIOS ticks
inline constexpr int32_t kMinLockTimeout = 18;
inline constexpr int32_t kMaxLockTimeout = 1572480;  // 24 hours at 18.2 ticks a second
inline constexpr int32_t kMinBufferBytes = 512;
inline constexpr size_t kSignatureMaxLength = 64;

// The record positions a handle has locked: cells 0..100, 0 = empty.
inline constexpr int kLockListCells = 101;
inline constexpr int kLockListLastCell = kLockListCells - 1;

// InitState values.
inline constexpr int16_t kNeverInitialised = 0;
inline constexpr int16_t kReady = 1;
inline constexpr int16_t kAllClosed = -1;

struct HandleSlot {
  // Empty while the slot is free; FileContext::kSize bytes while a file is open on it.
  std::vector<uint8_t> SavedFileContext;
  std::string FileNameOf;
  IndexContext SavedIndexContext;
  std::array<int32_t, kLockListCells> LockList{};
  int16_t LockListCount = 0;

  // A slot is in use when its saved FileContext holds more than 47 bytes.
  bool InUse() const { return SavedFileContext.size() > FileContext::kSize - 1; }
  void Free();
};

// One element of the field cache (the FieldDesc of the creation call, plus where its entry lives).
struct FieldInfo {
  std::string Name;  // stripped
  int16_t Type = 0;
  int32_t Length = 0;
  int32_t Offset = 0;         // in the record
  int64_t EntryPosition = 0;  // file position of its dictionary entry
  int32_t AutoCounter = 0;    // type 3 only
};

// Values derived from the current index's directory entry, recomputed by every index selection.
struct CurrentIndexValues {
  BlockPos IndexEntryPos = 0;
  int32_t CurRoot = 0;
  int16_t CurUnique = 0;
  int16_t CurSegmentCount = 0;
  std::vector<KeySegment> CurSegments;
  int32_t CurKeyLength = 0;
  int16_t CurInnerSplit = 0;
  int32_t CurLastBlock = 0;
  int32_t CurFirstBlock = 0;
  int16_t CurUsers = 0;
  int32_t CurChangeCount = 0;
  int32_t InnerCapacity = 0;
  int32_t InnerPtrStart = 0;
  int32_t LeafCapacity = 0;
  int32_t LeafPtrStart = 0;
  int32_t LeafDupStart = 0;
  static constexpr int kMaxSearchDepth = 51;
  std::array<int16_t, kMaxSearchDepth> SearchPath{};
  int16_t SearchDepth = 0;

  // Fills the capacities and pointer starts from the key length and the file's block size.
  void DeriveCapacities(int32_t block_size);
};

struct LibraryState {
  // Settings.
  int16_t InitState = kNeverInitialised;
  std::string SignatureText;
  int16_t MaxHandles = kDefaultMaxHandles;
  int16_t OpenHandles = 0;
  int32_t LockTimeout = kDefaultLockTimeout;
  int16_t BufferMemoryMode = 0;
  // Memory blocks of the DOS services layer (0 = none).
  int16_t BlockBuffer = 0;
  int16_t WorkBuffer = 0;

  // Handle table: handles 1..MaxHandles are Handles[0..MaxHandles-1].
  std::vector<HandleSlot> Handles;
  int16_t CurrentHandle = 0;  // 0 = none selected yet

  // The current state, copied in from and out to the current handle.
  FileContext File;
  IndexContext Index;
  CurrentIndexValues Current;

  // Copies of the blocks of each open database file, valid while this program holds a lock at offset 0
  // of it and the file's change count is the one they were made under (isam/storage/block_cache.h gives the
  // rule that makes them safe).
  struct FileCache {
    int16_t DosHandle = 0;
    uint32_t OpenSerial = 0;     // DosOpenSerial of the open the copies belong to
    bool Checked = false;        // the count was read in this holding and the copies agree with it
    bool Raised = false;         // this holding has raised the count
    int64_t HoldingLength = 0;   // the length of the holding's locks at offset 0 (BlockSize: the header lock)
    bool HoldingShared = false;  // the holding is a shared (reader's) header lock: nothing is written
    bool CountKnown = false;
    uint64_t ChangeCount = 0;  // the count the copies were made under
    int32_t BlockSize = 0;
    int64_t FileBytes = -1;  // < 0: unknown
    struct Copy {
      int32_t Block = -1;  // -1: a free cell
      bool Used = false;   // read since the eviction hand last passed
      std::vector<uint8_t> Bytes;
      int32_t DirtyFrom = -1;  // bytes [DirtyFrom, DirtyTo) written to the copy only (a write batch)
      int32_t DirtyTo = -1;
      // The block as the file held it when the copy was first changed since its last write, for the
      // undo journal; HasOriginal is false when the copy was made by writing the whole block.
      std::vector<uint8_t> Original;
      bool HasOriginal = false;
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
    std::vector<UndoEntry> Undo;   // every entry written for this operation, in order
  };
  std::vector<FileCache> FileCaches;
  int64_t CacheBytesPerFile = -1;  // ZOLVA_CACHE_KB * 1024; -1 until first read
  int64_t CacheHits = 0;
  int64_t CacheMisses = 0;
  int64_t CacheDrops = 0;
  uint32_t JournalOps = 0;       // operations journalled by this program (mixed into each tag)
  int64_t JournalRollbacks = 0;  // operations rolled back (by this program, for any program)

  // Where the last corruption status of the current operation was found (isam/storage/corruption.h).
  CorruptionRecord Corruption;

  // Caches of the current file.
  std::vector<FieldInfo> Fields;
  std::vector<std::string> IndexNames;

  bool ValidHandle(int16_t handle) const { return handle >= 1 && handle <= static_cast<int>(Handles.size()); }
  HandleSlot& Slot(int16_t handle) { return Handles[static_cast<size_t>(handle - 1)]; }
  // The slot of the current handle; only valid while CurrentHandle is a valid handle.
  HandleSlot& CurrentSlot() { return Slot(CurrentHandle); }
};

// The one instance (defined in state.cc; reached through Lib(), which every operation calls many times,
// so it is inline).
extern LibraryState library_state;
inline LibraryState& Lib() {
  return library_state;
}

// Builds an empty handle table of `max_handles` slots with empty lock lists, empties the current state and
// the caches and restores the default lock time-out. Settings (SignatureText, BufferMemoryMode) and the
// buffers are left to the caller.
void ResetHandleTable(int16_t max_handles);

// The bytes of BlockBuffer and WorkBuffer (empty spans while they are not allocated). A span is valid
// until the next memory-block call of the DOS services layer.
std::span<uint8_t> BlockBufferBytes();
std::span<uint8_t> WorkBufferBytes();

}  // namespace zolva

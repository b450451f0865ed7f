// The library's process-wide state: its settings and buffers, the handle table, the current file and
// index, and the caches of the current file. The library is single-threaded; other processes see the
// file, never this state, so nothing here may hold file contents across operations except the caches that
// every operation reloads when it needs them and the block copies, which are checked against the file's
// change count before each use in a new lock holding (isam/storage/block_cache.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
  // Opened with read access only: nothing of the file is written through it (no open count, no index
  // user counts, no record locks).
  bool ReadOnly = false;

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

// The block copies of the open files; its layout is the block cache's own.
struct BlockCopies;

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

  // The block copies of every open database file, private to the block cache (isam/storage/block_copies.h).
  std::unique_ptr<BlockCopies> Copies;

  LibraryState();
  ~LibraryState();
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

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

// The bytes of a memory block of the DOS services layer, of BlockBuffer and of WorkBuffer (empty spans
// while they are not allocated). A span is valid until the next memory-block call of that layer.
std::span<uint8_t> MemoryBlockBytes(int16_t block);
std::span<uint8_t> BlockBufferBytes();
std::span<uint8_t> WorkBufferBytes();

}  // namespace zolva

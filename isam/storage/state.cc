/*
 * Holds the process's one library state and the code that fills, clears and resets its parts, and
 * turns memory-block numbers into byte spans.
 */
#include "isam/storage/state.h"

#include <algorithm>

#include "dosio/dosio.h"
#include "isam/storage/block_copies.h"

namespace zolva {

void FileContext::FillFromHeader(int16_t dos_handle, std::span<const uint8_t> header_block) {
  Clear();
  SetDosHandle(dos_handle);
  SetFileBlockSize(LoadLong(header_block, header::kBlockSize));
  SetFileRecordLength(LoadLong(header_block, header::kRecordLength));
  SetFileVarField(LoadWord(header_block, header::kVarFieldFlag));
  SetFileDescriptors(LoadLong(header_block, header::kDescriptorsPerBlock));
  // No record is current yet, so the file stands at both ends at once.
  SetAtBof(-1);
  SetAtEof(-1);
}

void IndexContext::ClearCursor() {
  // The bytes before kCursorStart are kept, so clearing the cursor does not touch them.
  std::fill(bytes_.begin() + index_context::kCursorStart, bytes_.end(), uint8_t{0});
}

void HandleSlot::Free() {
  SavedFileContext.clear();
  FileNameOf.clear();
  SavedIndexContext.Clear();
  LockList.fill(0);
  LockListCount = 0;
  ReadOnly = false;
}

void CurrentIndexValues::DeriveCapacities(int32_t block_size) {
  // The zolva:: prefix is needed because the members of the same names hide the free functions
  // here.
  InnerCapacity = zolva::InnerCapacity(block_size, CurKeyLength);
  InnerPtrStart = zolva::InnerPtrStart(block_size, CurKeyLength);
  LeafCapacity = zolva::LeafCapacity(block_size, CurKeyLength);
  LeafPtrStart = zolva::LeafPtrStart(block_size, CurKeyLength);
  LeafDupStart = zolva::LeafDupStart(block_size, CurKeyLength);
}

// Constructor and destructor are defined here, where BlockCopies is a complete type, as
// std::unique_ptr needs it to be.
LibraryState::LibraryState() : Copies(std::make_unique<BlockCopies>()) {}
LibraryState::~LibraryState() = default;

LibraryState library_state;

void ResetHandleTable(int16_t max_handles) {
  LibraryState& lib = Lib();
  lib.MaxHandles = max_handles;
  lib.OpenHandles = 0;
  // A negative max_handles gives an empty table instead of a huge one after the cast.
  lib.Handles.assign(static_cast<size_t>(std::max<int16_t>(max_handles, 0)), HandleSlot{});
  lib.CurrentHandle = 0;
  lib.File.Clear();
  lib.Index.Clear();
  lib.Current = CurrentIndexValues{};
  lib.Fields.clear();
  lib.IndexNames.clear();
  lib.LockTimeout = kDefaultLockTimeout;
}

std::span<uint8_t> MemoryBlockBytes(int16_t block) {
  // Block 0 stands for no buffer, so it gives an empty span without a mapping call.
  if (block == 0) return {};
  void* at = MemMap(block);
  if (at == nullptr) return {};
  return {static_cast<uint8_t*>(at), static_cast<size_t>(MemBlockSize(block))};
}

std::span<uint8_t> BlockBufferBytes() {
  return MemoryBlockBytes(Lib().BlockBuffer);
}
std::span<uint8_t> WorkBufferBytes() {
  return MemoryBlockBytes(Lib().WorkBuffer);
}

}  // namespace zolva

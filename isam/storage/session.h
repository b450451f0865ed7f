// The session of a public operation: the file it selected and everything of that file the layers below
// the public operations work on. The frame of the public operation (isam/api/frame.h) makes it once the
// handle is selected and passes it down; block transfer, the lock lists, the tree, the duplicate lists,
// index selection, the checkers and the record keys take it as their first argument and read nothing of
// the current file or index from anywhere else.
//
// A session is a view: it refers to the selected handle's working state, which the library keeps from one
// call to the next in the handle table (isam/storage/state.h), and makes no copy of it. It is passed by
// const reference; what it refers to is changed through it (the cursor, the index values, the caches).
// The settings, the handle table and the lock time-out are the process's, not a session's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "isam/storage/state.h"

namespace zolva {

struct Session {
  FileContext& File;            // the selected file and its current record
  IndexContext& Index;          // the selected index and its cursor
  CurrentIndexValues& Current;  // the values of the index being worked on (derived from its entry)
  std::vector<FieldInfo>& Fields;
  std::vector<std::string>& IndexNames;
  // The selected handle and the process's handle table, for the handle's own slot (Slot()).
  const int16_t& Handle;
  std::vector<HandleSlot>& Handles;
  // The memory blocks of the two buffers (the slots, not the bytes: an open may grow a buffer while its
  // session lives, and the bytes are mapped afresh on each use).
  const int16_t& BlockBufferSlot;
  const int16_t& WorkBufferSlot;

  [[nodiscard]] int16_t Dos() const { return File.DosHandle(); }
  int32_t BlockSize() const { return File.FileBlockSize(); }
  int32_t RecordLength() const { return File.FileRecordLength(); }
  // The bytes of BlockBuffer and WorkBuffer (empty while they are not allocated), valid until the next
  // memory-block call of the DOS services layer.
  std::span<uint8_t> BlockBuffer() const { return MemoryBlockBytes(BlockBufferSlot); }
  std::span<uint8_t> WorkBuffer() const { return MemoryBlockBytes(WorkBufferSlot); }
  // The file's block in BlockBuffer (its first BlockSize bytes).
  std::span<uint8_t> Block() const;
  // The selected handle's slot (its lock list, its file name, its saved contexts); null while no handle
  // is selected.
  HandleSlot* Slot() const {
    return Handle >= 1 && Handle <= static_cast<int>(Handles.size())
               ? &Handles[static_cast<size_t>(Handle - 1)]
               : nullptr;
  }
  // Saves the working state into the selected handle's slot (what a public operation does when it ends);
  // nothing when no open handle is selected.
  void SaveToHandle() const;
};

// The session of the library's selected handle. The frame of the public operations makes it after the
// selection (and the test fixtures, which stand in for the frame); nothing below the frame calls it.
Session SelectedSession();

}  // namespace zolva

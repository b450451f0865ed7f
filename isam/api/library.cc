/*
 * Starts and ends the library by allocating or freeing the two shared buffers, resetting the
 * handle table and setting InitState, which handle selection checks before it uses a slot.
 */
#include "isam/api/library.h"

#include "dosio/dosio.h"
#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/state.h"

namespace zolva {

namespace {

void ReturnBuffers() {
  LibraryState& lib = Lib();
  if (lib.BlockBuffer != 0) MemFree(lib.BlockBuffer);
  if (lib.WorkBuffer != 0) MemFree(lib.WorkBuffer);
  // Zeroed so that a start after a shutdown, which calls this again, does not free the same memory
  // twice.
  lib.BlockBuffer = 0;
  lib.WorkBuffer = 0;
}

}  // namespace

[[nodiscard]] int16_t InitLibrary(int16_t max_handles) {
  DosInit();
  LibraryState& lib = Lib();
  if (lib.InitState != kNeverInitialised) ReturnBuffers();
  if (lib.SignatureText.empty()) lib.SignatureText = kDefaultSignature;
  ResetHandleTable(max_handles);
  // Not ready until both buffers exist; after a failure here InitDefault falls back to
  // kDefaultMaxHandles, whatever count was asked for.
  lib.InitState = kNeverInitialised;
  int16_t rc = EnsureBuffer(lib.BlockBuffer, kMinBufferBytes, lib.BufferMemoryMode);
  if (rc == kZvOk) rc = EnsureBuffer(lib.WorkBuffer, kMinBufferBytes, kMemConventionalOnly);
  if (rc != kZvOk) {
    ReturnBuffers();
    return rc;
  }
  lib.InitState = kReady;
  return kZvOk;
}

[[nodiscard]] int16_t InitDefault() {
  const LibraryState& lib = Lib();
  return InitLibrary(lib.InitState == kNeverInitialised ? kDefaultMaxHandles : lib.MaxHandles);
}

void ShutdownLibrary() {
  LibraryState& lib = Lib();
  ReturnBuffers();
  DosUnlockAll();
  DropAllFileCaches();
  ResetHandleTable(lib.MaxHandles);
  // Differs from kNeverInitialised so that InitDefault reuses MaxHandles at the next start.
  lib.InitState = kAllClosed;
}

}  // namespace zolva

// A process that changes one index of a shared database file: isam_index_peer PATH INDEX FIRST COUNT GO.
// After opening the file it prints "ready" and waits (at most 30 seconds) until the file GO exists, so
// that two peers start their changes at the same moment.
// It inserts COUNT keys (32-bit integers drawn from 40 values, so that both processes add to the same
// duplicate lists) with the record positions FIRST .. FIRST + COUNT - 1, then deletes every second one
// again. Each change runs under the header lock, as the record operations make them, and the index is
// selected only once at the start: what the other process changed meanwhile is read again under the
// index-entry lock. Prints "done" or "error STATUS at STEP".
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "dosio/dosio.h"
#include "isam/api/handles.h"
#include "isam/api/library.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_delete.h"
#include "isam/tree/tree_insert.h"

using namespace zolva;

namespace {

int16_t Open(const char* path, const char* index) {
  int16_t rc = InitLibrary(1);
  int16_t dos_handle = 0;
  if (rc == kZvOk) rc = DosOpenFile(path, kShareDenyNone, dos_handle);
  std::vector<uint8_t> header_block(kMinBufferBytes);
  if (rc == kZvOk) rc = ReadFileBytes(dos_handle, 0, header_block);
  if (rc != kZvOk) return rc;
  FileContext file;
  file.FillFromHeader(dos_handle, header_block);
  LibraryState& lib = Lib();
  lib.Slot(1).SavedFileContext.assign(file.bytes().begin(), file.bytes().end());
  lib.Slot(1).FileNameOf = path;
  rc = SelectHandleContext(1);
  if (rc == kZvOk) rc = EnsureBuffer(lib.BlockBuffer, file.FileBlockSize(), lib.BufferMemoryMode);
  if (rc == kZvOk) rc = SelectIndex(SelectedSession(), index);
  return rc;
}

std::vector<uint8_t> Key(int32_t value) {
  std::vector<uint8_t> key(4);
  StoreLong(key, 0, value);
  return key;
}

int16_t Change(bool insert, int32_t record) {
  const std::vector<uint8_t> key = Key((record * 7) % 40);
  int16_t rc = LockHeader(SelectedSession());
  if (rc != kZvOk) return rc;
  rc = insert ? InsertKey(SelectedSession(), key.data(), record)
              : DeleteKey(SelectedSession(), key.data(), record);
  UnlockHeader(SelectedSession());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const int32_t first = std::atoi(argv[3]);
  const int32_t count = std::atoi(argv[4]);
  int16_t rc = Open(argv[1], argv[2]);
  std::cout << "ready" << std::endl;
  for (int waited_ms = 0; !std::filesystem::exists(argv[5]) && waited_ms < 30000; ++waited_ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int32_t step = 0;
  for (; rc == kZvOk && step < count; ++step)
    rc = Change(true, first + step);
  for (int32_t i = 0; rc == kZvOk && i < count; i += 2, ++step)
    rc = Change(false, first + i);
  if (rc == kZvOk)
    std::cout << "done" << std::endl;
  else
    std::cout << "error " << rc << " at " << step << std::endl;
  ShutdownLibrary();
  return 0;
}

// A process that takes blocks from a shared database file: isam_alloc_peer PATH COUNT. Each allocation
// runs under the header lock, as the library's structural changes do; the block is then stamped with this
// process's id at offset 8 so that the tests can see who got it. Prints the block numbers, one a line,
// then "done" (or "error STATUS").
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"

using namespace zolva;

namespace {

int16_t Open(const char* path) {
  LibraryState& lib = Lib();
  ResetHandleTable(1);
  int16_t rc = EnsureBuffer(lib.BlockBuffer, kMinBufferBytes, kMemConventionalOnly);
  if (rc == kZvOk) rc = EnsureBuffer(lib.WorkBuffer, kMinBufferBytes, kMemConventionalOnly);
  int16_t dos_handle = 0;
  if (rc == kZvOk) rc = DosOpenFile(path, kShareDenyNone, dos_handle);
  std::vector<uint8_t> header_block(kMinBufferBytes);
  if (rc == kZvOk) rc = ReadFileBytes(dos_handle, 0, header_block);
  if (rc != kZvOk) return rc;
  lib.File.FillFromHeader(dos_handle, header_block);
  lib.Slot(1).SavedFileContext.assign(lib.File.bytes().begin(), lib.File.bytes().end());
  lib.Slot(1).FileNameOf = path;
  lib.CurrentHandle = 1;
  return EnsureBuffer(lib.BlockBuffer, lib.File.FileBlockSize(), kMemConventionalOnly);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  DosInit();
  int16_t rc = Open(argv[1]);
  const int count = std::atoi(argv[2]);
  const int16_t h = Lib().File.DosHandle();
  const int32_t block_size = Lib().File.FileBlockSize();
  for (int i = 0; rc == kZvOk && i < count; ++i) {
    rc = LockRegion(h, 0, block_size, kLockForever);
    if (rc != kZvOk) break;
    int32_t block = 0;
    rc = AllocateBlock(SelectedSession(), block);
    if (rc == kZvOk) rc = TransferBlock(SelectedSession(), block, 1, kNoLock);
    if (rc == kZvOk) {
      StoreLong(BlockBufferBytes(), 8, static_cast<int32_t>(getpid()));
      rc = TransferBlock(SelectedSession(), block, 0, kNoLock);
    }
    UnlockRegion(h, 0, block_size);
    if (rc == kZvOk) std::cout << block << std::endl;
  }
  if (rc == kZvOk) {
    std::cout << "done" << std::endl;
  } else {
    std::cout << "error " << rc << std::endl;
  }
  DosShutdown();
  return 0;
}

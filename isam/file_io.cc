/*
 * Moves byte runs and little-endian words and longs between memory and a DOS handle, turning short
 * transfers into library status codes. The word and long calls go through the byte calls. A file
 * size measured under the header lock is kept in the library state, so later size queries need no
 * DOS call; each write raises it, and a lookup that finds the lock gone drops it.
 */
#include "isam/file_io.h"

#include <algorithm>
#include <array>

#include "dosio/dosio.h"
#include "isam/format.h"
#include "isam/state.h"
#include "isam/status.h"

namespace zolva {

int16_t ReadFileBytes(int16_t dos_handle, int64_t position, std::span<uint8_t> bytes) {
  auto count = static_cast<int32_t>(bytes.size());
  int16_t rc = DosReadAt(dos_handle, DosPosition(position), bytes.data(), count);
  // Other DOS codes pass through unchanged; a short transfer goes on to become kZvBadBlock.
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  if (count < static_cast<int32_t>(bytes.size())) return kZvBadBlock;
  return rc == kDosShortTransfer ? kZvBadBlock : kZvOk;
}

namespace {

// The known size of the file, or nullptr: known only while this program holds the file's header lock.
LibraryState::HeldFileSize* KnownSize(int16_t dos_handle) {
  LibraryState::HeldFileSize& known = Lib().SizeUnderHeaderLock;
  // A negative Bytes means no size is known. There is one entry, so it serves a single handle at a
  // time.
  if (known.Bytes < 0 || known.DosHandle != dos_handle) return nullptr;
  // The lock is looked up by its region, hence the remembered block size. Without the lock another
  // program may extend the file, so the size can't be relied on.
  if (DosRegionLockCount(dos_handle, 0, known.BlockSize) <= 0) {
    known.Bytes = -1;
    return nullptr;
  }
  return &known;
}

}  // namespace

int16_t WriteFileBytes(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes) {
  auto count = static_cast<int32_t>(bytes.size());
  int16_t rc = DosWriteAt(dos_handle, DosPosition(position), bytes.data(), count);
  // A write past the end grows the file by what was written, whatever the status says.
  if (LibraryState::HeldFileSize* known = KnownSize(dos_handle); known != nullptr && count > 0) {
    // With 4096 known, writing 512 bytes at 4096 gives 4608, while a write at 1024 leaves 4096.
    known->Bytes = std::max<int64_t>(known->Bytes, position + count);
  }
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  if (count < static_cast<int32_t>(bytes.size())) return kZvShortWrite;
  return rc == kDosShortTransfer ? kZvShortWrite : kZvOk;
}

int16_t ReadFileWord(int16_t dos_handle, int64_t position, int16_t& value) {
  std::array<uint8_t, 2> b{};
  int16_t rc = ReadFileBytes(dos_handle, position, b);
  // On failure the caller's value stays untouched.
  if (rc == kZvOk) value = LoadWord(b, 0);
  return rc;
}

int16_t WriteFileWord(int16_t dos_handle, int64_t position, int16_t value) {
  std::array<uint8_t, 2> b{};
  StoreWord(b, 0, value);
  return WriteFileBytes(dos_handle, position, b);
}

int16_t ReadFileLong(int16_t dos_handle, int64_t position, int32_t& value) {
  std::array<uint8_t, 4> b{};
  int16_t rc = ReadFileBytes(dos_handle, position, b);
  if (rc == kZvOk) value = LoadLong(b, 0);
  return rc;
}

int16_t WriteFileLong(int16_t dos_handle, int64_t position, int32_t value) {
  std::array<uint8_t, 4> b{};
  StoreLong(b, 0, value);
  return WriteFileBytes(dos_handle, position, b);
}

int64_t FileSizeBytes(int16_t dos_handle) {
  if (const LibraryState::HeldFileSize* known = KnownSize(dos_handle)) return known->Bytes;
  const int32_t size = DosFileSize(dos_handle);
  // A failed query counts as an empty file, so callers get 0 and no error code.
  if (size < 0) return 0;
  // Under the header lock of the current file the size stays known until the lock is released.
  const FileContext& file = Lib().File;
  const int32_t block_size = file.FileBlockSize();
  // Only the current file qualifies, because its block size is what identifies the header lock's
  // region.
  if (file.DosHandle() == dos_handle && block_size > 0 && DosRegionLockCount(dos_handle, 0, block_size) > 0) {
    Lib().SizeUnderHeaderLock = {dos_handle, block_size, size};
  }
  return size;
}

int32_t FileBlockCount(int16_t dos_handle, int32_t block_size) {
  if (block_size <= 0) return 0;
  // A partial block at the end isn't counted: 1300 bytes in blocks of 512 give 2.
  return static_cast<int32_t>(FileSizeBytes(dos_handle) / block_size);
}

}  // namespace zolva

/*
 * Moves byte ranges between callers and the database file, offering each request to the block
 * cache first and going to DOS only when the cache does not take it. The journal check comes
 * before any DOS access. Reads and size queries also write out the gathered batch first, so that
 * DOS sees its bytes. The word and long helpers build on the two byte-range functions and follow
 * the same path.
 */
#include "isam/storage/file_io.h"

#include <array>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"

namespace zolva {

[[nodiscard]] int16_t ReadFileBytes(int16_t dos_handle, int64_t position, std::span<uint8_t> bytes) {
  int16_t cached = kZvOk;
  if (CachedRead(dos_handle, position, bytes, cached)) return cached;
  if (const int16_t rc = EnsureJournalChecked(dos_handle); rc != kZvOk) return rc;
  if (const int16_t rc = WriteBatchOut(dos_handle); rc != kZvOk) return rc;
  // count goes in as the length asked and is compared afterwards as the length moved: 2 bytes
  // received of 4 is kZvBadBlock even when rc is kDosOk.
  auto count = static_cast<int32_t>(bytes.size());
  int16_t rc = DosReadAt(dos_handle, DosPosition(position), bytes.data(), count);
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  if (count < static_cast<int32_t>(bytes.size())) return kZvBadBlock;
  return rc == kDosShortTransfer ? kZvBadBlock : kZvOk;
}

[[nodiscard]] int16_t WriteFileBytes(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes) {
  if (BatchedWrite(dos_handle, position, bytes)) return kZvOk;
  if (const int16_t rc = EnsureJournalChecked(dos_handle); rc != kZvOk) return rc;
  // The file's change count is raised before the first write of a lock holding (isam/storage/block_cache.h).
  const int16_t refused = BeforeWrite(dos_handle, position, static_cast<int64_t>(bytes.size()));
  if (refused != kZvOk) return refused;
  // bytes may become a view of kept, so kept has to live until DosWriteAt and AfterWrite are done.
  std::vector<uint8_t> kept;
  if (KeepCountFieldIn(dos_handle, position, bytes, kept)) bytes = kept;
  auto count = static_cast<int32_t>(bytes.size());
  int16_t rc = DosWriteAt(dos_handle, DosPosition(position), bytes.data(), count);
  // Runs before the error returns, so a failed or short write is reported to it as well, with
  // false.
  AfterWrite(dos_handle, position, bytes, rc == kDosOk && count == static_cast<int32_t>(bytes.size()));
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  if (count < static_cast<int32_t>(bytes.size())) return kZvShortWrite;
  return rc == kDosShortTransfer ? kZvShortWrite : kZvOk;
}

[[nodiscard]] int16_t ReadFileWord(int16_t dos_handle, int64_t position, int16_t& value) {
  std::array<uint8_t, 2> b{};
  int16_t rc = ReadFileBytes(dos_handle, position, b);
  // On failure value keeps what the caller had in it.
  if (rc == kZvOk) value = LoadWord(b, 0);
  return rc;
}

[[nodiscard]] int16_t WriteFileWord(int16_t dos_handle, int64_t position, int16_t value) {
  std::array<uint8_t, 2> b{};
  StoreWord(b, 0, value);
  return WriteFileBytes(dos_handle, position, b);
}

[[nodiscard]] int16_t ReadFileLong(int16_t dos_handle, int64_t position, int32_t& value) {
  std::array<uint8_t, 4> b{};
  int16_t rc = ReadFileBytes(dos_handle, position, b);
  if (rc == kZvOk) value = LoadLong(b, 0);
  return rc;
}

[[nodiscard]] int16_t WriteFileLong(int16_t dos_handle, int64_t position, int32_t value) {
  std::array<uint8_t, 4> b{};
  StoreLong(b, 0, value);
  return WriteFileBytes(dos_handle, position, b);
}

[[nodiscard]] int16_t ReadFileSize(int16_t dos_handle, int64_t& size) {
  size = 0;
  // A negative answer means no size is remembered; 0 counts as a known size.
  if (const int64_t known = CachedFileSize(dos_handle); known >= 0) {
    size = known;
    return kZvOk;
  }
  if (const int16_t rc = EnsureJournalChecked(dos_handle); rc != kZvOk) return rc;
  if (const int16_t rc = WriteBatchOut(dos_handle); rc != kZvOk) return rc;
  const int32_t bytes = DosFileSize(dos_handle);
  // If DOS holds no error code, kDosBadArgument is returned so that the failure is not reported as
  // success.
  if (bytes < 0) return DosLastError() != kDosOk ? DosLastError() : kDosBadArgument;
  RememberFileSize(dos_handle, bytes);
  size = bytes;
  return kZvOk;
}

int64_t FileSizeBytes(int16_t dos_handle) {
  int64_t size = 0;
  return ReadFileSize(dos_handle, size) == kZvOk ? size : 0;
}

int32_t FileBlockCount(int16_t dos_handle, int32_t block_size) {
  // Guards the division below, which drops a partial last block: 1300 bytes in blocks of 512 count
  // as 2.
  if (block_size <= 0) return 0;
  return static_cast<int32_t>(FileSizeBytes(dos_handle) / block_size);
}

}  // namespace zolva

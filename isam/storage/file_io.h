// Reads and writes of a few bytes of the database file at a file position, with the library's status
// rules: a DOS failure passes its own code through, and a transfer of fewer bytes than asked is -16 for a
// read and -29 for a write even when DOS reports success.
#pragma once

#include <cstdint>
#include <span>

namespace zolva {

[[nodiscard]] int16_t ReadFileBytes(int16_t dos_handle, int64_t position, std::span<uint8_t> bytes);
[[nodiscard]] int16_t WriteFileBytes(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes);

[[nodiscard]] int16_t ReadFileWord(int16_t dos_handle, int64_t position, int16_t& value);
[[nodiscard]] int16_t WriteFileWord(int16_t dos_handle, int64_t position, int16_t value);
[[nodiscard]] int16_t ReadFileLong(int16_t dos_handle, int64_t position, int32_t& value);
[[nodiscard]] int16_t WriteFileLong(int16_t dos_handle, int64_t position, int32_t value);

// The file's size in bytes (DosFileSize), after an operation another program left cut short is rolled
// back and the gathered writes are out; the status says when that could not be done.
[[nodiscard]] int16_t ReadFileSize(int16_t dos_handle, int64_t& size);
// The same, and the number of whole blocks it holds, with 0 for a size that could not be had.
int64_t FileSizeBytes(int16_t dos_handle);
int32_t FileBlockCount(int16_t dos_handle, int32_t block_size);

// A file position as the DOS layer takes it: the low 32 bits, unsigned.
inline int32_t DosPosition(int64_t position) {
  return static_cast<int32_t>(static_cast<uint32_t>(position));
}

}  // namespace zolva

// Test fixtures of the storage core: a database file built block by block through the format module, and
// a session that opens such a file through the DOS services layer as the current file of a handle.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "isam/format/format.h"

namespace zolva::testing {

// A database file image held in memory.
class DbImage {
 public:
  // A header block (block 0) and `blocks - 1` zero blocks after it.
  DbImage(int32_t block_size, int32_t record_length, int32_t blocks = 1);

  int32_t block_size() const { return block_size_; }
  int32_t record_length() const { return record_length_; }
  int32_t BlockCount() const {
    return static_cast<int32_t>(bytes_.size() / static_cast<size_t>(block_size_));
  }
  std::span<uint8_t> Block(int32_t n);
  std::span<uint8_t> Header() { return Block(0); }
  void SetHeaderLong(size_t offset, int32_t value) { StoreLong(Header(), offset, value); }
  int32_t HeaderLong(size_t offset) { return LoadLong(Header(), offset); }

  // Makes the blocks fresh free blocks chained in the given order, the first one the head.
  void ChainFree(std::initializer_list<int32_t> blocks);
  // Formats block n as an empty data block (every slot free, chained in ascending order), on no list.
  void FormatDataBlock(int32_t n);
  // Takes slot k of data block n off its free chain (it must be the first free slot) and stores a record.
  void StoreRecord(int32_t n, int32_t k, std::span<const uint8_t> record);
  // Links data blocks in this order as the data list (ends and count in the header).
  void ChainData(std::initializer_list<int32_t> blocks);

  void WriteTo(const std::string& path) const;
  // The file as it is now on disk.
  static std::vector<uint8_t> ReadFile(const std::string& path);

 private:
  int32_t block_size_;
  int32_t record_length_;
  std::vector<uint8_t> bytes_;
};

// Views of a file read back from disk.
class DiskView {
 public:
  DiskView(const std::string& path, int32_t block_size);
  int32_t BlockCount() const {
    return static_cast<int32_t>(bytes_.size() / static_cast<size_t>(block_size_));
  }
  std::span<const uint8_t> Block(int32_t n) const;
  [[nodiscard]] int16_t Type(int32_t n) const { return LoadWord(Block(n), block_header::kType); }
  int32_t Link(int32_t n) const { return LoadLong(Block(n), block_header::kLink); }
  int32_t NextLink(int32_t n) const { return LoadLong(Block(n), block_header::kNextLink); }
  int32_t HeaderLong(size_t offset) const { return LoadLong(Block(0), offset); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  int32_t block_size_;
  std::vector<uint8_t> bytes_;
};

// Writes bytes at a file position as another program that follows the file's rules does: the header's
// FileChangeCount (offset 150) is raised with them, so programs that keep copies of the file's blocks see
// the change. (No lock is taken: the caller makes the write while no handle of the test is working.)
void WriteAsAnotherProgram(const std::string& path, int64_t position, std::span<const uint8_t> bytes);

// A fresh directory under the test temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// The problems CheckBlockLists finds in the current file, one a line ("" when the lists are sound).
std::string ListProblems();

// Starts the DOS services layer and an empty library state with its two buffers; ends them again.
// Runs `call` under the current file's header lock, as the library's operations call the block and lock
// layers (the debug builds assert that they do).
[[nodiscard]] int16_t UnderHeaderLock(const std::function<int16_t()>& call);

class CoreSession {
 public:
  CoreSession();
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  // Opens `path` through the DOS layer on handle slot `handle` (its FileContext filled from the header)
  // and makes it the current handle. Returns the status of the open or the header read.
  [[nodiscard]] int16_t Attach(int16_t handle, const std::string& path);
  // Copies the saved contexts of `handle` into the current state (the copy a handle selection makes).
  void MakeCurrent(int16_t handle);
};

}  // namespace zolva::testing

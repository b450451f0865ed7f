// Test fixture of the index engine: a database file with an index directory made through the format
// module (one directory block, the given indexes, all empty), opened as the current handle with one index
// selected, and small helpers to insert and delete keys and to check the index.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isam/check/index_check.h"
#include "isam/format/format.h"
#include "isam/format/key_segment.h"
#include "isam/testing/db_fixture.h"

namespace zolva::testing {

struct IndexDefinition {
  std::string name;
  std::vector<KeySegment> segments;  // SegOffset is filled in: segment after segment
  bool unique = false;
  int16_t inner_split = 0;  // 0: the value an index is created with, InnerCapacity / 2
};

// A one-segment key of the given type and length.
KeySegment Segment(int16_t type, int32_t length, bool descending = false);

// Key bytes: a little-endian 32-bit integer, and a blank-padded text.
std::vector<uint8_t> IntKey(int32_t value);
std::vector<uint8_t> TextKey(const std::string& text, size_t length);

// Writes a file of `block_size` byte blocks: the header, the index directory in block 1 holding the
// indexes (all empty; SegOffset of their segments is filled in), nothing else.
void WriteIndexFile(const std::string& path, int32_t block_size, std::vector<IndexDefinition>& indexes);

class IndexTest : public ::testing::Test {
 protected:
  // Writes a file of `block_size` byte blocks: header, the directory in block 1 holding `indexes`,
  // nothing else; opens it as handle 1 and selects the first index.
  void Create(int32_t block_size, std::vector<IndexDefinition> indexes);
  // One index "ByKey" of the given segments.
  void Create(int32_t block_size, std::vector<KeySegment> segments, bool unique = false,
              int16_t inner_split = 0);

  // InsertKey / DeleteKey of the current index; with under_header_lock_ each runs under the header lock,
  // as the record operations call them (the engine then reads the block copies the lock holding keeps).
  [[nodiscard]] int16_t Insert(const std::vector<uint8_t>& key, BlockPos record);
  [[nodiscard]] int16_t Delete(const std::vector<uint8_t>& key, BlockPos record);
  bool under_header_lock_ = false;

  // The consistency check's violations (a failing status is a test failure).
  std::vector<std::string> Violations();
  // Every (key, record) pair in index order.
  std::vector<IndexPair> Pairs();

  DiskView Disk() const { return DiskView(path_, block_size_); }
  int32_t EntryLong(size_t field) const;  // a long of the current index's directory entry, from disk
  // Writes bytes into the file at block * BlockSize + offset (to damage it).
  void Poke(int32_t block, size_t offset, const std::vector<uint8_t>& bytes);
  void PokeLong(int32_t block, size_t offset, int32_t value);
  void PokeWord(int32_t block, size_t offset, int16_t value);

  int32_t block_size_ = 512;
  TempDir dir_;
  std::string path_ = dir_.Path("INDEX.DAT");
  CoreSession session_;
};

}  // namespace zolva::testing

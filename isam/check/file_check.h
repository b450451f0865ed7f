// Consistency check of a database file's own structures, read straight from the file (the index trees
// and duplicate lists are the index checker's, isam/check/index_check.h). Each violation is one line that
// names the block and what is wrong; an empty list means the structures are sound.
//
// Checked: the header (type, link, block size, record length against the dictionary, the var-field flag,
// descriptors per block, the reserved extension list, the file a whole number of blocks); the free list
// (links in range, free blocks only, no loop, its count); the field dictionary (in block 0 or along its
// continuation chain, the chain's count, each entry's type and length); the index directory (entries
// packed, the unused-byte count, key lengths and segments inside the record, each index's block list
// walkable); the data list (both directions and its ends); every data block's slots (the free-slot chain
// inside the block, free slots cleared, live slots with a zero link and a matching CRC) and the record
// count; the free-slot chain (exactly the data blocks with a free slot, its count); every block on exactly
// one list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/format/format.h"

namespace zolva {

// One live record found in the data blocks.
struct LiveRecord {
  BlockPos pos = 0;
  std::vector<uint8_t> bytes;
};

// One field of the dictionary as found.
struct FieldSummary {
  std::string name;  // stripped
  int16_t type = 0;
  int32_t length = 0;
  int32_t offset = 0;        // in the record: the lengths of the fields before it
  int32_t auto_counter = 0;  // type 3: the last value handed out
};

// One index directory entry as found.
struct IndexSummary {
  std::string name;  // stripped
  bool duplicates_allowed = false;
  int32_t key_length = 0;
  std::vector<KeySegment> segments;
};

struct FileCheckResult {
  int32_t block_size = 0;
  int32_t block_count = 0;
  int32_t record_length = 0;
  std::vector<FieldSummary> fields;
  std::vector<LiveRecord> records;  // in physical order of the blocks, then slots
  std::vector<IndexSummary> indexes;
};

// Checks the file open on dos_handle (the caller holds the header lock when other programs may use the
// file) and appends the violations. The status is that of a read that failed; damage is reported as
// violations. When the header itself is unusable the check stops after saying so.
[[nodiscard]] int16_t CheckFileStructure(int16_t dos_handle, std::vector<std::string>& violations,
                                         FileCheckResult* result);

// Compares an index's (key, record) pairs, in index order, with the live records: every record must be
// in the index exactly once under the key built from its bytes, and the index must hold nothing else.
void CompareIndexWithRecords(const IndexSummary& index, const std::vector<LiveRecord>& records,
                             const std::vector<std::pair<std::vector<uint8_t>, BlockPos>>& pairs,
                             std::vector<std::string>& violations);

// The key of a record for the given segments: the segments' bytes end to end.
std::vector<uint8_t> BuildRecordKey(const std::vector<KeySegment>& segments,
                                    const std::vector<uint8_t>& record);

// "0005:0094" for a position.
std::string PositionImage(BlockPos pos);

}  // namespace zolva

// The Zolva ISAM library's checking interface: what a repair or inspection tool needs beyond zolva.h.
// It reads a file's own structures, checks every invariant of the format and every index against the
// records, and tells where the last corruption status of a call was found.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Where a corruption status came from: the block in which the damage was found and what was wrong.
struct CorruptionDetails {
  int16_t Status = 0;  // the status the call reported (kBadBlock, kBadBlockType, kListLoop, kBadCrc ...)
  int32_t Block = 0;   // the block number (0 = the header)
  std::string What;    // one line, "data block 7: slot 3's CRC does not match its bytes"
};

// One field of the dictionary as found in the file.
struct CheckedField {
  std::string Name;  // without its padding
  int16_t Type = 0;
  int32_t Length = 0;
  int32_t Offset = 0;       // in the record
  int32_t AutoCounter = 0;  // type 3: the last value handed out
};

// One key segment of an index as found in the directory.
struct CheckedSegment {
  int32_t Offset = 0;
  int32_t Length = 0;
  int16_t Type = 0;
  bool Descending = false;
  bool Fixed = false;
};

// One index of the directory, and (after ZvCheckFile) what the check of its tree found.
struct CheckedIndex {
  std::string Name;
  bool DuplicatesAllowed = false;
  int32_t KeyLength = 0;
  std::vector<CheckedSegment> Segments;
  int16_t SelectStatus = 0;  // ZvCheckFile: the status of making the index current (0 = it was checked)
  int16_t CheckStatus = 0;   // ZvCheckFile: the status that stopped the check of its tree (0 = none)
  std::vector<std::string> Violations;  // ZvCheckFile: the tree's and the records' violations, one a line
};

struct FileReport {
  int32_t BlockSize = 0;
  int32_t BlockCount = 0;
  int32_t RecordLength = 0;
  int64_t RecordCount = 0;  // live records found in the data blocks
  std::vector<CheckedField> Fields;
  std::vector<CheckedIndex> Indexes;
  std::vector<std::string> Violations;  // the file's own structures, one a line naming the block
  int16_t OpenStatus = 0;               // ZvCheckFile: the status of the library's open for the trees
};

}  // namespace zv

// Reads the file's own structures through a DOS handle of its own with read access only, under the header
// lock held shared (waiting for it at most 30 seconds), and checks them: the header, the free list, the
// dictionary, the index directory, the data list, every slot and record CRC, the free-slot chain, the
// record count, every block on exactly one list, and an open count above 0 that no open of any program
// backs (every open holds a presence lock while it has the file open). The status is that of the open, the lock or a read that failed; damage is reported as violations.
int16_t ZvDescribeFile(std::string_view FileName, zv::FileReport& Report);

// ZvDescribeFile, then every index tree with its duplicate lists, and every record in every index, through
// a read-only handle of the library (ZvOpenReadOnly, opened and closed here; not when the header holds a
// pending journal tag, which a reader cannot roll back). The status is ZvDescribeFile's.
int16_t ZvCheckFile(std::string_view FileName, zv::FileReport& Report);

// ZvOpen with read access only, for tools that inspect a file they may not write (a read-only file, or
// one on a read-only place): the file must exist; the open is not counted in the header's OpenCount,
// ZvSetIndex leaves the index user counts alone, every lock is taken shared, and nothing is written
// through the handle (a writing call fails with the DOS layer's status). An operation another program
// left cut short cannot be rolled back by such a reader: the calls that meet its journal tag report
// kLockFailed. ZvClose closes it as any handle.
void ZvOpenReadOnly(std::string_view FileName, int16_t& Handle, int16_t& Status);

// ZvHeaderInfo through ZvOpenReadOnly: the values as the file holds them (its own open not counted).
int16_t ZvReadHeaderInfo(std::string_view FileName, std::span<int32_t> Values, std::span<std::string> Texts);

// The details of the corruption status that the last call reported: false (and Details left alone) when
// the last call reported no corruption. Every call on a handle forgets the details of the one before.
bool ZvLastCorruption(zv::CorruptionDetails& Details);

// "0005:0094": a record position as block and offset in hexadecimal.
std::string ZvPositionImage(const int32_t& Pos);
// The record position of an offset inside a block.
int32_t ZvMakePosition(const int32_t& Block, const int32_t& Offset);

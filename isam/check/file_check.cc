/*
 * Checks the block structure of a database file and describes each problem as a line of text,
 * without writing to the file. Checker validates the header, then follows the lists that start
 * there, recording an owner for each block it reaches, so that a block on two lists or on none
 * shows up. On the way it collects the fields, indexes and live records into a FileCheckResult.
 * CompareIndexWithRecords takes such an index summary and record list, with the key and position
 * pairs of the index, and reports where they disagree.
 */
#include "isam/check/file_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "dosio/dosio.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/file_io.h"

namespace zolva {
namespace {

// The list a block was found on. kData stands for both the data list and the free-slot chain,
// because a data block may properly be on both; kIndex is shared by the block lists of all
// indexes.
enum class Owner : uint8_t { kNone, kHeader, kFree, kDictionary, kDirectory, kData, kIndex };

const char* OwnerName(Owner o) {
  switch (o) {
    case Owner::kNone:
      return "no list";
    case Owner::kHeader:
      return "the header";
    case Owner::kFree:
      return "the free list";
    case Owner::kDictionary:
      return "the dictionary chain";
    case Owner::kDirectory:
      return "the index directory";
    case Owner::kData:
      return "the data list or the free-slot chain";
    case Owner::kIndex:
      return "an index's block list";
  }
  return "?";
}

// Text beyond 511 characters is cut off by snprintf. The arguments go through C varargs, so a
// std::string has to be passed as c_str().
std::string Format(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), format, args...);
  return buffer;
}

// CrcUpdate keeps its running value in a signed long; it starts from 0 here and is turned unsigned
// for comparing and for printing in hex.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  int32_t crc = 0;
  CrcUpdate(bytes.data(), static_cast<int32_t>(bytes.size()), crc);
  return static_cast<uint32_t>(crc);
}

// One object serves one run: the dictionary sum, the owners and the results add up and are not
// reset. It keeps references to the caller's violations and result, so both must outlive it.
class Checker {
 public:
  Checker(int16_t dos_handle, std::vector<std::string>& violations, FileCheckResult& result)
      : handle_(dos_handle), out_(violations), result_(result) {}

  int16_t Run();

 private:
  void Report(std::string text) { out_.push_back(std::move(text)); }
  // Reads block n into block_; false (with status_ set) when the read failed.
  bool Read(int32_t n, std::vector<uint8_t>& block);
  // Block 0 is the header and 0 is also the end mark of the lists, so a link to it is not a valid
  // list member. With blocks_ at 5, the numbers 1 to 4 pass. This test must come before a number
  // from the file indexes owner_ or type_.
  bool InFile(int32_t n) const { return n >= 1 && n < blocks_; }
  // Marks block n as owned; reports a block that is on two lists.
  void Own(int32_t n, Owner owner);

  bool CheckHeader();
  void CheckHeaderWords();
  void CheckFreeList();
  void CheckDictionary();
  void CheckDictionaryEntry(std::span<const uint8_t> block, size_t at, int32_t j, int32_t block_number);
  void CheckDirectory();
  void WalkIndexBlocks(const std::string& name, int32_t first, int32_t last);
  void CheckDataList();
  void CheckDataBlocks();
  void CheckSpaceChain();
  void CheckOwnership();

  int16_t handle_;
  std::vector<std::string>& out_;
  FileCheckResult& result_;
  int16_t status_ = 0;
  std::vector<uint8_t> header_;
  int32_t block_size_ = 0;
  int32_t blocks_ = 0;
  int32_t record_length_ = 0;
  int32_t field_count_ = 0;
  int32_t dictionary_length_ = 0;  // sum of the dictionary's field lengths
  int16_t last_field_type_ = -1;
  std::vector<Owner> owner_;
  std::vector<int16_t> type_;        // every block's type word
  std::vector<bool> has_free_slot_;  // data blocks with at least one free slot
};

// The buffer is resized to a whole block first, so the fixed offsets of a block header can be
// loaded from it afterwards. Only the first failing status is kept in status_, which Run returns,
// while each failure gets its own message.
bool Checker::Read(int32_t n, std::vector<uint8_t>& block) {
  block.assign(static_cast<size_t>(block_size_), 0);
  int16_t status = ReadFileBytes(handle_, BlockFilePosition(n, block_size_), block);
  if (status != 0) {
    if (status_ == 0) status_ = status;
    Report(Format("block %d: cannot be read (status %d)", n, status));
    return false;
  }
  return true;
}

// Claiming a block again for the same owner is accepted in silence, since the data list and the
// free-slot chain share kData. A walk must therefore look for its own loops before it calls this.
// After a conflict the later owner stands.
void Checker::Own(int32_t n, Owner owner) {
  if (!InFile(n)) return;
  Owner& o = owner_[static_cast<size_t>(n)];
  if (o != Owner::kNone && o != owner) {
    Report(Format("block %d: on %s and also on %s", n, OwnerName(o), OwnerName(owner)));
  }
  o = owner;
}

// Returns false when the rest of the file cannot be interpreted, and true after faults that still
// leave a usable block size. A false without a read error leaves status_ at 0, so the violations
// alone tell of it. The owner and type tables that the other checks index are built here.
bool Checker::CheckHeader() {
  // The block size is not known yet, so only the first 512 bytes are read; they hold the field
  // that gives it. Block 0 is read again in full further down, because dictionary entries may lie
  // beyond byte 512.
  header_.assign(512, 0);
  const int64_t size = FileSizeBytes(handle_);
  if (size < 512) {
    Report(
        Format("header: the file holds %lld bytes, fewer than a header's 512", static_cast<long long>(size)));
    return false;
  }
  if (int16_t status = ReadFileBytes(handle_, 0, header_); status != 0) {
    status_ = status;
    Report(Format("header: cannot be read (status %d)", status));
    return false;
  }
  if (LoadWord(header_, header::kBlockType) != 0 || LoadLong(header_, header::kBlockLink) != 0) {
    Report(Format("header: block type %d and link %d, not a database header (0 and 0)",
                  LoadWord(header_, header::kBlockType), LoadLong(header_, header::kBlockLink)));
    return false;
  }
  block_size_ = LoadLong(header_, header::kBlockSize);
  if (!IsValidBlockSize(block_size_) || block_size_ > kMaxBlockSize) {
    Report(Format("header: block size %d is not a multiple of 512 in 512..65024", block_size_));
    return false;
  }
  // A partial block at the end is reported but does not stop the check. A file of 1300 bytes with
  // 512-byte blocks counts as 2 blocks, and the last 276 bytes are left out.
  if (size % block_size_ != 0) {
    Report(Format("header: the file size %lld is not a whole number of %d-byte blocks",
                  static_cast<long long>(size), block_size_));
  }
  // The minimum is taken in 64 bits, before the cast, so that the count of a very large file
  // cannot wrap.
  blocks_ = static_cast<int32_t>(std::min<int64_t>(size / block_size_, int64_t{kMaxBlockNumber} + 1));
  if (!Read(0, header_)) return false;
  record_length_ = LoadLong(header_, header::kRecordLength);
  field_count_ = LoadWord(header_, header::kFieldCount);
  // A length that cannot be used is replaced by 0, which makes CheckDataBlocks return at once
  // instead of doing slot arithmetic with it.
  if (record_length_ < 0 || record_length_ > block_size_) {
    Report(Format("header: record length %d does not fit a %d-byte block", record_length_, block_size_));
    record_length_ = 0;
  } else if (record_length_ > 0 && SlotsPerBlock(block_size_, record_length_) < 1) {
    Report(Format("header: a %d-byte record leaves no slot in a %d-byte block", record_length_, block_size_));
    record_length_ = 0;
  }
  if (field_count_ < 0) Report(Format("header: field count %d is negative", field_count_));
  if (LoadLong(header_, header::kDescriptorsPerBlock) != DescriptorsPerBlock(block_size_)) {
    Report(Format("header: descriptors per block %d, expected %d for %d-byte blocks",
                  LoadLong(header_, header::kDescriptorsPerBlock), DescriptorsPerBlock(block_size_),
                  block_size_));
  }
  CheckHeaderWords();
  if (LoadLong(header_, header::kExtListHead) != 0 || LoadLong(header_, header::kExtListCount) != 0) {
    Report(Format("header: extension list head %d, count %d (never used, expected 0 and 0)",
                  LoadLong(header_, header::kExtListHead), LoadLong(header_, header::kExtListCount)));
  }
  owner_.assign(static_cast<size_t>(blocks_), Owner::kNone);
  owner_[0] = Owner::kHeader;
  type_.assign(static_cast<size_t>(blocks_), 0);
  has_free_slot_.assign(static_cast<size_t>(blocks_), false);
  // Only the two-byte type word of each block is read, so that data blocks can later be found by
  // type, whether or not a list leads to them. A block whose word cannot be read keeps type 0.
  std::vector<uint8_t> word(2);
  for (int32_t n = 1; n < blocks_; ++n) {
    if (ReadFileBytes(handle_, BlockFilePosition(n, block_size_), word) == 0)
      type_[static_cast<size_t>(n)] = LoadWord(word, 0);
  }
  // Filled in only once the header has passed; after an earlier return the caller's result is
  // unchanged.
  result_.block_size = block_size_;
  result_.block_count = blocks_;
  result_.record_length = record_length_;
  return true;
}

// The header's words that no sound file at rest holds: reserved bytes that are not 0, a file lock word
// (no operation of this library sets one), an operation cut short (its journal tag).
void Checker::CheckHeaderWords() {
  struct Reserved {
    size_t from, to;  // [from, to)
  };
  for (const Reserved r :
       {Reserved{14, 16}, Reserved{80, 84}, Reserved{header::kReservedTail, header::kDictionary}}) {
    for (size_t at = r.from; at < r.to; ++at) {
      if (header_[at] == 0) continue;
      Report(Format("header: reserved byte %zu holds %u (bytes %zu..%zu are 0)", at, header_[at], r.from,
                    r.to - 1));
      // One message for each reserved range is enough, so the scan goes on with the next range.
      break;
    }
  }
  if (const int16_t word = LoadWord(header_, header::kFileLockWord); word != 0) {
    Report(Format("header: file lock word %d (no operation sets it; a header reset clears it)", word));
  }
  if (const int32_t tag = LoadLong(header_, header::kJournalTag); tag != 0) {
    Report(
        Format("header: journal tag %08x: an operation was cut short; the next program that opens the file "
               "for writing rolls it back from the journal beside it",
               static_cast<uint32_t>(tag)));
  }
  if (const int16_t open_count = LoadWord(header_, header::kOpenCount); open_count < 0) {
    Report(Format("header: open count %d is negative", open_count));
  }
}

// The walk stops at the first link, block or type it cannot trust, and the count is compared even
// then, so one broken link usually gives two messages: the break itself and the difference in
// number.
void Checker::CheckFreeList() {
  const int32_t expected = LoadLong(header_, header::kFreeListCount);
  int32_t count = 0;
  int32_t n = LoadLong(header_, header::kFreeListHead);
  std::vector<bool> seen(static_cast<size_t>(blocks_), false);
  std::vector<uint8_t> block;
  // Remembers which block held the current link, so that a bad link is reported with the place
  // where it is stored.
  int32_t from = 0;  // 0 = the header's FreeListHead
  while (n != 0) {
    if (!InFile(n)) {
      Report(Format("free list: link %d in %s leads outside the file's blocks 1..%d", n,
                    from == 0 ? "the header" : Format("block %d", from).c_str(), blocks_ - 1));
      break;
    }
    if (seen[static_cast<size_t>(n)]) {
      Report(Format("free list: block %d is reached a second time (the list loops)", n));
      break;
    }
    seen[static_cast<size_t>(n)] = true;
    if (!Read(n, block)) break;
    if (LoadWord(block, block_header::kType) != TypeCode(BlockType::kFree)) {
      Report(Format("free list: block %d has type %d, not a free block (-1)", n,
                    LoadWord(block, block_header::kType)));
      break;
    }
    Own(n, Owner::kFree);
    ++count;
    from = n;
    n = LoadLong(block, block_header::kLink);
  }
  if (count != expected)
    Report(Format("free list: the header counts %d free blocks, the list holds %d", expected, count));
}

// Checks one entry and adds it to the result, even when it is wrong, so that the sum of lengths
// covers each entry read. The type and length tests form one chain, giving at most one message
// about them per entry.
void Checker::CheckDictionaryEntry(std::span<const uint8_t> block, size_t at, int32_t j,
                                   int32_t block_number) {
  const int16_t type = LoadWord(block, at + field_entry::kType);
  const int32_t length = LoadLong(block, at + field_entry::kLength);
  const std::string name(LoadText(block, at + field_entry::kName, field_entry::kNameWidth));
  const std::string where =
      Format("dictionary (block %d): field %d \"%s\"", block_number, j + 1, name.c_str());
  if (name.empty() || static_cast<unsigned char>(name[0]) <= 32) Report(where + ": the name is empty");
  if (type < 0 || type > kMaxFieldType) {
    // The variable declared in this condition is still visible in the branches below. A fixed
    // length above 0 must be matched exactly; 0 means that the entry gives its own length, which
    // must be at least 1.
    Report(where + Format(": type %d is not a field type (0..15)", type));
  } else if (int32_t fixed = FixedFieldLength(type); fixed > 0 && length != fixed) {
    Report(where + Format(": type %d stores %d bytes, the entry says %d", type, fixed, length));
  } else if (fixed == 0 && length < 1) {
    Report(where + Format(": length %d (at least 1 for type %d)", length, type));
  } else if (type == kFieldVariable && (length != 0 || j != field_count_ - 1)) {
    Report(where + ": a variable-length field must be the last and have length 0");
  }
  // The sum so far is stored before this field's length is added, which makes it the field's
  // offset. Fields of 4, 4 and 20 bytes get the offsets 0, 4 and 8 and leave a sum of 28. A
  // negative length adds nothing.
  result_.fields.push_back(
      {name, type, length, dictionary_length_, LoadLong(block, at + field_entry::kAutoCounter)});
  // Capped: a crafted dictionary's lengths may add up beyond a long.
  dictionary_length_ = static_cast<int32_t>(std::min<int64_t>(
      int64_t{dictionary_length_} + std::max(length, 0), std::numeric_limits<int32_t>::max()));
  last_field_type_ = type;
}

// The entries are either all in block 0, when the chain count is 0, or all in the continuation
// blocks; the two are not mixed. The record length and the var-field flag are compared afterwards
// with what the entries gave.
void Checker::CheckDictionary() {
  const int32_t chain_count = LoadLong(header_, header::kDictBlockCount);
  const int32_t head = LoadLong(header_, header::kDictBlockHead);
  if (chain_count == 0) {
    // This has to come before the loop, which would otherwise load entries from beyond the end of
    // header_.
    if (field_count_ > DictEntriesInHeader(block_size_)) {
      Report(
          Format("dictionary: %d fields do not fit block 0 (room for %d) and there is no continuation chain",
                 field_count_, DictEntriesInHeader(block_size_)));
      return;
    }
    for (int32_t j = 0; j < field_count_; ++j)
      CheckDictionaryEntry(header_, static_cast<size_t>(DictEntryOffsetInHeader(j)), j, 0);
    if (head != 0) Report(Format("dictionary: chain head %d with a chain count of 0", head));
  } else {
    int32_t j = 0;
    int32_t walked = 0;
    std::vector<uint8_t> block;
    // The walk ends when all fields have been read, even if the last block links on, so surplus
    // blocks show up only as a difference from the header's chain count.
    for (int32_t n = head; n != 0 && j < field_count_;) {
      // The owner mark set further down doubles as the loop check: meeting a block that the
      // dictionary already owns means the chain has come back to itself.
      if (!InFile(n) || owner_[static_cast<size_t>(n)] == Owner::kDictionary) {
        Report(Format("dictionary: chain link %d is outside the file or loops", n));
        break;
      }
      if (!Read(n, block)) break;
      if (LoadWord(block, block_header::kType) != TypeCode(BlockType::kDictionary)) {
        Report(Format("dictionary: block %d has type %d, not a dictionary block (1)", n,
                      LoadWord(block, block_header::kType)));
        break;
      }
      Own(n, Owner::kDictionary);
      ++walked;
      const int32_t unused = LoadLong(block, dict_block::kUnusedBytes);
      // The number of entries in the block is not stored but worked out from its unused bytes, so
      // a bad count has to be refused before it becomes the bound of the entry loop.
      const int32_t held = DictEntriesInContinuation(block_size_, unused);
      if (unused < 0 || held < 0) {
        Report(Format("dictionary: block %d counts %d unused bytes", n, unused));
        break;
      }
      // j runs on across the blocks while k starts again in each one, so j is the field's number
      // in the record and k its place in the block.
      for (int32_t k = 0; k < held && j < field_count_; ++k, ++j)
        CheckDictionaryEntry(block, static_cast<size_t>(DictEntryOffsetInContinuation(k)), j, n);
      n = LoadLong(block, block_header::kLink);
    }
    if (walked != chain_count)
      Report(Format("dictionary: the header counts %d continuation blocks, the chain holds %d", chain_count,
                    walked));
    if (j != field_count_) Report(Format("dictionary: the chain holds %d of the %d fields", j, field_count_));
  }
  if (dictionary_length_ != record_length_) {
    Report(Format("header: record length %d, the dictionary's fields add up to %d", record_length_,
                  dictionary_length_));
  }
  const int16_t var_flag = LoadWord(header_, header::kVarFieldFlag);
  // The flag is -1 exactly when the last entry read has the variable-length type, and 0 otherwise,
  // also for a dictionary without fields.
  const int16_t expected = field_count_ > 0 && last_field_type_ == kFieldVariable ? -1 : 0;
  if (var_flag != expected) Report(Format("header: var-field flag %d, expected %d", var_flag, expected));
}

// Follows the forward links and checks at each block that the back link names the block just left;
// the first block must link back to 0. A wrong back link is reported and the walk goes on, but a
// bad number or type ends it, and the end is then not compared. For an empty list both first and
// last must be 0.
void Checker::WalkIndexBlocks(const std::string& name, int32_t first, int32_t last) {
  int32_t previous = 0;
  int32_t steps = 0;
  std::vector<uint8_t> block;
  for (int32_t n = first; n != 0; ++steps) {
    if (!InFile(n) || steps >= blocks_) {
      Report(Format("index \"%s\": block list link %d is outside the file or loops", name.c_str(), n));
      return;
    }
    // Must come before Own, which accepts the same owner twice. As all indexes share kIndex, this
    // catches a loop as well as a block that belongs to two indexes.
    if (owner_[static_cast<size_t>(n)] == Owner::kIndex) {
      Report(Format("index \"%s\": block %d is on an index's block list twice", name.c_str(), n));
      return;
    }
    if (!Read(n, block)) return;
    const int16_t type = LoadWord(block, block_header::kType);
    if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode) &&
        type != TypeCode(BlockType::kDupPool)) {
      Report(Format("index \"%s\": block %d on its block list has type %d (6, 7 or 8 expected)", name.c_str(),
                    n, type));
      return;
    }
    if (LoadLong(block, node::kPrevBlock) != previous) {
      Report(Format("index \"%s\": block %d links back to %d, not to %d", name.c_str(), n,
                    LoadLong(block, node::kPrevBlock), previous));
    }
    Own(n, Owner::kIndex);
    previous = n;
    n = LoadLong(block, node::kNextBlock);
  }
  if (previous != last)
    Report(Format("index \"%s\": the block list ends at %d, the directory says %d", name.c_str(), previous,
                  last));
}

// The entries lie one after another and vary in size with their segment count, so each can be
// found only through the one before it. An unusable segment count therefore ends the whole check,
// since the start of the next entry is then unknown.
void Checker::CheckDirectory() {
  const int32_t dir = LoadLong(header_, header::kIndexDirBlock);
  const int32_t count = LoadWord(header_, header::kIndexCount);
  if (dir == 0) {
    if (count != 0) Report(Format("header: %d indexes but no index directory block", count));
    return;
  }
  if (!InFile(dir)) {
    Report(Format("header: index directory block %d is outside the file", dir));
    return;
  }
  std::vector<uint8_t> block;
  if (!Read(dir, block)) return;
  if (LoadWord(block, block_header::kType) != TypeCode(BlockType::kIndexDirectory)) {
    Report(Format("index directory: block %d has type %d, not 2", dir, LoadWord(block, block_header::kType)));
    return;
  }
  Own(dir, Owner::kDirectory);
  size_t at = index_dir::kEntries;
  for (int32_t i = 0; i < count; ++i) {
    // Bounds are tested in two steps: first the fixed part, which holds the segment count, and
    // then, once that count is known, the entry with its segments.
    if (at + index_entry::kFixedSize > block.size()) {
      Report(Format("index directory: entry %d of %d lies beyond the block", i + 1, count));
      return;
    }
    IndexSummary index;
    index.name = std::string(LoadText(block, at + index_entry::kName, index_entry::kNameWidth));
    const int32_t segments = LoadWord(block, at + index_entry::kSegmentCount);
    const uint8_t dup = LoadByte(block, at + index_entry::kDupAllowed);
    const std::string where = Format("index \"%s\"", index.name.c_str());
    if (index.name.empty()) Report(Format("index directory: entry %d has an empty name", i + 1));
    if (dup != 0 && dup != kDupAllowedFlag) Report(where + Format(": duplicate flag %d (0 or 255)", dup));
    index.duplicates_allowed = dup != 0;
    if (segments < 1 || at + static_cast<size_t>(IndexEntrySize(segments)) > block.size()) {
      Report(where + Format(": %d key segments", segments));
      return;
    }
    int64_t key_length = 0;  // 64 bits: a crafted entry's lengths may add up beyond a long
    for (int32_t s = 0; s < segments; ++s) {
      KeySegment seg =
          DecodeKeySegment(block, at + index_entry::kSegments + key_segment::kSize * static_cast<size_t>(s));
      if (seg.SegType < 1 || seg.SegType > kMaxFieldType)
        Report(where + Format(": segment %d has type %d", s + 1, seg.SegType));
      // The sum is made in 64 bits, so an offset of 2147483647 with a length of 1 is seen to be
      // outside the record instead of wrapping to a negative number.
      if (seg.SegOffset < 0 || seg.SegLength < 1 || int64_t{seg.SegOffset} + seg.SegLength > record_length_)
        Report(where + Format(": segment %d (offset %d, length %d) is not inside the %d-byte record", s + 1,
                              seg.SegOffset, seg.SegLength, record_length_));
      key_length += seg.SegLength;
      index.segments.push_back(seg);
    }
    index.key_length = LoadLong(block, at + index_entry::kKeyLength);
    if (index.key_length != key_length)
      Report(where + Format(": key length %d, its segments add up to %lld", index.key_length,
                            static_cast<long long>(key_length)));
    const int32_t root = LoadLong(block, at + index_entry::kRootNode);
    if (root != 0 && !InFile(root)) Report(where + Format(": root node %d is outside the file", root));
    WalkIndexBlocks(index.name, LoadLong(block, at + index_entry::kFirstIndexBlock),
                    LoadLong(block, at + index_entry::kLastIndexBlock));
    // The summary is kept even if some of its segments were reported, so code that uses it must
    // check the segments itself, as BuildRecordKey and SameKey do.
    result_.indexes.push_back(std::move(index));
    at += static_cast<size_t>(IndexEntrySize(segments));
  }
  // After the last entry, at is the first byte not in use. In a 512-byte block whose entries end
  // at byte 200, the stored count must be 312.
  const int32_t unused = LoadLong(block, index_dir::kUnusedBytes);
  if (unused != block_size_ - static_cast<int32_t>(at))
    Report(Format("index directory: %d unused bytes counted, the %d entries leave %d", unused, count,
                  block_size_ - static_cast<int32_t>(at)));
}

// Walks the list like an index's block list, with back links and a check of the last block. It
// must run before CheckSpaceChain, which also marks blocks as kData and would make the owner test
// here report loops that are not there.
void Checker::CheckDataList() {
  const int32_t first = LoadLong(header_, header::kFirstDataBlock);
  const int32_t last = LoadLong(header_, header::kLastDataBlock);
  int32_t previous = 0;
  int32_t length = 0;
  std::vector<uint8_t> block;
  for (int32_t n = first; n != 0; ++length) {
    if (!InFile(n) || length >= blocks_) {
      Report(Format("data list: link %d after block %d is outside the file or loops", n, previous));
      return;
    }
    if (owner_[static_cast<size_t>(n)] == Owner::kData) {
      Report(Format("data list: block %d is reached a second time (the list loops)", n));
      return;
    }
    if (!Read(n, block)) return;
    if (LoadWord(block, block_header::kType) != TypeCode(BlockType::kData)) {
      Report(Format("data list: block %d has type %d, not a data block (3)", n,
                    LoadWord(block, block_header::kType)));
      return;
    }
    if (LoadLong(block, data_block::kPrevDataBlock) != previous)
      Report(Format("data list: block %d links back to %d, not to %d", n,
                    LoadLong(block, data_block::kPrevDataBlock), previous));
    Own(n, Owner::kData);
    previous = n;
    n = LoadLong(block, data_block::kNextDataBlock);
  }
  if (previous != last)
    Report(Format("data list: the list ends at block %d, the header says %d", previous, last));
  // The count grows with every link into the list and is not lowered when the emptied list is dropped.
  if (LoadLong(header_, header::kDataBlockCount) < length)
    Report(Format("header: data block count %d is below the %d blocks on the data list",
                  LoadLong(header_, header::kDataBlockCount), length));
}

// Goes through the blocks by type and not along the data list, so records in a block that has
// dropped off the list are still found, counted and collected. For each block it first marks the
// free slots and then treats the others as records.
void Checker::CheckDataBlocks() {
  if (record_length_ <= 0) return;
  const int32_t slots = SlotsPerBlock(block_size_, record_length_);
  int64_t live = 0;
  std::vector<uint8_t> block;
  for (int32_t n = 1; n < blocks_; ++n) {
    if (type_[static_cast<size_t>(n)] != TypeCode(BlockType::kData) || !Read(n, block)) continue;
    std::vector<bool> is_free(static_cast<size_t>(slots), false);
    // A slot is free only by being on this chain. If the chain breaks early, the slots not yet
    // reached are taken for live records, so further messages about the same block may follow from
    // that one fault.
    int32_t s = LoadLong(block, data_block::kFirstFreeSlot);
    for (int32_t steps = 0; s != kNoFreeSlot; ++steps) {
      // Besides ending a loop, this protects what follows: the offset is used to load the next
      // link and, as a slot number, to index is_free.
      if (!IsSlotOffset(s, block_size_, record_length_) || steps >= slots) {
        Report(Format("data block %d: free-slot link %d is not a slot offset, or the chain loops", n, s));
        break;
      }
      const int32_t k = SlotNumber(s, record_length_);
      if (is_free[static_cast<size_t>(k)]) {
        Report(Format("data block %d: slot %d is on the block's free-slot chain twice", n, k));
        break;
      }
      is_free[static_cast<size_t>(k)] = true;
      s = LoadLong(block, static_cast<size_t>(s) + slot::kLink);
    }
    for (int32_t k = 0; k < slots; ++k) {
      const size_t at = static_cast<size_t>(SlotOffset(k, record_length_));
      const BlockPos pos = RecordPosOfSlot(n, k, record_length_);
      std::span<const uint8_t> rec(block.data() + at + slot::kRecord, static_cast<size_t>(record_length_));
      if (is_free[static_cast<size_t>(k)]) {
        has_free_slot_[static_cast<size_t>(n)] = true;
        // A free slot must have a lock word of -1, a CRC of 0 and nothing but zero bytes in its
        // record area.
        if (LoadLong(block, at + slot::kLockWord) != -1 || LoadLong(block, at + slot::kCrc) != 0 ||
            std::any_of(rec.begin(), rec.end(), [](uint8_t b) { return b != 0; }))
          Report(Format("data block %d: free slot %d (%s) is not cleared", n, k, PositionImage(pos).c_str()));
        continue;
      }
      ++live;
      if (LoadLong(block, at + slot::kLink) != 0)
        Report(Format("data block %d: record %s has slot link %d (an extension chain, never written)", n,
                      PositionImage(pos).c_str(), LoadLong(block, at + slot::kLink)));
      // On a live record the first lock word may be 0 or positive but not negative, and the second
      // must be 0.
      if (LoadWord(block, at + slot::kLockWord) < 0 || LoadWord(block, at + slot::kLockWord2) != 0)
        Report(Format("data block %d: record %s has lock words %d and %d", n, PositionImage(pos).c_str(),
                      LoadWord(block, at + slot::kLockWord), LoadWord(block, at + slot::kLockWord2)));
      const uint32_t stored = static_cast<uint32_t>(LoadLong(block, at + slot::kCrc));
      const uint32_t computed = Crc32(rec);
      if (stored != computed)
        Report(Format("data block %d: record %s: stored CRC %08X, its bytes give %08X", n,
                      PositionImage(pos).c_str(), stored, computed));
      // The bytes are copied because rec only looks into block, which the next Read overwrites. A
      // record with a wrong CRC is collected too. The order is by block and then by slot.
      result_.records.push_back({pos, std::vector<uint8_t>(rec.begin(), rec.end())});
      // At this point kData can only have come from CheckDataList, as the free-slot chain has not
      // been walked yet. The message is given for each record, not once per block.
      if (owner_[static_cast<size_t>(n)] != Owner::kData)
        Report(Format("data block %d: holds record %s but is not on the data list", n,
                      PositionImage(pos).c_str()));
    }
  }
  if (live != LoadLong(header_, header::kRecordCount))
    Report(Format("header: record count %d, the data blocks hold %lld records",
                  LoadLong(header_, header::kRecordCount), static_cast<long long>(live)));
}

// Compares the chain with has_free_slot_ in both directions: a block on it must have a free slot,
// and a block on the data list with a free slot must be on it. CheckDataBlocks has to fill those
// flags first.
void Checker::CheckSpaceChain() {
  const int32_t expected = LoadLong(header_, header::kSpaceChainCount);
  std::vector<bool> on_chain(static_cast<size_t>(blocks_), false);
  int32_t count = 0;
  std::vector<uint8_t> block;
  for (int32_t n = LoadLong(header_, header::kSpaceChainHead); n != 0;) {
    // The owner cannot show a loop here, because blocks on the data list are kData already; hence
    // the separate on_chain marks.
    if (!InFile(n) || on_chain[static_cast<size_t>(n)]) {
      Report(Format("free-slot chain: link %d is outside the file or loops", n));
      break;
    }
    if (type_[static_cast<size_t>(n)] != TypeCode(BlockType::kData)) {
      Report(Format("free-slot chain: block %d has type %d, not a data block (3)", n,
                    type_[static_cast<size_t>(n)]));
      break;
    }
    on_chain[static_cast<size_t>(n)] = true;
    if (!has_free_slot_[static_cast<size_t>(n)])
      Report(Format("free-slot chain: block %d has no free slot", n));
    Own(n, Owner::kData);
    ++count;
    if (!Read(n, block)) break;
    n = LoadLong(block, data_block::kNextSpaceBlock);
  }
  if (count != expected)
    Report(Format("free-slot chain: the header counts %d blocks, the chain holds %d", expected, count));
  // Blocks without an owner are left out, since CheckOwnership reports them as being on no list.
  for (int32_t n = 1; n < blocks_; ++n) {
    if (has_free_slot_[static_cast<size_t>(n)] && !on_chain[static_cast<size_t>(n)] &&
        owner_[static_cast<size_t>(n)] == Owner::kData)
      Report(Format("free-slot chain: data block %d has a free slot but is not on the chain", n));
  }
}

void Checker::CheckOwnership() {
  for (int32_t n = 1; n < blocks_; ++n) {
    if (owner_[static_cast<size_t>(n)] == Owner::kNone)
      Report(Format("block %d (type %d) is on no list", n, type_[static_cast<size_t>(n)]));
  }
}

// The order matters: CheckDataBlocks needs the owners from CheckDataList, CheckSpaceChain needs
// the free-slot flags from CheckDataBlocks, and CheckOwnership is right only after every list has
// been walked. The return value is the first read error, or 0; a damaged file that could be read
// also gives 0, so callers must look at the violations too.
int16_t Checker::Run() {
  if (!CheckHeader()) return status_;
  CheckFreeList();
  CheckDictionary();
  CheckDirectory();
  CheckDataList();
  CheckDataBlocks();
  CheckSpaceChain();
  CheckOwnership();
  return status_;
}

}  // namespace

// Block and offset are printed in hex, each with at least four digits: block 18 at offset 516
// gives "0012:0204".
std::string PositionImage(BlockPos pos) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%04X:%04X", static_cast<unsigned>(BlockOfPos(pos)),
                static_cast<unsigned>(OffsetOfPos(pos)));
  return buffer;
}

// Messages are appended to violations, which is not cleared first. Without a result the collected
// data goes into a local object and is dropped on return.
[[nodiscard]] int16_t CheckFileStructure(int16_t dos_handle, std::vector<std::string>& violations,
                                         FileCheckResult* result) {
  FileCheckResult local;
  return Checker(dos_handle, violations, result != nullptr ? *result : local).Run();
}

// Joins the bytes of the segments in their order. Segments at offset 4 with length 4 and at offset
// 8 with length 20 turn a 28-byte record into a 24-byte key. A segment that does not fit the
// record is skipped, so the key comes out shorter.
std::vector<uint8_t> BuildRecordKey(const std::vector<KeySegment>& segments,
                                    const std::vector<uint8_t>& record) {
  std::vector<uint8_t> key;
  for (const KeySegment& s : segments) {
    if (s.SegOffset < 0 || s.SegLength < 0 ||
        static_cast<size_t>(s.SegOffset) + static_cast<size_t>(s.SegLength) > record.size())
      continue;  // reported with the directory
    key.insert(key.end(), record.begin() + s.SegOffset, record.begin() + s.SegOffset + s.SegLength);
  }
  return key;
}

namespace {

// True when a record's key and the key it is filed under are one key: the same bytes, or keys that the
// index's comparison finds equal (a duplicate list holds its first record's key, and a later record may
// differ from it in bytes that do not count: the case of a type 15 text, the bytes of a type 8 field
// after its first four). Segments that no index may have are compared by their bytes alone.
bool SameKey(const std::vector<KeySegment>& segments, const std::vector<uint8_t>& a,
             const std::vector<uint8_t>& b) {
  if (a == b) return true;
  if (a.size() != b.size()) return false;
  // The segments as read from the file: each must be one an index may have, inside a record that ends
  // where the last of them does (in 64 bits: a damaged entry cannot overflow the sum).
  int64_t record_end = 0;
  for (const KeySegment& s : segments)
    record_end = std::max(record_end, int64_t{s.SegOffset} + std::max(s.SegLength, int32_t{0}));
  // IsValidKeySegment takes the record length as a 32-bit number, so a larger end is refused
  // before the cast. For segments at 4 with length 4 and at 8 with length 20 the end is 28.
  if (record_end > INT32_MAX) return false;
  for (const KeySegment& s : segments) {
    if (!IsValidKeySegment(s, static_cast<int32_t>(record_end))) return false;
  }
  // CompareKeys gets bare pointers and no lengths, so the segments must cover exactly the bytes
  // that both keys have before it may be called.
  if (KeyLength(segments.data(), static_cast<int>(segments.size())) != static_cast<int32_t>(a.size()))
    return false;
  return CompareKeys(a.data(), b.data(), segments.data(), static_cast<int>(segments.size())) == 0;
}

}  // namespace

// Checks both directions: each pair must name a live record, once and under the right key, and
// each live record must occur among the pairs. The order of the pairs is not looked at.
void CompareIndexWithRecords(const IndexSummary& index, const std::vector<LiveRecord>& records,
                             const std::vector<std::pair<std::vector<uint8_t>, BlockPos>>& pairs,
                             std::vector<std::string>& violations) {
  // Holds pointers into records, so that vector must not change while the map is in use.
  std::map<BlockPos, const LiveRecord*> by_pos;
  for (const LiveRecord& r : records)
    by_pos[r.pos] = &r;
  std::map<BlockPos, int> seen;
  for (const auto& [key, pos] : pairs) {
    auto it = by_pos.find(pos);
    if (it == by_pos.end()) {
      violations.push_back(Format("index \"%s\": holds record %s, which is not a live record",
                                  index.name.c_str(), PositionImage(pos).c_str()));
      continue;
    }
    // Testing for exactly 2 gives a single message, however many more times the position turns up.
    if (++seen[pos] == 2)
      violations.push_back(Format("index \"%s\": holds record %s more than once", index.name.c_str(),
                                  PositionImage(pos).c_str()));
    if (!SameKey(index.segments, BuildRecordKey(index.segments, it->second->bytes), key))
      violations.push_back(Format("index \"%s\": record %s is filed under a key that its bytes do not give",
                                  index.name.c_str(), PositionImage(pos).c_str()));
  }
  for (const LiveRecord& r : records) {
    if (seen.find(r.pos) == seen.end())
      violations.push_back(Format("index \"%s\": record %s is missing from the index", index.name.c_str(),
                                  PositionImage(r.pos).c_str()));
  }
}

}  // namespace zolva

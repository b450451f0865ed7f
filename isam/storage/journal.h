// The undo journal that makes an insert, update or delete happen whole or not at all, whatever moment its
// process dies at (docs/journal.md has the whole protocol).
//
// Beside the database DB lives the journal file "DB.journal". Before a writing operation changes any byte
// of the database, it appends to the journal the bytes those writes will replace (one record per batch of
// writes), then sets the header's JournalTag (bytes 158..161, 0 in every file that is not in the middle of
// an operation) to the operation's tag; the last write of the operation puts the tag back to 0. Whoever
// takes a lock at offset 0 next and finds a tag that is not 0 rolls the operation back from the journal
// before reading anything else: the old bytes go back in reverse order, the file is cut back to its size
// before the operation, and the change count is raised so that every program drops its block copies.
//
// Journal record (all integers little-endian)
//   OFFSET WIDTH NAME          MEANING
//   0      4     Magic         "ZVJR"
//   4      long  Tag           the operation's tag (the JournalTag it sets in the header), never 0
//   8      long  Sequence      0 for the operation's first record, then 1, 2, ...
//   12     long  PayloadBytes  bytes of the entries that follow the fixed part
//   16     8     SizeBefore    the database's size in bytes before the operation, -1 when not known
//   24     ...   entries       PayloadBytes bytes of entries
//   24+P   long  Seal          a mix of Tag, Sequence and PayloadBytes: present only when the whole record
//                              was written (a write reaches the file in order, its last bytes last)
// Entry
//   0      8     Position      file offset of the bytes
//   8      long  Length        number of bytes
//   12     ...   Bytes         the bytes the file held there before the operation
// An operation's first record is written at offset 0 of the journal and each further one right after the
// one before; a record with another tag, a wrong sequence or no seal ends the operation's records
// (what follows is left over from an older, longer operation, or was cut short by the death of its
// writer, in which case the database bytes it would have covered were never written).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva {

inline constexpr size_t kJournalHeaderBytes = 24;
inline constexpr size_t kJournalEntryHeaderBytes = 12;
inline constexpr uint32_t kJournalMagic = 0x524A565A;  // "ZVJR" read as a little-endian long

struct UndoEntry {
  int64_t position = 0;
  std::vector<uint8_t> bytes;
};

// Old bytes to be journalled, where they were.
struct UndoSpan {
  int64_t position = 0;
  std::span<const uint8_t> bytes;
};

// The name of the journal of the database `db_name`.
std::string JournalNameOf(std::string_view db_name);

// One journal record built in place at the end of a buffer, entry by entry, while the operation gathers
// its writes: old bytes added for the position where the last entry ends extend that entry. The buffer
// only grows (its room is kept from one record and one operation to the next), and nothing of it is
// cleared first: every byte of the record is written.
class JournalRecordBuilder {
 public:
  // The size of the pieces the block copies add most often (kSavedStep, isam/storage/block_copies.h).
  static constexpr size_t kStepBytes = 64;
  // Starts a record at offset `at` of `image`; whatever the image holds from there on is written over.
  void Start(std::vector<uint8_t>& image, size_t at);
  bool Started() const { return image_ != nullptr; }
  bool Empty() const { return entry_ == 0; }
  // The old bytes of [position, position + bytes.size()). Inline: a gathered write adds the old bytes of
  // every run of steps it changes for the first time, several times an operation.
  void Add(int64_t position, std::span<const uint8_t> bytes) {
    const bool extends = entry_ != 0 && position == entry_end_;
    const size_t head = extends ? 0 : kJournalEntryHeaderBytes;
    const size_t entry_at = end_;
    uint8_t* at = Room(head + bytes.size());
    if (!extends) {
      entry_ = entry_at;
      StoreLittle(at, static_cast<uint64_t>(position), 8);
      entry_position_ = entry_end_ = position;
    }
    // A single step, the most common piece, is copied by a copy of known size.
    if (bytes.size() == kStepBytes) {
      std::memcpy(at + head, bytes.data(), kStepBytes);
    } else if (!bytes.empty()) {
      std::memcpy(at + head, bytes.data(), bytes.size());
    }
    entry_end_ += static_cast<int64_t>(bytes.size());
    StoreLittle(image_->data() + entry_ + 8, static_cast<uint64_t>(entry_end_ - entry_position_), 4);
  }
  // Writes the fixed part and the seal, and returns the record's end (the record is image[at, end)); the
  // builder is then idle until the next Start.
  size_t Seal(uint32_t tag, uint32_t sequence, int64_t size_before);
  // Forgets the record under way.
  void Drop() { *this = JournalRecordBuilder(); }

 private:
  // Room for `bytes` more bytes at the record's end (the buffer grows only when it is short).
  uint8_t* Room(size_t bytes) {
    if (image_->size() < end_ + bytes) Grow(end_ + bytes);
    uint8_t* at = image_->data() + end_;
    end_ += bytes;
    return at;
  }
  void Grow(size_t bytes);
  // The low `width` bytes (4 or 8) of value at `at`, the lowest first.
  static void StoreLittle(uint8_t* at, uint64_t value, size_t width) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &value, width == 8 ? 8 : 4);
    } else {
      for (size_t i = 0; i < width; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
  }

  std::vector<uint8_t>* image_ = nullptr;
  size_t start_ = 0;
  size_t end_ = 0;               // the end of the last entry
  size_t entry_ = 0;             // the offset of the last entry, 0 while there is none
  int64_t entry_position_ = -1;  // the file positions of the last entry's bytes
  int64_t entry_end_ = -1;
};

// Writes one journal record of `entries` into `out` at `at` and returns the offset of its end.
size_t EncodeJournalRecord(uint32_t tag, uint32_t sequence, int64_t size_before,
                           std::span<const UndoSpan> entries, std::vector<uint8_t>& out, size_t at);

// The entries of the operation `tag` found in the journal's bytes, in the order they were written, and the
// smallest known size before the operation (-1 when no record knew it).
struct JournalContents {
  std::vector<UndoEntry> entries;
  int64_t size_before = -1;
  int32_t records = 0;
};
JournalContents DecodeJournal(std::span<const uint8_t> journal, uint32_t tag);

// Puts the old bytes back into the database open on dos_handle, the last entry first, then cuts the file
// back to size_before (when known and smaller). Raw writes of the DOS layer: the caller holds a lock at
// offset 0 and drops its block copies afterwards.
[[nodiscard]] int16_t ApplyUndo(int16_t dos_handle, std::span<const UndoEntry> entries, int64_t size_before);

// Reads the whole journal file `journal_name` (an empty result when it does not exist); false when it
// exists but cannot be read.
bool ReadJournalFile(std::string_view journal_name, std::vector<uint8_t>& bytes);

}  // namespace zolva

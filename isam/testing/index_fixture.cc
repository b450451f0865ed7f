/*
 * Writes a database file whose indexes are all empty, opens it through a CoreSession and runs the
 * tree engine's insert, delete and check on the selected index. Create must come first, because
 * the other fixture methods work on the file and index it leaves current in the shared library
 * state. Keys are passed as raw bytes laid out segment after segment, as the directory entry
 * describes them. Results are read either through the engine's own check or straight from the
 * disk.
 */
#include "isam/testing/index_fixture.h"

#include <algorithm>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_delete.h"
#include "isam/tree/tree_insert.h"

namespace zolva::testing {

// SegOffset is left for WriteIndexFile, which knows the segments that come before this one.
KeySegment Segment(int16_t type, int32_t length, bool descending) {
  KeySegment s;
  s.SegType = type;
  s.SegLength = length;
  s.SegDescending = descending ? 1 : 0;
  return s;
}

std::vector<uint8_t> IntKey(int32_t value) {
  std::vector<uint8_t> key(4);
  StoreLong(key, 0, value);
  return key;
}

// Text longer than the key is cut and shorter text is padded on the right: "ab" at length 4 gives
// "ab" and two blanks.
std::vector<uint8_t> TextKey(const std::string& text, size_t length) {
  std::vector<uint8_t> key(length, ' ');
  std::copy_n(text.begin(), std::min(text.size(), length), key.begin());
  return key;
}

void WriteIndexFile(const std::string& path, int32_t block_size, std::vector<IndexDefinition>& indexes) {
  // Each index lays its segments out from record offset 0, so different indexes share the same
  // record bytes, and the record is as long as the longest key. Segments of 4 and 20 bytes get
  // offsets 0 and 4 and need 24 bytes. The length is at least 1 even when no index is given.
  int32_t record_length = 1;
  for (IndexDefinition& definition : indexes) {
    int32_t offset = 0;
    for (KeySegment& s : definition.segments) {
      s.SegOffset = offset;
      offset += s.SegLength;
    }
    record_length = std::max(record_length, offset);
  }
  DbImage image(block_size, record_length, 2);
  std::span<uint8_t> dir = image.Block(1);
  StoreWord(dir, block_header::kType, TypeCode(BlockType::kIndexDirectory));
  // Entries are packed one after another, and their size depends on the segment count, so each
  // start is found by adding up the sizes before it. All of them must fit in the one directory
  // block.
  size_t at = index_dir::kEntries;
  for (const IndexDefinition& definition : indexes) {
    int32_t key_length = 0;
    for (const KeySegment& s : definition.segments)
      key_length += s.SegLength;
    StoreText(dir, at + index_entry::kName, index_entry::kNameWidth, definition.name);
    StoreByte(dir, at + index_entry::kDupAllowed, definition.unique ? 0 : kDupAllowedFlag);
    StoreWord(dir, at + index_entry::kSegmentCount, static_cast<int16_t>(definition.segments.size()));
    StoreLong(dir, at + index_entry::kKeyLength, key_length);
    StoreWord(dir, at + index_entry::kInnerSplit,
              definition.inner_split != 0
                  ? definition.inner_split
                  : static_cast<int16_t>(InnerSplitAtCreation(block_size, key_length)));
    StoreLong(dir, at + index_entry::kIndexChangeCount, kInitialChangeCount);
    for (size_t i = 0; i < definition.segments.size(); ++i)
      EncodeKeySegment(dir, at + index_entry::kSegments + key_segment::kSize * i, definition.segments[i]);
    at += static_cast<size_t>(IndexEntrySize(static_cast<int32_t>(definition.segments.size())));
  }
  // After the loop, at is the end of the last entry, so the rest of the block is unused.
  StoreLong(dir, index_dir::kUnusedBytes, block_size - static_cast<int32_t>(at));
  image.SetHeaderLong(header::kIndexDirBlock, 1);
  StoreWord(image.Header(), header::kIndexCount, static_cast<int16_t>(indexes.size()));
  image.WriteTo(path);
}

// The list is taken by value, so the offsets filled in by WriteIndexFile stay in this copy. It
// must not be empty, because its first index is the one selected.
void IndexTest::Create(int32_t block_size, std::vector<IndexDefinition> indexes) {
  block_size_ = block_size;
  WriteIndexFile(path_, block_size, indexes);
  ASSERT_EQ(session_.Attach(1, path_), kZvOk);
  ASSERT_EQ(SelectIndex(SelectedSession(), indexes.front().name), kZvOk);
}

void IndexTest::Create(int32_t block_size, std::vector<KeySegment> segments, bool unique,
                       int16_t inner_split) {
  Create(block_size, std::vector<IndexDefinition>{{"ByKey", std::move(segments), unique, inner_split}});
}

int16_t IndexTest::Insert(const std::vector<uint8_t>& key, BlockPos record) {
  // InsertKey gets a bare pointer without a length, so the key must have exactly the selected
  // index's key length.
  EXPECT_EQ(key.size(), static_cast<size_t>(Lib().Current.CurKeyLength));
  if (under_header_lock_ && LockHeader(SelectedSession()) != kZvOk) return kZvLockFailed;
  const int16_t rc = InsertKey(SelectedSession(), key.data(), record);
  if (under_header_lock_) UnlockHeader(SelectedSession());
  return rc;
}

int16_t IndexTest::Delete(const std::vector<uint8_t>& key, BlockPos record) {
  // As in Insert, the length has to be checked here, because DeleteKey also gets just a pointer.
  EXPECT_EQ(key.size(), static_cast<size_t>(Lib().Current.CurKeyLength));
  if (under_header_lock_ && LockHeader(SelectedSession()) != kZvOk) return kZvLockFailed;
  const int16_t rc = DeleteKey(SelectedSession(), key.data(), record);
  if (under_header_lock_) UnlockHeader(SelectedSession());
  return rc;
}

std::vector<std::string> IndexTest::Violations() {
  std::vector<std::string> violations;
  EXPECT_EQ(CheckIndex(SelectedSession(), violations), kZvOk);
  return violations;
}

// Only the status is checked here. Violations found during this walk are dropped, so a test that
// cares about them calls Violations as well.
std::vector<IndexPair> IndexTest::Pairs() {
  std::vector<std::string> violations;
  std::vector<IndexPair> pairs;
  EXPECT_EQ(CheckIndex(SelectedSession(), violations, &pairs), kZvOk);
  return pairs;
}

// The entry's position gives both its block and its offset inside that block. A fresh view is read
// for each call, so the value is what the file holds at that moment.
int32_t IndexTest::EntryLong(size_t field) const {
  const DiskView disk = Disk();
  const BlockPos entry = Lib().Current.IndexEntryPos;
  return LoadLong(disk.Block(BlockOfPos(entry)), static_cast<size_t>(OffsetOfPos(entry)) + field);
}

// The bytes go through the library's own file layer on the current DOS handle, so a file must be
// attached. Poke itself does not raise the header's change count, unlike WriteAsAnotherProgram.
void IndexTest::Poke(int32_t block, size_t offset, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(WriteFileBytes(Lib().File.DosHandle(),
                           BlockFilePosition(block, block_size_) + static_cast<int64_t>(offset), bytes),
            kZvOk);
}

// StoreLong puts the value in the byte order the format uses, so a test can give plain numbers.
void IndexTest::PokeLong(int32_t block, size_t offset, int32_t value) {
  std::vector<uint8_t> b(4);
  StoreLong(b, 0, value);
  Poke(block, offset, b);
}

void IndexTest::PokeWord(int32_t block, size_t offset, int16_t value) {
  std::vector<uint8_t> b(2);
  StoreWord(b, 0, value);
  Poke(block, offset, b);
}

}  // namespace zolva::testing

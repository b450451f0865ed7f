/*
 * Checks how a handle's context is selected and saved, and how a file's field dictionary and index
 * names are read into the shared library state. Dictionary and directory tests build a file image
 * in memory, optionally damage it, write it to disk and attach it as handle 1. The loader under
 * test then fills Lib(), where the results are checked. Lib() also holds the current contexts, so
 * table-driven tests start a new session before each case.
 */
#include "isam/api/handles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "isam/format/status.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::DbImage;
using testing::TempDir;

// Small enough that 25 fields need several continuation blocks: (512 - 32) / 48 = 10 entries fit
// in each.
constexpr int32_t kBlock = 512;

// `at` is the entry's offset within `block`, not in the file. Bytes of the entry not stored here
// keep what the image already had.
void PutField(std::span<uint8_t> block, int32_t at, const std::string& name, int32_t length, int16_t type,
              int32_t counter = 0) {
  StoreText(block, static_cast<size_t>(at) + field_entry::kName, field_entry::kNameWidth, name);
  StoreLong(block, static_cast<size_t>(at) + field_entry::kLength, length);
  StoreWord(block, static_cast<size_t>(at) + field_entry::kType, type);
  StoreLong(block, static_cast<size_t>(at) + field_entry::kAutoCounter, counter);
}

std::string FieldName(int j) {
  return "F" + std::to_string(j);
}

// `count` fields of length j + 1, field 2 an auto-increment field, in block 0 or, when they do not all
// fit, in continuation blocks 1, 2, ... chained in order.
DbImage DictionaryImage(int count) {
  DbImage image(kBlock, 0, 1);
  int32_t record_length = 0;
  const bool in_header = count <= DictEntriesInHeader(kBlock);
  const int per_block = DictEntriesPerContinuation(kBlock);
  // Rounds up, so 25 fields take (25 + 9) / 10 = 3 blocks.
  const int blocks = in_header ? 0 : (count + per_block - 1) / per_block;
  for (int j = 0; j < count; ++j) {
    const int16_t type = j == 2 ? kFieldAutoIncrement : 14;
    const int32_t length = j == 2 ? 4 : j + 1;
    record_length += length;
    if (in_header) {
      PutField(image.Header(), DictEntryOffsetInHeader(j), FieldName(j), length, type, j == 2 ? 41 : 0);
    } else {
      // Continuation blocks are numbered from 1, so field 10 is entry 0 of block 2.
      const int32_t b = 1 + j / per_block;
      PutField(image.Block(b), DictEntryOffsetInContinuation(j % per_block), FieldName(j), length, type,
               j == 2 ? 41 : 0);
    }
  }
  for (int32_t b = 1; b <= blocks; ++b) {
    StoreWord(image.Block(b), block_header::kType, TypeCode(BlockType::kDictionary));
    // A link of 0 marks the last block of the chain.
    StoreLong(image.Block(b), block_header::kLink, b < blocks ? b + 1 : 0);
    // Blocks before the last are full. With 25 fields the last holds 25 - 2 * 10 = 5, leaving 512
    // - 32 - 48 * 5 = 240 bytes unused.
    const int held = b < blocks ? per_block : count - (blocks - 1) * per_block;
    StoreLong(image.Block(b), dict_block::kUnusedBytes, kBlock - 32 - 48 * held);
  }
  image.SetHeaderLong(header::kRecordLength, record_length);
  StoreWord(image.Header(), header::kFieldCount, static_cast<int16_t>(count));
  image.SetHeaderLong(header::kDictBlockHead, blocks > 0 ? 1 : 0);
  image.SetHeaderLong(header::kDictBlockCount, blocks);
  return image;
}

class HandlesTest : public ::testing::Test {
 protected:
  // The image must be on disk before the session attaches it. A failed assertion here leaves only
  // this helper, not the test that called it.
  void Open(const DbImage& image) {
    image.WriteTo(path_);
    ASSERT_EQ(session_->Attach(1, path_), kZvOk);
  }
  // A new session for the next case of a table.
  void Restart() {
    // The old session is destroyed before the next is built, so two never exist at once.
    session_.reset();
    session_.emplace();
  }
  // Declaration order matters: path_ is built from dir_, and session_, declared last, is destroyed
  // before the directory object.
  TempDir dir_;
  std::string path_ = dir_.Path("HANDLES.DAT");
  std::optional<CoreSession> session_{std::in_place};
};

TEST_F(HandlesTest, SelectionNeedsAReadyLibraryAndAnOpenSlot) {
  Open(DbImage(kBlock, 20, 2));
  EXPECT_EQ(SelectHandleContext(0), kZvBadHandle);
  EXPECT_EQ(SelectHandleContext(2), kZvBadHandle);  // free slot
  EXPECT_EQ(SelectHandleContext(5), kZvBadHandle);  // above MaxHandles
  // Handle 1 stays attached while only the library state changes, so the refusal comes from that
  // state and selection works again once it is restored.
  Lib().InitState = kAllClosed;
  EXPECT_EQ(SelectHandleContext(1), kZvNotInitialised);
  Lib().InitState = kReady;
  EXPECT_EQ(SelectHandleContext(1), kZvOk);
}

TEST_F(HandlesTest, SavedContextsTravelWithTheirHandle) {
  Open(DbImage(kBlock, 20, 2));
  // Both handles open the same file, so a context kept per file instead of per handle would show
  // up below.
  ASSERT_EQ(session_->Attach(2, path_), kZvOk);
  ASSERT_EQ(SelectHandleContext(1), kZvOk);
  Lib().File.SetCurrentRecord(MakeBlockPos(1, 20));
  Lib().Index.SetCurrentIndexName("ByName");
  // The position and index name set above are put away under handle 1 before handle 2 becomes
  // current.
  SaveHandle();
  ASSERT_EQ(SelectHandleContext(2), kZvOk);
  EXPECT_EQ(Lib().File.CurrentRecord(), 0);
  EXPECT_FALSE(Lib().Index.HasIndex());
  // An offset different from handle 1's 20 reveals one handle's save overwriting the other's.
  Lib().File.SetCurrentRecord(MakeBlockPos(1, 56));
  SaveHandle();
  ASSERT_EQ(SelectHandleContext(1), kZvOk);
  EXPECT_EQ(Lib().File.CurrentRecord(), MakeBlockPos(1, 20));
  EXPECT_EQ(Lib().Index.CurrentIndexName(), "ByName");
  EXPECT_EQ(Lib().CurrentHandle, 1);
  EXPECT_EQ(Lib().Slot(2).SavedFileContext.size(), FileContext::kSize);
}

TEST_F(HandlesTest, FieldDictionaryLoadsFromBlockZeroOrContinuationBlocks) {
  for (int count : {1, 6, 7, 25}) {
    SCOPED_TRACE(std::to_string(count) + " fields");
    Restart();
    Open(DictionaryImage(count));
    ASSERT_EQ(LoadFieldDictionary(SelectedSession()), kZvOk);
    const std::vector<FieldInfo>& fields = Lib().Fields;
    ASSERT_EQ(fields.size(), static_cast<size_t>(count));
    int32_t offset = 0;
    for (int j = 0; j < count; ++j) {
      EXPECT_EQ(fields[j].Name, FieldName(j));
      // Offsets are the running sum of the lengths 1, 2, 4, 4, ..., giving 0, 1, 3, 7 for the
      // first four fields.
      EXPECT_EQ(fields[j].Offset, offset);
      offset += fields[j].Length;
    }
    if (count > 2) {
      EXPECT_EQ(fields[2].Type, kFieldAutoIncrement);
      EXPECT_EQ(fields[2].AutoCounter, 41);
      // The entry position leads to the entry's AutoCounter in the file.
      const std::vector<uint8_t> file = DbImage::ReadFile(path_);
      // EntryPosition indexes the whole file's bytes, so it is an absolute file position, not an
      // offset in a block.
      EXPECT_EQ(LoadLong(file, static_cast<size_t>(fields[2].EntryPosition) + field_entry::kAutoCounter), 41);
    }
  }
}

TEST_F(HandlesTest, DamagedDictionaryChainsEndTheLoad) {
  // The ten fields of block 1 stay loaded in each case, even when the status is an error. A link
  // of 0 is a normal end with kZvOk, although the header still counts 25 fields.
  struct Case {
    const char* what;
    int32_t link_of_first;  // BlockLink of continuation block 1
    int16_t type_of_second;
    int16_t status;
    size_t fields;
  } cases[] = {
      {"chain ends early", 0, 1, kZvOk, 10},
      {"link outside the file", 40, 1, kZvBadBlock, 10},
      {"link to a data block", 2, 3, kZvBadBlockType, 10},
      {"link to itself", 1, 1, kZvListLoop, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    DbImage image = DictionaryImage(25);
    StoreLong(image.Block(1), block_header::kLink, c.link_of_first);
    // Only the data-block case follows a link to block 2; there the link is the intact one and the
    // type alone is wrong.
    StoreWord(image.Block(2), block_header::kType, c.type_of_second);
    Open(image);
    EXPECT_EQ(LoadFieldDictionary(SelectedSession()), c.status);
    EXPECT_EQ(Lib().Fields.size(), c.fields);
  }
}

// A directory block with entries of 1, 3 and 0 segments.
DbImage DirectoryImage() {
  DbImage image(kBlock, 20, 3);
  std::span<uint8_t> dir = image.Block(2);
  StoreWord(dir, block_header::kType, TypeCode(BlockType::kIndexDirectory));
  int32_t at = static_cast<int32_t>(index_dir::kEntries);
  const std::pair<const char*, int16_t> entries[] = {{"ByName", 1}, {"ByCity And Zip", 3}, {"Empty", 0}};
  for (auto [name, segments] : entries) {
    StoreText(dir, static_cast<size_t>(at) + index_entry::kName, index_entry::kNameWidth, name);
    StoreWord(dir, static_cast<size_t>(at) + index_entry::kSegmentCount, segments);
    // Entries vary in size with their segment count, so the next one is found only by stepping
    // over this one. An entry without segments still takes up room.
    at += IndexEntrySize(segments);
  }
  // After the loop `at` is just past the last entry, so the rest of the block is unused.
  StoreLong(dir, index_dir::kUnusedBytes, kBlock - at);
  image.SetHeaderLong(header::kIndexDirBlock, 2);
  StoreWord(image.Header(), header::kIndexCount, 3);
  return image;
}

TEST_F(HandlesTest, IndexNamesComeFromTheDirectoryInOrder) {
  Open(DirectoryImage());
  ASSERT_EQ(LoadIndexNames(SelectedSession()), kZvOk);
  EXPECT_EQ(Lib().IndexNames, (std::vector<std::string>{"ByName", "ByCity And Zip", "Empty"}));
}

TEST_F(HandlesTest, DamagedDirectoriesAreReported) {
  // Each row departs from an intact directory (type 2, one segment in the first entry, block 2) in
  // a single value, so the status belongs to that damage.
  struct Case {
    const char* what;
    int16_t type;
    int16_t first_segments;
    int32_t dir_block;
    int16_t status;
  } cases[] = {
      {"not a directory block", 3, 1, 2, kZvBadBlockType},
      {"entry larger than the block", 2, 30, 2, kZvListInconsistent},
      {"negative segment count", 2, -1, 2, kZvListInconsistent},
      {"directory outside the file", 2, 1, 9, kZvBadBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    DbImage image = DirectoryImage();
    StoreWord(image.Block(2), block_header::kType, c.type);
    // The first entry starts at kEntries, so its segment count is damaged and the step to the
    // second entry goes wrong.
    StoreWord(image.Block(2), index_dir::kEntries + index_entry::kSegmentCount, c.first_segments);
    image.SetHeaderLong(header::kIndexDirBlock, c.dir_block);
    Open(image);
    EXPECT_EQ(LoadIndexNames(SelectedSession()), c.status);
  }
}

}  // namespace
}  // namespace zolva

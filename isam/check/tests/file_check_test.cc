// The file-structure checker on databases made through the public calls: a sound file gives no violation
// and a faithful summary; bytes changed at chosen offsets give a violation that names the damage; the
// comparison of an index's entries with the records finds what is missing, extra or misfiled.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/check/file_check.h"
#include "isam/format/format.h"
#include "isam/testing/api_fixture.h"
#include "zolva/zolva.h"

namespace zolva::testing {
namespace {

// Binary mode keeps every byte as stored, which the offsets and whole-file comparisons below
// depend on.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is flushed and closed when it goes out of scope, so a check that follows reads the
// complete new contents.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Check opens the file that MakeFile leaves at Path, so a test calls MakeFile first.
class FileCheckTest : public ApiTest {
 protected:
  // 300 people (three data blocks), every fifth deleted again, closed.
  std::vector<uint8_t> MakeFile() {
    int16_t handle = CreatePeople("people.dat");
    // The values i % 40 repeat: 0 to 19 are inserted eight times and 20 to 39 seven times, which
    // gives an index that allows duplicates some lists to hold.
    for (int i = 0; i < 300; ++i)
      InsertPerson(handle, i % 40, "person " + std::to_string(i));
    int16_t status = 0;
    ZvMoveFirst(handle, status);
    // Deletes happen at i = 0, 5, ... 295, 60 in all, which leaves 240 records. No move follows a
    // delete, so for every fifth record to go, the delete itself must leave the next record
    // current.
    for (int i = 0; i < 300 && ZvEof(handle) == 0; ++i) {
      if (i % 5 == 0) {
        ZvDelete(handle, status);
        EXPECT_EQ(status, zv::kOk);
      } else {
        ZvMoveNext(handle, status);
      }
    }
    // The bytes are taken only after the close, so they show the file at rest.
    ZvClose(handle);
    return ReadAll(Path());
  }
  std::string Path() const { return dir_.Path("people.dat"); }
  std::vector<std::string> Check(FileCheckResult* result = nullptr) {
    DosInit();
    int16_t dos = 0;
    EXPECT_EQ(DosOpenFile(Path(), kShareDenyNone, dos), 0);
    std::vector<std::string> violations;
    // The status must be 0 for damaged files too: damage comes back as violations, not as a failed
    // call. The result pointer may be null, as in the damage cases.
    EXPECT_EQ(CheckFileStructure(dos, violations, result), 0);
    DosCloseFile(dos);
    return violations;
  }
};

TEST_F(FileCheckTest, ASoundFileHasNoViolationsAndAFaithfulSummary) {
  std::vector<uint8_t> bytes = MakeFile();
  FileCheckResult result;
  std::vector<std::string> violations = Check(&result);
  // The streamed operand is evaluated only when the expectation fails, so front() is never called
  // on an empty vector.
  EXPECT_TRUE(violations.empty()) << violations.front();
  EXPECT_EQ(result.record_length, kPeopleRecord);
  EXPECT_EQ(result.block_size, LoadLong(bytes, header::kBlockSize));
  EXPECT_EQ(static_cast<int32_t>(result.records.size()), LoadLong(bytes, header::kRecordCount));
  EXPECT_EQ(result.records.size(), 240u);
  ASSERT_EQ(result.fields.size(), 3u);
  EXPECT_EQ(result.fields[2].offset, 8);
  // The counter stands at the number of inserts; the 60 deletes do not lower it.
  EXPECT_EQ(result.fields[0].auto_counter, 300);
  ASSERT_EQ(result.indexes.size(), 2u);
  EXPECT_EQ(result.indexes[0].name, "ByKey");
  EXPECT_TRUE(result.indexes[0].duplicates_allowed);
  EXPECT_FALSE(result.indexes[1].duplicates_allowed);
  // The expected key is bytes 4 to 7 of the record, copied unchanged.
  EXPECT_EQ(BuildRecordKey(result.indexes[0].segments, result.records[0].bytes),
            std::vector<uint8_t>(result.records[0].bytes.begin() + 4, result.records[0].bytes.begin() + 8));
}

TEST_F(FileCheckTest, DamageAtChosenOffsetsIsNamed) {
  const std::vector<uint8_t> pristine = MakeFile();
  const auto size = static_cast<size_t>(LoadLong(pristine, header::kBlockSize));
  const int32_t first_data = LoadLong(pristine, header::kFirstDataBlock);
  // Block n starts at n * size, so a field's file offset is that plus its offset in the block. The
  // header is block 0, and its offsets are used as they are.
  const int32_t second_data = LoadLong(pristine, first_data * size + data_block::kNextDataBlock);
  // With 0 here, the damage meant for the second data block would land in the header.
  ASSERT_NE(second_data, 0);
  const int32_t dir = LoadLong(pristine, header::kIndexDirBlock);
  // A free slot of the first data block (every fifth record was deleted).
  const int32_t free_slot = LoadLong(pristine, first_data * size + data_block::kFirstFreeSlot);
  ASSERT_NE(free_slot, kNoFreeSlot);
  // The lambdas capture the offsets above by reference and run while those locals are still alive.
  // Each expected text is a fragment of a violation, not the whole line.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* expected;
  } cases[] = {
      {"data list back link",
       [&](auto& b) { StoreLong(b, second_data * size + data_block::kPrevDataBlock, 0); }, "links back to 0"},
      {"data list end", [&](auto& b) { StoreLong(b, header::kLastDataBlock, first_data); },
       "data list: the list ends"},
      {"a fixed field length",
       [&](auto& b) { StoreLong(b, DictEntryOffsetInHeader(1) + field_entry::kLength, 6); },
       "stores 4 bytes, the entry says 6"},
      {"record length", [&](auto& b) { StoreLong(b, header::kRecordLength, kPeopleRecord + 4); },
       "add up to 28"},
      {"directory unused bytes", [&](auto& b) { StoreLong(b, dir * size + index_dir::kUnusedBytes, 100); },
       "unused bytes counted"},
      {"a key length",
       [&](auto& b) { StoreLong(b, dir * size + index_dir::kEntries + index_entry::kKeyLength, 8); },
       "key length 8, its segments add up to 4"},
      {"free-slot chain count", [&](auto& b) { StoreLong(b, header::kSpaceChainCount, 9); },
       "free-slot chain: the header counts 9"},
      {"a free slot's bytes",
       [&](auto& b) { b[first_data * size + static_cast<size_t>(free_slot) + 20] = 1; }, "is not cleared"},
      {"a free slot chain loop",
       [&](auto& b) {
         // The first free slot is linked to itself, so the chain comes back to it on the very next
         // step.
         StoreLong(b, first_data * size + static_cast<size_t>(free_slot) + slot::kLink, free_slot);
       },
       "twice"},
      {"a data block retyped", [&](auto& b) { StoreWord(b, second_data * size, 5); }, "type 5"},
      {"the free-list count", [&](auto& b) { StoreLong(b, header::kFreeListCount, 2); },
       "free list: the header counts 2"},
      {"the header's type word", [&](auto& b) { StoreWord(b, header::kBlockType, 1); },
       "not a database header"},
      {"reserved header byte 15", [&](auto& b) { b[15] = 1; }, "reserved byte 15"},
      {"reserved header byte 82", [&](auto& b) { b[82] = 0x20; }, "reserved byte 82"},
      {"reserved header byte 190", [&](auto& b) { b[190] = 7; }, "reserved byte 190"},
      {"a set file lock word", [&](auto& b) { StoreWord(b, header::kFileLockWord, 1); }, "file lock word 1"},
      {"an operation cut short", [&](auto& b) { StoreLong(b, header::kJournalTag, 0x1234); },
       "journal tag 00001234"},
      {"a record count that is not the records'", [&](auto& b) { StoreLong(b, header::kRecordCount, 7); },
       "record count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the undamaged bytes, so changes do not add up from one case to the
    // next.
    std::vector<uint8_t> bytes = pristine;
    c.damage(bytes);
    WriteAll(Path(), bytes);
    std::vector<std::string> violations = Check();
    bool named = false;
    std::string all;
    // One changed field can break several rules at once, so it is enough that one violation
    // contains the expected text; the full list is printed on failure.
    for (const std::string& v : violations) {
      named = named || v.find(c.expected) != std::string::npos;
      all += v + "\n";
    }
    EXPECT_TRUE(named) << all;
    EXPECT_EQ(ReadAll(Path()), bytes) << "the check writes nothing";
  }
}

TEST(CompareIndexWithRecords, FindsMissingExtraDuplicateAndMisfiledEntries) {
  IndexSummary index;
  index.name = "ByKey";
  // The key is the two bytes at offset 4, so the records below have the keys {7, 0} and {9, 0}.
  index.segments.push_back({4, 2, 5, 0, 0});
  // Violations print positions in hexadecimal: offset 20 appears as 0002:0014 and offset 48 as
  // 0002:0030.
  const std::vector<LiveRecord> records{{MakeBlockPos(2, 20), {0, 0, 0, 0, 7, 0}},
                                        {MakeBlockPos(2, 48), {0, 0, 0, 0, 9, 0}}};
  using Pairs = std::vector<std::pair<std::vector<uint8_t>, BlockPos>>;
  // An empty expected list demands no violations. In the last case the record with key 7 is filed
  // under 8; it must be reported as misfiled only, not as missing too, because its position does
  // occur in the index.
  struct Case {
    Pairs pairs;
    std::vector<std::string> expected;
  } cases[] = {
      {{{{7, 0}, MakeBlockPos(2, 20)}, {{9, 0}, MakeBlockPos(2, 48)}}, {}},
      {{{{7, 0}, MakeBlockPos(2, 20)}}, {"record 0002:0030 is missing"}},
      {{{{7, 0}, MakeBlockPos(2, 20)}, {{9, 0}, MakeBlockPos(2, 48)}, {{9, 0}, MakeBlockPos(3, 20)}},
       {"0003:0014, which is not a live record"}},
      {{{{7, 0}, MakeBlockPos(2, 20)}, {{7, 0}, MakeBlockPos(2, 20)}, {{9, 0}, MakeBlockPos(2, 48)}},
       {"0002:0014 more than once"}},
      {{{{8, 0}, MakeBlockPos(2, 20)}, {{9, 0}, MakeBlockPos(2, 48)}}, {"0002:0014 is filed under a key"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> violations;
    CompareIndexWithRecords(index, records, c.pairs, violations);
    // The count must match before the loop, which indexes violations by the length of expected.
    // The order matters as well.
    ASSERT_EQ(violations.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NE(violations[i].find(c.expected[i]), std::string::npos) << violations[i];
  }
}

TEST(CompareIndexWithRecords, AKeyEqualByTheComparisonIsTheRecordsKey) {
  // A duplicate list files every record under its first record's key: later records may differ from it
  // in bytes that the comparison does not count.
  using Pairs = std::vector<std::pair<std::vector<uint8_t>, BlockPos>>;
  // The first and third rows hold the same bytes and differ only in the segment's third number, 15
  // or 14, which decides whether case counts. In the MBF rows only the first four bytes count: 1
  // to 6 against zeros in the tail is still equal, while the 0x80 sign byte makes a zero differ
  // from plain zero.
  struct Case {
    const char* what;
    KeySegment segment;
    std::vector<uint8_t> record;
    std::vector<uint8_t> filed_under;
    bool misfiled;
  } cases[] = {
      {"text without case", {0, 3, 15, 0, 0}, {'a', 'b', 'c'}, {'A', 'B', 'C'}, false},
      {"text without case, another text", {0, 3, 15, 0, 0}, {'a', 'b', 'c'}, {'A', 'B', 'D'}, true},
      {"text with case", {0, 3, 14, 0, 0}, {'a', 'b', 'c'}, {'A', 'B', 'C'}, true},
      {"MBF single in 10 bytes",
       {0, 10, 8, 0, 0},
       {0, 0, 0, 0x81, 1, 2, 3, 4, 5, 6},
       {0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0},
       false},
      {"MBF single, the negative zero",
       {0, 10, 8, 0, 0},
       {0, 0, 0x80, 0, 1, 2, 3, 4, 5, 6},
       {0, 0, 0, 0, 1, 2, 3, 4, 5, 6},
       true},
  };
  for (const Case& c : cases) {
    IndexSummary index;
    index.name = "ByValue";
    index.segments.push_back(c.segment);
    const std::vector<LiveRecord> records{{MakeBlockPos(2, 20), c.record}};
    std::vector<std::string> violations;
    // The single entry points at the single record, so nothing can be missing or extra, and a
    // violation can only concern the key.
    CompareIndexWithRecords(index, records, Pairs{{c.filed_under, MakeBlockPos(2, 20)}}, violations);
    EXPECT_EQ(violations.size(), c.misfiled ? 1u : 0u) << c.what;
  }
}

}  // namespace
}  // namespace zolva::testing

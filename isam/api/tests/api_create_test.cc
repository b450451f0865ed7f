// Creating databases and indexes through the public calls: the block-size rules, pre-extension, the
// field list checks (a failed create leaves no file), the dictionary in continuation blocks, index
// descriptors and the build of an index over stored records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "isam/check/index_check.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/api_fixture.h"
#include "isam/tree/index_select.h"

namespace zolva::testing {
namespace {

using CreateTest = ApiTest;

// The benchmark's record: 118 bytes in six fields.
std::vector<FieldDesc> BenchFields() {
  // Number and Value give no length because their types fix it at 4 bytes each, so the lengths add
  // up to 40 + 4 + 4 + 30 + 30 + 10 = 118. The slot size of 134 used below is this sum plus 16
  // bytes per slot, so a change to a field here changes the expected block sizes too.
  return {
      FieldDesc::Make("Name", zv::kFieldTextNoCase, 40),   FieldDesc::Make("Number", zv::kFieldAutoIncrement),
      FieldDesc::Make("Value", zv::kFieldFloat),           FieldDesc::Make("City", zv::kFieldTextNoCase, 30),
      FieldDesc::Make("Street", zv::kFieldTextNoCase, 30), FieldDesc::Make("Code", zv::kFieldTextNoCase, 10)};
}

// The expected size for a request of 0 is computed here by search instead of being written as a
// constant; the other requests have fixed answers.
TEST_F(CreateTest, BlockSizeRules) {
  // 118-byte records: slots of 134 bytes. The smallest size is the node demand (5296) rounded up.
  int32_t best = 0;
  int32_t best_waste = 1 << 30;
  // Block sizes are multiples of 512: 5296 rounds up to 11 * 512 = 5632, and 65024 = 127 * 512 is
  // the last multiple below 65536.
  for (int32_t size = 5632; size <= 65024; size += 512) {
    // The strict comparison keeps the smallest size among equals. 28160 leaves no waste, since
    // 28160 - 20 = 28140 = 210 * 134; 62464 leaves none either (466 * 134 = 62444) but comes
    // later, so best stays 28160.
    if ((size - 20) % 134 < best_waste) {
      best_waste = (size - 20) % 134;
      best = size;
    }
  }
  struct Case {
    int32_t requested;
    int32_t used;
  };
  // Requests below the minimum, -1 included, give 5632; 6000 is rounded up to 12 * 512 = 6144;
  // requests above the maximum are cut to 65024; 0 asks for the size with the least waste.
  const std::vector<Case> cases = {{2048, 5632},   {1000, 5632},   {-1, 5632}, {6000, 6144},
                                   {70000, 65024}, {65100, 65024}, {0, best}};
  int n = 0;
  for (const Case& c : cases) {
    std::vector<FieldDesc> fields = BenchFields();
    // ZvCreate writes the size it used back into block_size, so each case needs fresh variables.
    int32_t block_size = c.requested, initial = 0;
    int16_t handle = 0, status = 0;
    const std::string path = dir_.Path("bs" + std::to_string(n++));
    ZvCreate(path, block_size, initial, fields, 0, handle, status);
    ASSERT_EQ(status, zv::kOk) << c.requested;
    EXPECT_EQ(block_size, c.used) << c.requested;
    EXPECT_EQ(ZvBlockSize(handle), c.used) << c.requested;
    EXPECT_EQ(ZvRecordLength(handle), 118);
    ZvClose(handle);
    // With an initial size of 0 the new file is exactly one block long.
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(c.used)) << c.requested;
  }
  // Room for many five-segment indexes raises the smallest size: 144 * 100 + 10 bytes.
  std::vector<FieldDesc> fields = BenchFields();
  // A directory entry takes 64 bytes plus 16 per segment, so five segments make 144. 144 * 100 +
  // 10 = 14410, which rounds up to 29 * 512 = 14848 and outweighs the node demand of 5296.
  int32_t block_size = -1, initial = 0;
  int16_t handle = 0, status = 0;
  ZvCreate(dir_.Path("room"), block_size, initial, fields, 100, handle, status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(block_size, 14848);
}

TEST_F(CreateTest, FieldLengthsAndOffsetsAreWrittenBack) {
  std::vector<FieldDesc> fields = {FieldDesc::Make("A", zv::kFieldInt16, 99),
                                   FieldDesc::Make("B", zv::kFieldText, 3),
                                   FieldDesc::Make("C", 8, 1),
                                   FieldDesc::Make("D", zv::kFieldDouble),
                                   FieldDesc::Make(" end", zv::kFieldText, 5),
                                   FieldDesc::Make("E", zv::kFieldText, 5)};
  int32_t block_size = -1, initial = 0;
  int16_t handle = 0, status = 0;
  ZvCreate(dir_.Path("len"), block_size, initial, fields, 0, handle, status);
  ASSERT_EQ(status, zv::kOk);
  // Pairs of length and offset. Types of fixed size override the caller's length (A asks for 99
  // and gets 2, C asks for 1 and gets 10), while the text field B keeps its 3. Each offset is the
  // sum of the lengths before it: 0, 2, 5, 15, and 15 + 8 = 23 is the record length.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{2, 0}, {3, 2}, {10, 5}, {8, 15}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fields[i].FieldLen, expected[i].first) << i;
    EXPECT_EQ(fields[i].FieldOffset, expected[i].second) << i;
  }
  EXPECT_EQ(ZvRecordLength(handle), 23) << "the list ends at the name that begins with a blank";
  // An index over the type-4 field records a 2-byte segment whatever length the caller gave.
  const std::vector<std::string> key{"a"};
  // The field is named "A" in the list and "a" here: field names are matched without regard to
  // case.
  ZvCreateIndex(handle, "ByA", 0, key, status);
  ASSERT_EQ(status, zv::kOk);
  // SelectIndex loads the index's descriptor into the library's current state, so it has to run
  // before CurKeyLength is read.
  ASSERT_EQ(SelectIndex(SelectedSession(), "ByA"), zv::kOk);
  EXPECT_EQ(Lib().Current.CurKeyLength, 2);
}

TEST_F(CreateTest, RefusedFieldListsLeaveNoFile) {
  struct Case {
    const char* what;
    std::vector<FieldDesc> fields;
    int16_t status;
  };
  // A field of type 0 has variable length, and it is accepted just once and in last place. The
  // 70000-byte text is a valid field by itself but exceeds the largest block, hence the block-size
  // status instead of a field status.
  const std::vector<Case> cases = {
      {"first name blank", {FieldDesc::Make(" A", zv::kFieldText, 4)}, zv::kBadField},
      {"no fields", {}, zv::kBadField},
      {"variable not last",
       {FieldDesc::Make("V", 0), FieldDesc::Make("A", zv::kFieldText, 4)},
       zv::kBadField},
      {"two variable", {FieldDesc::Make("V", 0), FieldDesc::Make("W", 0)}, zv::kBadField},
      {"text of length 0", {FieldDesc::Make("T", zv::kFieldTextNoCase, 0)}, zv::kBadFieldLength},
      {"record too long", {FieldDesc::Make("T", zv::kFieldText, 70000)}, zv::kBlockTooSmall},
  };
  for (const Case& c : cases) {
    std::vector<FieldDesc> fields = c.fields;
    int32_t block_size = 0, initial = 0;
    int16_t handle = 0, status = 0;
    const std::string path = dir_.Path(c.what);
    ZvCreate(path, block_size, initial, fields, 0, handle, status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    EXPECT_EQ(ZvDosHandle(1), -1) << "no handle stays open: " << c.what;
  }
  // A variable-length field as the only last field is accepted and sets the header's flag.
  std::vector<FieldDesc> fields = {FieldDesc::Make("A", zv::kFieldText, 4), FieldDesc::Make("V", 0)};
  int32_t block_size = 0, initial = 0;
  int16_t handle = 0, status = 0;
  ZvCreate(dir_.Path("var"), block_size, initial, fields, 0, handle, status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvVarFieldFlag(handle), -1);
  // Closing writes the header's open count, so the file must be closed before its bytes are taken
  // for the comparison below.
  ZvCloseAll();

  // An existing file is neither overwritten nor removed; an empty name is refused.
  const std::string existing = dir_.Path("var");
  const std::vector<uint8_t> before = DbImage::ReadFile(existing);
  // A valid field list, so that the refusals below come from the file name and not from the
  // fields.
  fields = PeopleFields();
  ZvCreate(existing, block_size, initial, fields, 0, handle, status);
  EXPECT_EQ(status, zv::kFileExists);
  EXPECT_EQ(DbImage::ReadFile(existing), before);
  ZvCreate("", block_size, initial, fields, 0, handle, status);
  EXPECT_EQ(status, zv::kFileNotOpenable);
}

TEST_F(CreateTest, InitialSizePreExtendsAndFreesTheBlocks) {
  std::vector<FieldDesc> fields = BenchFields();
  int32_t block_size = -1, initial = 10000;
  int16_t handle = 0, status = 0;
  const std::string path = dir_.Path("pre.dat");
  ZvCreate(path, block_size, initial, fields, 0, handle, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(block_size, 5632);
  // The request of 10000 is rounded up to whole blocks and written back: 2 * 5632 = 11264.
  EXPECT_EQ(initial, 11264);
  DiskView disk(path, block_size);
  EXPECT_EQ(disk.HeaderLong(106), 2) << "block 2 heads the free list";
  EXPECT_EQ(disk.HeaderLong(110), 1);
  // Type -1 marks a block on the free list.
  EXPECT_EQ(disk.Type(2), -1);
  // The first record takes the free block.
  std::vector<uint8_t> record(118, 0);
  ZvInsert(handle, record, 0, status);
  ASSERT_EQ(status, zv::kOk);
  // A position holds the block number in its upper 16 bits and the offset within the block in its
  // lower 16.
  EXPECT_EQ(ZvCurrentPosition(handle) >> 16, 2);

  // More than the disk holds: nothing is created and InitialSize receives the free space.
  fields = BenchFields();
  block_size = -1;
  initial = 2000000000;
  const std::string huge = dir_.Path("huge.dat");
  const auto space = std::filesystem::space(dir_.dir()).available;
  // Runs just where less than 1.9 billion bytes are free, so that the request of 2 billion is sure
  // to exceed the space; on a larger disk this part is skipped.
  if (space < 1900000000u) {
    ZvCreate(huge, block_size, initial, fields, 0, handle, status);
    EXPECT_EQ(status, zv::kShortWrite);
    // The slack of 65536 bytes is more than one block of the largest size, 65024.
    EXPECT_LE(initial, static_cast<int64_t>(space) + 65536);
    EXPECT_FALSE(std::filesystem::exists(huge));
  }
}

TEST_F(CreateTest, DictionaryInContinuationBlocks) {
  // More fields than block 0 of the largest block could describe.
  std::vector<FieldDesc> fields;
  // A dictionary entry takes 48 bytes, so 1400 fields need 67200 bytes, more than the 65024 of the
  // largest block.
  for (int i = 0; i < 1400; ++i)
    fields.push_back(FieldDesc::Make("F" + std::to_string(i), zv::kFieldText, 1));
  // The 1399 one-byte fields before it put this field at offset 1399, where the end of the test
  // reads it. As the last entry it lies in a continuation block, so finding it by name proves that
  // those blocks are read.
  fields[1399] = FieldDesc::Make("Last", zv::kFieldAutoIncrement);
  int32_t block_size = -1, initial = 0;
  int16_t handle = 0, status = 0;
  const std::string path = dir_.Path("wide.dat");
  ZvCreate(path, block_size, initial, fields, 0, handle, status);
  ASSERT_EQ(status, zv::kOk);
  DiskView disk(path, block_size);
  EXPECT_GT(disk.HeaderLong(96), 1) << "continuation blocks";
  ZvCloseAll();
  // Read back on a fresh open: the last field is found by name and counts.
  ZvOpen(path, handle, status);
  ASSERT_EQ(status, zv::kOk);
  const std::vector<std::string> key{"LAST"};
  ZvCreateIndex(handle, "ByLast", -1, key, status);
  ASSERT_EQ(status, zv::kOk);
  std::vector<uint8_t> record(static_cast<size_t>(ZvRecordLength(handle)), 0);
  ZvInsert(handle, record, 0, status);
  ASSERT_EQ(status, zv::kOk);
  // The insert puts the auto-increment value into the caller's buffer as well: the field was zero
  // before the call and holds 1, the first number, after it.
  EXPECT_EQ(LoadLong(record, 1399), 1);
}

TEST_F(CreateTest, IndexDescriptorChecks) {
  std::vector<FieldDesc> fields = {FieldDesc::Make("Key", zv::kFieldInt32),
                                   FieldDesc::Make("Big", zv::kFieldText, 1400),
                                   FieldDesc::Make("Odd", 16, 4)};
  int32_t block_size = -1, initial = 0;
  int16_t handle = 0, status = 0;
  ZvCreate(dir_.Path("ix.dat"), block_size, initial, fields, 0, handle, status);
  ASSERT_EQ(status, zv::kOk);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int16_t status;
  };
  // The cases share one file and depend on their order: "BYKEY  " clashes with the "ByKey" made
  // just before, as case and trailing blanks do not count. Index names may have 1 to 30
  // characters; the two long names have 31 and 30. In "Pair" the empty name ends the key list, so
  // "Odd", refused elsewhere for its type, is not looked at, and a field may be used twice.
  const std::vector<Case> cases = {
      {"ByKey", {"Key"}, zv::kOk},
      {"BYKEY  ", {"Key"}, zv::kIndexExists},
      {"", {"Key"}, zv::kNoSuchIndex},
      {"A234567890123456789012345678901", {"Key"}, zv::kNoSuchIndex},
      {"A23456789012345678901234567890", {"Key"}, zv::kOk},
      {"NoField", {"Nothing"}, zv::kBadField},
      {"NoKeys", {}, zv::kBadField},
      {"Blank", {" Key"}, zv::kBadField},
      {"TooLong", {"Big"}, zv::kBlockTooSmall},
      {"OddType", {"Odd"}, zv::kBadField},
      {"Two", {"key", "Odd"}, zv::kBadField},
      {"Pair", {"Key", "Key", "", "Odd"}, zv::kOk},
  };
  for (const Case& c : cases) {
    ZvCreateIndex(handle, c.name, 0, c.keys, status);
    EXPECT_EQ(status, c.status) << c.name;
  }
  std::vector<std::string> names;
  // The vector starts empty and grows to the three names, listed in directory order; the refused
  // cases have left no entry.
  EXPECT_EQ(ZvGetKey(names), zv::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"ByKey", "A23456789012345678901234567890", "Pair"}));
  ZvDeleteIndex(handle, "a23456789012345678901234567890", status);
  EXPECT_EQ(status, zv::kOk);
  ZvDeleteIndex(handle, "Gone", status);
  EXPECT_EQ(status, zv::kNoSuchIndex);
  // With two indexes left, the call overwrites the first two elements and leaves the other three
  // as they are.
  names.assign(5, "x");
  EXPECT_EQ(ZvGetKey(names), zv::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"ByKey", "Pair", "x", "x", "x"})) << "never shrunk";
}

TEST_F(CreateTest, AnIndexIsBuiltOverTheStoredRecords) {
  const int16_t h = CreatePeople("build.dat", false);
  // 1000 records over 97 keys: 1000 = 10 * 97 + 30, so keys 0 to 29 occur eleven times and the
  // others, 50 among them, ten times. The names are all different, which the unique index on Name
  // needs.
  for (int32_t i = 0; i < 1000; ++i)
    InsertPerson(h, i % 97, "n" + std::to_string(i));
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  ZvSeekEqual(h, KeyBytes(50), status);
  const int32_t before = ZvCurrentPosition(h);
  const std::vector<std::string> name_key{"Name"};
  ZvCreateIndex(h, "ByName", -1, name_key, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvCurrentPosition(h), before) << "the handle keeps its index and place";
  // Key 50 has further records, so the next one in ByKey has key 50 too. Had the build left the
  // handle on ByName, the record after "n50" would be "n500", whose key is 500 % 97 = 15.
  ZvMoveNext(h, status);
  PeopleRecord r{};
  ZvRetrieve(h, r, 0, status);
  EXPECT_EQ(KeyOf(r), 50);

  ASSERT_EQ(SelectIndex(SelectedSession(), "ByName"), zv::kOk);
  std::vector<std::string> violations;
  std::vector<IndexPair> pairs;
  // CheckIndex works on the index selected last and collects its key and position pairs; there
  // must be one for each stored record.
  EXPECT_EQ(CheckIndex(SelectedSession(), violations, &pairs), zv::kOk);
  // The message is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(violations.empty()) << violations.front();
  EXPECT_EQ(pairs.size(), 1000u);

  // An empty file builds an empty index; a unique index over repeated values reports the clash.
  const int16_t empty = CreatePeople("empty.dat", false);
  ZvCreateIndex(empty, "ByName", -1, name_key, status);
  EXPECT_EQ(status, zv::kOk);
  const std::vector<std::string> key{"Key"};
  // This goes back to the first file, where each key value occurs at least ten times.
  ZvCreateIndex(h, "UniqueKey", -1, key, status);
  EXPECT_EQ(status, zv::kDuplicateKey);
}

TEST_F(CreateTest, DeletingAnIndexKeepsTheDuplicateListsOfTheIndexesBehindItSound) {
  // "ByName" stands behind "ByKey" in the directory and holds duplicate lists whose first elements point
  // back at its entry; deleting "ByKey" moves that entry down, and the back links must follow it.
  const int16_t h = CreatePeople("moved.dat", false);
  int16_t status = 0;
  const std::vector<std::string> name_key{"Name"};
  ZvCreateIndex(h, "ByName", 0, name_key, status);
  ASSERT_EQ(status, zv::kOk);
  // Seven names over 300 records give 42 or 43 records per name, so each name has a duplicate
  // list.
  for (int32_t i = 0; i < 300; ++i)
    InsertPerson(h, i, "name" + std::to_string(i % 7));
  // A failed ASSERT in this lambda returns from the lambda, not from the test, so the steps after
  // it still run.
  const auto expect_sound = [&](const char* when) {
    ASSERT_EQ(SelectIndex(SelectedSession(), "ByName"), zv::kOk) << when;
    std::vector<std::string> violations;
    EXPECT_EQ(CheckIndex(SelectedSession(), violations), zv::kOk) << when;
    EXPECT_TRUE(violations.empty()) << when << ": " << violations.front();
  };
  expect_sound("before");
  ZvDeleteIndex(h, "ByKey", status);
  ASSERT_EQ(status, zv::kOk);
  expect_sound("after the delete");
  ZvSetIndex(h, "ByName", status);
  // The loop makes no move between deletes, so it relies on each delete leaving the handle on a
  // record that the next one can take. It stops at 150 of the 300 records or at the first status
  // that is not kOk.
  for (ZvMoveFirst(h, status); status == zv::kOk && ZvRecordCount(h) > 150;)
    ZvDelete(h, status);
  EXPECT_EQ(status, zv::kOk);
  expect_sound("after deleting half of the records through the moved index");
}

TEST_F(CreateTest, AnIndexInUseIsNotDeleted) {
  const int16_t h = CreatePeople("inuse.dat");
  InsertPerson(h, 1);
  int16_t other = 0, status = 0;
  ZvOpen(dir_.Path("inuse.dat"), other, status);
  // Selecting the index counts this handle as one of its users in the file, and that count is what
  // makes the delete through the other handle fail.
  ZvSetIndex(other, "ByKey", status);
  ZvDeleteIndex(h, "ByKey", status);
  EXPECT_EQ(status, zv::kLocked);
  EXPECT_EQ(KeysInOrder(other), (std::vector<int32_t>{1})) << "left whole";
  // Selecting the empty name gives up ByKey and takes this handle out of its user count, so the
  // second delete can go through.
  ZvSetIndex(other, "", status);
  const int32_t free_before = DiskView(dir_.Path("inuse.dat"), ZvBlockSize(h)).HeaderLong(110);
  ZvDeleteIndex(h, "ByKey", status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_GT(DiskView(dir_.Path("inuse.dat"), ZvBlockSize(h)).HeaderLong(110), free_before)
      << "blocks given back";
  // The deletion made through one handle shows on the other as well: the name is looked up in the
  // file's directory again.
  ZvSetIndex(other, "ByKey", status);
  EXPECT_EQ(status, zv::kNoSuchIndex);
}

}  // namespace
}  // namespace zolva::testing

// Repair and inspection through the public calls: the resets, the header dump, the queries, positioning
// by record position, the inner split setting, the file lock word and the signature setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/api_fixture.h"
#include "isam/testing/peer_process.h"
#include "isam/tree/index_select.h"

namespace zolva::testing {
namespace {

using MaintenanceTest = ApiTest;

// Stores a 16-bit header word low byte first, so 9 is written as 09 00 at offset `at`. The bytes
// go in as another program's write and not through the test's own handle, so a library call has to
// notice them in the file.
void PokeWord(const std::string& path, int64_t at, int16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
  WriteAsAnotherProgram(path, at, bytes);
}

// One handle stays open from start to end: the operations refused while the word is set are
// followed by the reset, and then by an insert through the same handle that must succeed.
TEST_F(MaintenanceTest, ResetHeaderClearsTheFileLockWordAndSetsTheOpenCount) {
  const int16_t h = CreatePeople("hdr.dat");
  InsertPerson(h, 1);
  const std::string path = dir_.Path("hdr.dat");
  PokeWord(path, 10, 1);  // the file lock word
  PokeWord(path, 12, 9);  // a count left by programs that ended without closing
  // While the file lock word is set, structural changes are refused.
  int16_t status = 0;
  PeopleRecord r = Person(2);
  ZvInsert(h, r, 0, status);
  EXPECT_EQ(status, zv::kLocked) << "insert";
  // The move and the retrieve give update and delete a current record, so their kLocked comes from
  // the lock word and not from a missing record.
  ZvMoveFirst(h, status);
  ZvRetrieve(h, r, 0, status);
  EXPECT_EQ(status, zv::kOk) << "reads go on";
  ZvUpdate(h, r, 0, status);
  EXPECT_EQ(status, zv::kLocked) << "update";
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kLocked) << "delete";
  const std::vector<std::string> key{"Name"};
  ZvCreateIndex(h, "ByName", 0, key, status);
  EXPECT_EQ(status, zv::kLocked) << "create index";

  // The count goes from 9 to 1, not to 0, because h is still open in this process.
  EXPECT_EQ(ZvResetHeader(), zv::kOk);
  const std::vector<uint8_t> bytes = DbImage::ReadFile(path);
  EXPECT_EQ(LoadWord(bytes, 10), 0);
  EXPECT_EQ(LoadWord(bytes, 12), 1);
  // The retrieve above overwrote r with the stored record, so the new record is built again.
  r = Person(2);
  ZvInsert(h, r, 0, status);
  EXPECT_EQ(status, zv::kOk);
}

// Everything is closed first, so the open count in the file is 0 and the 1 seen in the dump can
// only be its own open.
TEST_F(MaintenanceTest, HeaderInfo) {
  const int16_t h = CreatePeople("info.dat");
  InsertPerson(h, 1);
  InsertPerson(h, 2);
  ZvCloseAll();
  std::vector<int32_t> values(24);
  std::vector<std::string> texts(2);
  // The highest element filled is values[24], so 24 elements are one too few.
  EXPECT_EQ(ZvHeaderInfo(dir_.Path("info.dat"), values, texts), zv::kArrayTooSmall);
  // Only the added element gets -7; a dump that left it alone would fail the last values check,
  // which expects 5632 / 320 = 17.
  values.resize(25, -7);
  EXPECT_EQ(ZvHeaderInfo(dir_.Path("missing.dat"), values, texts), zv::kFileNotOpenable);
  // Asking about a file that does not exist must not create it.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("missing.dat")));
  ASSERT_EQ(ZvHeaderInfo(dir_.Path("info.dat"), values, texts), zv::kOk);
  const std::vector<uint8_t> file = DbImage::ReadFile(dir_.Path("info.dat"));
  EXPECT_EQ(values[2], 5632) << "block size";
  EXPECT_EQ(values[4], 1) << "the dump's own open";
  EXPECT_EQ(values[7], kPeopleRecord) << "record length";
  EXPECT_EQ(values[8], 3) << "field count";
  EXPECT_EQ(values[13], 2) << "index count";
  EXPECT_EQ(values[23], 2) << "record count";
  EXPECT_EQ(values[24], 5632 / 320) << "descriptors per block";
  EXPECT_EQ(values[16], LoadLong(file, 114)) << "last data block";
  EXPECT_EQ(texts[0], std::string(2, '\0'));
  ASSERT_EQ(texts[1].size(), 64u);
  EXPECT_EQ(texts[1].substr(0, 8), "Varneck ");
  EXPECT_EQ(texts[1][63], '\0') << "unstripped";
  EXPECT_EQ(LoadWord(DbImage::ReadFile(dir_.Path("info.dat")), 12), 0) << "closed again";
  EXPECT_EQ(ZvDosHandle(1), -1);
}

TEST_F(MaintenanceTest, QueriesOfAnOpenHandle) {
  const int16_t h = CreatePeople("q.dat");
  const int32_t pos = InsertPerson(h, 5, "five");
  // DOS keeps handles 0 to 4 for the standard devices, so a file's handle starts at 5.
  EXPECT_GE(ZvDosHandle(h), 5);
  EXPECT_EQ(ZvBlockSize(h), 5632);
  EXPECT_EQ(ZvRecordLength(h), kPeopleRecord);
  EXPECT_EQ(ZvVarFieldFlag(h), 0);
  EXPECT_EQ(ZvCurrentPosition(h), pos);
  PeopleRecord r{};
  int16_t status = 0;
  ZvRetrieve(h, r, 0, status);
  EXPECT_NE(ZvCurrentCrc(h), 0);
  ZvMoveFirst(h, status);
  EXPECT_EQ(ZvCurrentCrc(h), 0) << "a move forgets the CRC";
  EXPECT_EQ(ZvExtensionPos(h), 0);
  EXPECT_EQ(ZvExtensionLength(h), 0);
  // The setting is held between 18 and 1572480 and the call returns the value taken: 5 is raised,
  // 2000000 is lowered.
  EXPECT_EQ(ZvSetLockTimeout(5), 18);
  EXPECT_EQ(ZvSetLockTimeout(2000000), 1572480);
  EXPECT_EQ(ZvGetLockTimeout(), 1572480);
  // The timeout belongs to no handle, so the huge value is replaced before the test ends.
  ZvSetLockTimeout(182);
}

TEST_F(MaintenanceTest, GoToRecord) {
  const int16_t h = CreatePeople("goto.dat");
  std::vector<int32_t> positions;
  // By key the records stand as 10, 20, 20, 30, which is positions[1], [0], [2], [3]: the second
  // 20 follows the first.
  for (int32_t key : {20, 10, 20, 30})
    positions.push_back(InsertPerson(h, key, "k" + std::to_string(key)));
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  // The second record with key 20 (positions[2]) lies in the key's duplicate list.
  ZvGoToRecord(h, positions[2], status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvCurrentPosition(h), positions[2]);
  ZvMoveNext(h, status);
  EXPECT_EQ(ZvCurrentPosition(h), positions[3]) << "the cursor stands where the record is";
  // From 30 the first step back reaches positions[2], the duplicate, and the second reaches
  // positions[0].
  ZvMovePrevious(h, status);
  ZvMovePrevious(h, status);
  EXPECT_EQ(ZvCurrentPosition(h), positions[0]);

  // Physical order takes any position, even of a deleted record.
  ZvSetIndex(h, "", status);
  ZvGoToRecord(h, positions[3], status);
  ZvDelete(h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvGoToRecord(h, positions[3], status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvCurrentPosition(h), positions[3]);
  PeopleRecord r{};
  ZvRetrieve(h, r, 0, status);
  EXPECT_EQ(status, zv::kInvalid) << "but there is nothing to read there";
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kInvalid) << "nor to delete";
  // Four inserts less one delete; the refused second delete must not lower the count again.
  EXPECT_EQ(ZvRecordCount(h), 3);
}

// The split setting is accepted from half the inner capacity up to one below it, and only while
// the index holds no keys. With a capacity of 100, 50 and 99 pass while 49 and 100 are refused.
TEST_F(MaintenanceTest, InnerSplitOfAnEmptyIndex) {
  const int16_t h = CreatePeople("split.dat");
  ASSERT_EQ(SelectIndex(SelectedSession(), "ByKey"), zv::kOk);
  const int32_t capacity = Lib().Current.InnerCapacity;
  struct Case {
    int32_t keep;
    int16_t status;
  };
  // The order matters: capacity - 1 is the last value accepted, so it is the one expected to be in
  // force after the loop.
  for (const Case& c : std::vector<Case>{{capacity, zv::kInvalid},
                                         {capacity / 2 - 1, zv::kInvalid},
                                         {capacity / 2, zv::kOk},
                                         {capacity - 1, zv::kOk}}) {
    EXPECT_EQ(ZvSetInnerSplit("ByKey", static_cast<int16_t>(c.keep)), c.status) << c.keep;
  }
  ASSERT_EQ(SelectIndex(SelectedSession(), "ByKey"), zv::kOk);
  EXPECT_EQ(Lib().Current.CurInnerSplit, capacity - 1);
  // The value is one accepted above, so only the unknown name can cause the refusal.
  EXPECT_EQ(ZvSetInnerSplit("Nothing", static_cast<int16_t>(capacity / 2)), zv::kNoSuchIndex);
  InsertPerson(h, 1);
  // The same value passed while the index was empty; the one inserted record is what makes it
  // invalid now.
  EXPECT_EQ(ZvSetInnerSplit("ByKey", static_cast<int16_t>(capacity / 2)), zv::kInvalid) << "not empty";
}

TEST_F(MaintenanceTest, SignatureIsSetOnlyBeforeTheFirstOpen) {
  // A fresh process: the signature can be set once, before the library starts.
  const std::string path = dir_.Path("sig.dat");
  {
    PeerProcess peer("isam_ops_peer", {path, "signature", "Other Signature"});
    // A peer that prints nothing in time yields an empty text, which fails the comparison instead
    // of reading a value that is not there.
    EXPECT_EQ(peer.ReadLine(60000).value_or(""), "0 0 -1");
  }
  EXPECT_EQ(LoadText(DbImage::ReadFile(path), 16, 64), "Other Signature");
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  // This process never set a signature, so its own does not match the one the peer put in the
  // file.
  EXPECT_EQ(status, zv::kBadSignature);
  {
    PeerProcess peer("isam_ops_peer", {path, "signature", " "});
    EXPECT_EQ(peer.ReadLine(60000).value_or(""), "0 0 -1") << "a single blank accepts any file";
  }
  // The ZvOpen above was enough to start the library, even though it was refused.
  EXPECT_EQ(ZvSetSignature("late"), -1) << "this process has started the library already";
}

}  // namespace
}  // namespace zolva::testing

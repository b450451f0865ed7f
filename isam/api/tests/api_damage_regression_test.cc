// Damaged and crafted files that once crashed the library, looped for ever, leaked a lock or left half an
// operation in the file: each case runs the call sequence that met the fault and checks the clean result.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/testing/api_fixture.h"
#include "zolva/check.h"

namespace zolva::testing {
namespace {

class DamageRegressionTest : public ApiTest {
 protected:
  // A people database of `count` records (keys 0..count-1), closed.
  std::string Build(const std::string& name, int32_t count) {
    const int16_t h = CreatePeople(name);
    block_size_ = ZvBlockSize(h);
    for (int32_t i = 0; i < count; ++i)
      InsertPerson(h, i, "p" + std::to_string(i));
    ZvCloseAll();
    return dir_.Path(name);
  }
  std::vector<uint8_t> Read(const std::string& path) { return DbImage::ReadFile(path); }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The directory entry of the index `name` (its offset in the file).
  int64_t EntryOf(const std::vector<uint8_t>& file, const std::string& name) {
    const int32_t dir = LoadLong(file, header::kIndexDirBlock);
    size_t at = static_cast<size_t>(dir) * static_cast<size_t>(block_size_) + 10;
    for (int i = 0; i < LoadWord(file, header::kIndexCount); ++i) {
      if (std::string(LoadText(file, at, 30)) == name) return static_cast<int64_t>(at);
      at += 64 + 16 * static_cast<size_t>(LoadWord(file, at + index_entry::kSegmentCount));
    }
    ADD_FAILURE() << "no index " << name;
    return 0;
  }
  // The leaves of an index in key order, from its root's leftmost path.
  std::vector<int32_t> Leaves(const std::vector<uint8_t>& file, const std::string& index) {
    std::vector<int32_t> leaves;
    int32_t block = LoadLong(file, static_cast<size_t>(EntryOf(file, index)) + index_entry::kRootNode);
    const auto bs = static_cast<size_t>(block_size_);
    const int32_t key_length =
        LoadLong(file, static_cast<size_t>(EntryOf(file, index)) + index_entry::kKeyLength);
    const int32_t inner_capacity = (block_size_ - 36) / (key_length + 4);
    while (LoadWord(file, static_cast<size_t>(block) * bs) == 6)
      block = LoadLong(
          file, static_cast<size_t>(block) * bs + 32 + static_cast<size_t>(inner_capacity * key_length));
    for (int guard = 0; block != 0 && guard < 1000; ++guard) {
      leaves.push_back(block);
      block = LoadLong(file, static_cast<size_t>(block) * bs + 22);
    }
    return leaves;
  }
  int32_t block_size_ = 0;
};

// Header bytes that every operation may change without changing what the file holds.
std::vector<uint8_t> WithoutChangeCount(std::vector<uint8_t> bytes) {
  std::fill_n(bytes.begin() + header::kChangeCount, 12, uint8_t{0});
  return bytes;
}

TEST_F(DamageRegressionTest, AFailedIndexSelectionLeavesNoStaleIndexBehind) {
  // A key segment that points far outside the record: selecting the index fails, and the moves that
  // follow neither read outside the record nor answer success over the damage.
  const std::string path = Build("stale.dat", 40);
  std::vector<uint8_t> file = Read(path);
  StoreLong(file, static_cast<size_t>(EntryOf(file, "ByKey")) + index_entry::kSegments, 0x7FFF0000);
  Write(path, file);
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(h, "", status);
  ZvMoveFirst(h, status);
  ZvMoveNext(h, status);
  ZvSetIndex(h, "ByKey", status);
  EXPECT_NE(status, zv::kOk);
  ZvMoveFirst(h, status);
  PeopleRecord r{};
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  for (int i = 0; i < 3; ++i) {
    ZvMoveNext(h, status);
    ZvSeekEqual(h, KeyBytes(3), status);
  }
  EXPECT_NE(status, zv::kOk) << "a seek in an index whose segment lies outside the record";
}

TEST_F(DamageRegressionTest, AFailedDeleteChangesNothing) {
  // One damaged key byte in the ById leaf: the delete cannot remove the record's key from that index.
  // It reports the failure and leaves the record, its count, its slot and every index as they were.
  const std::string path = Build("delete.dat", 10);
  std::vector<uint8_t> file = Read(path);
  const int32_t leaf = Leaves(file, "ById").front();
  file[static_cast<size_t>(leaf) * static_cast<size_t>(block_size_) + 32] ^=
      0x5A;  // the first key's low byte
  Write(path, file);
  const std::vector<uint8_t> before = WithoutChangeCount(Read(path));
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvMoveFirst(h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvDelete(h, status);
  EXPECT_NE(status, zv::kOk);
  EXPECT_EQ(ZvRecordCount(h), 10);
  ZvCloseAll();
  std::vector<uint8_t> after = WithoutChangeCount(Read(path));
  StoreWord(after, header::kOpenCount, LoadWord(before, header::kOpenCount));
  EXPECT_EQ(after, before) << "the file is as it was before the delete";
}

TEST_F(DamageRegressionTest, KeyOrderMovesEndOnACyclicLeafChain) {
  // A copy of the first leaf over the last makes the leaf chain run in a circle.
  const std::string path = Build("cycle.dat", 3000);
  std::vector<uint8_t> file = Read(path);
  const std::vector<int32_t> leaves = Leaves(file, "ByKey");
  ASSERT_GE(leaves.size(), 3u);
  const auto bs = static_cast<size_t>(block_size_);
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(leaves[0] * bs), bs,
              file.begin() + static_cast<std::ptrdiff_t>(leaves.back() * bs));
  StoreLong(file, leaves.back() * bs + 22, leaves[1]);  // ... whose next leaf is the second again
  Write(path, file);
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(h, "ByKey", status);
  int moves = 0;
  while (status == zv::kOk && ZvEof(h) == 0 && moves < 100000) {
    ZvMoveNext(h, status);
    ++moves;
  }
  EXPECT_LT(moves, 100000) << "the moves ended";
  EXPECT_TRUE(status == zv::kListLoop || status == zv::kListInconsistent || status == zv::kBadBlock)
      << status;
}

TEST_F(DamageRegressionTest, AFailedInsertOnATruncatedFileLeavesNoLockBehind) {
  // The file loses its last half block; the insert fails, and opening the file again in the same
  // program must not wait for a lock the failed insert kept. A child process runs it, bounded by alarm.
  const std::string path = Build("cut.dat", 60);
  std::filesystem::resize_file(path,
                               std::filesystem::file_size(path) - static_cast<uintmax_t>(block_size_ / 2));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(20);
    int16_t h = 0, status = 0;
    ZvOpen(path, h, status);
    if (status != zv::kOk) _exit(10);
    for (int i = 0; i < 40; ++i) {
      PeopleRecord r = Person(1000 + i);
      ZvInsert(h, r, zv::kOptionPlain, status);
    }
    int16_t second = 0;
    ZvOpen(path, second, status);
    _exit(status == zv::kOk ? 0 : 11);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus)) << "the second open waited for ever (signal " << WTERMSIG(wstatus) << ")";
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
}

TEST_F(DamageRegressionTest, ADamagedRecordCountEmptiesNoDataList) {
  // The header says one record while there are many: deleting one must not make the others unreachable.
  const std::string path = Build("count.dat", 30);
  std::vector<uint8_t> file = Read(path);
  StoreLong(file, header::kRecordCount, 1);
  Write(path, file);
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvMoveFirst(h, status);
  ZvDelete(h, status);
  ZvCloseAll();
  zv::FileReport report;
  ASSERT_EQ(ZvCheckFile(path, report), zv::kOk);
  EXPECT_EQ(report.RecordCount, 29);
  for (const std::string& v : report.Violations)
    EXPECT_EQ(v.find("data list"), std::string::npos) << v;
}

TEST_F(DamageRegressionTest, CraftedDictionariesGiveAStatus) {
  // Lengths whose sums overflow a long: opening and describing the file give a status or violations.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> craft;
  };
  const std::vector<Case> cases = {
      {"a record length near the largest long",
       [](std::vector<uint8_t>& f) { StoreLong(f, header::kRecordLength, 0x7FFFFFF0); }},
      {"field lengths that add up beyond a long",
       [](std::vector<uint8_t>& f) {
         StoreLong(f, header::kDictionary + field_entry::kLength, 0x7FFFFFF0);
         StoreLong(f, header::kDictionary + 48 + field_entry::kLength, 0x7FFFFFF0);
         StoreWord(f, header::kDictionary + 48 + field_entry::kType, 14);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = Build("crafted" + std::to_string(n++) + ".dat", 3);
    std::vector<uint8_t> file = Read(path);
    c.craft(file);
    Write(path, file);
    int16_t h = 0, status = 0;
    ZvOpen(path, h, status);
    if (status == zv::kOk) {
      PeopleRecord r{};
      ZvMoveFirst(h, status);
      ZvRetrieve(h, r, zv::kOptionPlain, status);
    }
    ZvCloseAll();
    zv::FileReport report;
    ZvDescribeFile(path, report);
    EXPECT_FALSE(report.Violations.empty()) << c.what;
  }
}

}  // namespace
}  // namespace zolva::testing

// Damaged files through the public calls: a byte range of a good file is overwritten at a known place,
// the file is opened again, and the operation that meets the damage ends with a clear status instead of
// reading or writing outside the file or looping; the status's details name the block the damage was found
// in.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/testing/api_fixture.h"
#include "zolva/check.h"

namespace zolva::testing {
namespace {

class CorruptionTest : public ApiTest {
 public:
  // Two data blocks of records 0..slots (ByKey), closed; returns the block size.
  int32_t Build(const std::string& name) {
    const int16_t h = CreatePeople(name);
    block_size_ = ZvBlockSize(h);
    slots_ = (block_size_ - 20) / (kPeopleRecord + 16);
    for (int32_t i = 0; i <= slots_; ++i)
      positions_.push_back(InsertPerson(h, i));
    ZvCloseAll();
    return block_size_;
  }
  void PokeLong(const std::string& name, int64_t at, int32_t value) {
    std::fstream f(dir_.Path(name), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    for (int i = 0; i < 4; ++i)
      f.put(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
  }
  std::string PathOf(const std::string& name) const { return dir_.Path(name); }
  int64_t BlockAt(int32_t block) const { return static_cast<int64_t>(block) * block_size_; }
  // Opens the file again and inserts `count` more records of `key` (a duplicate list in ByKey).
  void AddDuplicates(const std::string& name, int32_t key, int count) {
    int16_t h = 0, status = 0;
    ZvOpen(dir_.Path(name), h, status);
    ASSERT_EQ(status, zv::kOk);
    for (int i = 0; i < count; ++i)
      InsertPerson(h, key);
    ZvCloseAll();
  }
  // The first block of the file of the given type, read from disk (0: none).
  int32_t FirstBlockOfType(const std::string& name, BlockType type) const {
    const std::vector<uint8_t> bytes = DbImage::ReadFile(PathOf(name));
    for (int32_t b = 1; BlockAt(b + 1) <= static_cast<int64_t>(bytes.size()); ++b) {
      if (LoadWord(bytes, static_cast<size_t>(BlockAt(b))) == TypeCode(type)) return b;
    }
    return 0;
  }
  // The root of the first index in the directory (ByKey).
  int32_t FirstRoot(const std::string& name) const {
    const std::vector<uint8_t> bytes = DbImage::ReadFile(PathOf(name));
    const int32_t dir_block = LoadLong(bytes, header::kIndexDirBlock);
    return LoadLong(bytes,
                    static_cast<size_t>(BlockAt(dir_block)) + index_dir::kEntries + index_entry::kRootNode);
  }

  std::string name_;  // the file of the current case
  int32_t block_size_ = 0;
  int32_t slots_ = 0;
  std::vector<int32_t> positions_;
};

TEST_F(CorruptionTest, DamageEndsTheOperationWithAStatus) {
  struct Case {
    const char* what;
    std::function<void(CorruptionTest&, const std::string&)> damage;
    // The operation on a handle freshly opened on the damaged file.
    std::function<int16_t(int16_t)> operation;
    int16_t status;
    // The block the details name: the one holding the bad link or the damaged block itself.
    std::function<int32_t(const CorruptionTest&)> block;
  };
  auto move_first_then_all = [](int16_t h) {
    int16_t status = 0;
    ZvMoveFirst(h, status);
    for (int guard = 0; status == zv::kOk && ZvCurrentPosition(h) != 0 && guard < 10000; ++guard) {
      ZvMoveNext(h, status);
    }
    return status;
  };
  auto insert = [](int16_t h) {
    PeopleRecord r = Person(1000);
    int16_t status = 0;
    ZvInsert(h, r, 0, status);
    return status;
  };
  // A duplicate of key 3 needs the file's first pool block, which comes from the free list.
  auto insert_duplicate = [](int16_t h) {
    PeopleRecord r = Person(3);
    int16_t status = 0;
    ZvInsert(h, r, 0, status);
    return status;
  };
  auto seek = [](int16_t h) {
    int16_t status = 0;
    ZvSetIndex(h, "ByKey", status);
    if (status != zv::kOk) return status;
    ZvSeekEqual(h, KeyBytes(3), status);
    return status;
  };
  const std::vector<Case> cases = {
      {"first data block outside the file",
       [](CorruptionTest& t, const std::string& n) { t.PokeLong(n, 118, 999); }, move_first_then_all,
       zv::kBadBlock, [](const CorruptionTest&) { return 0; }},
      {"a data block that links to itself",
       [](CorruptionTest& t, const std::string& n) {
         const int32_t b = t.positions_[0] >> 16;
         t.PokeLong(n, t.BlockAt(b) + 6, b);
       },
       move_first_then_all, zv::kListLoop, [](const CorruptionTest& t) { return t.positions_[0] >> 16; }},
      {"a data block that is not one",
       [](CorruptionTest& t, const std::string& n) {
         const int32_t b = t.positions_.back() >> 16;
         t.PokeLong(n, t.BlockAt(b), 7);
       },
       move_first_then_all, zv::kNotDataBlock,
       [](const CorruptionTest& t) { return t.positions_.back() >> 16; }},
      {"a free-slot chain that leaves the block",
       [](CorruptionTest& t, const std::string& n) {
         const int32_t b = t.positions_.back() >> 16;
         t.PokeLong(n, t.BlockAt(b) + 14, 13);
       },
       insert, zv::kListInconsistent, [](const CorruptionTest& t) { return t.positions_.back() >> 16; }},
      {"an index root outside the file",
       [](CorruptionTest& t, const std::string& n) {
         const std::vector<uint8_t> bytes = DbImage::ReadFile(t.PathOf(n));
         const int32_t dir_block = LoadLong(bytes, 100);
         t.PokeLong(n, t.BlockAt(dir_block) + 10 + 30, 5000);
       },
       seek, zv::kBadBlock,
       [](const CorruptionTest& t) { return LoadLong(DbImage::ReadFile(t.PathOf(t.name_)), 100); }},
      {"a record's bytes that no longer match its CRC",
       [](CorruptionTest& t, const std::string& n) {
         t.PokeLong(n, t.BlockAt(t.positions_[2] >> 16) + (t.positions_[2] & 0xFFFF) + 16 + 4, 0x5A5A5A5A);
       },
       [this](int16_t h) {
         PeopleRecord r{};
         int16_t status = 0;
         ZvRetrieveAt(h, positions_[2], r, 0, status);
         return status;
       },
       zv::kBadCrc, [](const CorruptionTest& t) { return t.positions_[2] >> 16; }},
      {"a leaf whose key count exceeds what it can hold",
       [](CorruptionTest& t, const std::string& n) {
         t.PokeLong(n, t.BlockAt(t.FirstRoot(n)) + node::kKeyCount, 0x7000);
       },
       seek, zv::kBadBlock, [](const CorruptionTest& t) { return t.FirstRoot(t.name_); }},
      {"a duplicate list element whose byte count is not a whole number of positions",
       [](CorruptionTest& t, const std::string& n) {
         t.AddDuplicates(n, 3, 2);
         const int32_t pool = t.FirstBlockOfType(n, BlockType::kDupPool);
         ASSERT_NE(pool, 0);
         t.PokeLong(n, t.BlockAt(pool) + DescriptorOffset(0) + element::kBytes, 6);
       },
       [](int16_t h) {
         int16_t status = 0;
         ZvSetIndex(h, "ByKey", status);
         if (status == zv::kOk) ZvSeekEqual(h, KeyBytes(3), status);
         if (status == zv::kOk) ZvMoveNext(h, status);
         return status;
       },
       zv::kBadBlock,
       [](const CorruptionTest& t) { return t.FirstBlockOfType(t.name_, BlockType::kDupPool); }},
      {"a free list whose head is a data block in use",
       [](CorruptionTest& t, const std::string& n) {
         t.PokeLong(n, header::kFreeListHead, t.positions_[0] >> 16);
         t.PokeLong(n, header::kFreeListCount, 1);
       },
       insert_duplicate, zv::kBadBlockType, [](const CorruptionTest& t) { return t.positions_[0] >> 16; }},
      {"a free list whose head is outside the file",
       [](CorruptionTest& t, const std::string& n) {
         t.PokeLong(n, header::kFreeListHead, 4000);
         t.PokeLong(n, header::kFreeListCount, 1);
       },
       insert_duplicate, zv::kBadBlock, [](const CorruptionTest&) { return 0; }},
      {"no damage: a position outside the file is a bad argument", [](CorruptionTest&, const std::string&) {},
       [](int16_t h) {
         PeopleRecord r{};
         int16_t status = 0;
         ZvRetrieveAt(h, ZvMakePosition(900, 20), r, 0, status);
         return status;
       },
       zv::kInvalid, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "damaged" + std::to_string(n++);
    name_ = name;
    positions_.clear();
    Build(name);
    c.damage(*this, name);
    const std::vector<uint8_t> before = DbImage::ReadFile(dir_.Path(name));
    int16_t h = 0, status = 0;
    ZvOpen(dir_.Path(name), h, status);
    ASSERT_EQ(status, zv::kOk) << c.what;
    EXPECT_EQ(c.operation(h), c.status) << c.what;
    zv::CorruptionDetails details;
    if (c.block) {
      ASSERT_TRUE(ZvLastCorruption(details)) << c.what;
      EXPECT_EQ(details.Status, c.status) << c.what;
      EXPECT_EQ(details.Block, c.block(*this)) << c.what << ": " << details.What;
      EXPECT_FALSE(details.What.empty()) << c.what;
      // The next call on the handle forgets them.
      EXPECT_GE(ZvRecordCount(h), 0);
      EXPECT_FALSE(ZvLastCorruption(details)) << c.what;
    } else {
      EXPECT_FALSE(ZvLastCorruption(details)) << c.what << ": " << details.What;
    }
    ZvCloseAll();
    std::vector<uint8_t> after = DbImage::ReadFile(dir_.Path(name));
    EXPECT_EQ(after.size(), before.size()) << "nothing written past the damage: " << c.what;
  }
}

}  // namespace
}  // namespace zolva::testing

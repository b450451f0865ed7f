// Damaged files through the public calls: a byte range of a good file is overwritten at a known place,
// the file is opened again, and the operation that meets the damage ends with a clear status instead of
// reading or writing outside the file or looping.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "isam/testing/api_fixture.h"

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
       zv::kBadBlock},
      {"a data block that links to itself",
       [](CorruptionTest& t, const std::string& n) {
         const int32_t b = t.positions_[0] >> 16;
         t.PokeLong(n, t.BlockAt(b) + 6, b);
       },
       move_first_then_all, zv::kListLoop},
      {"a data block that is not one",
       [](CorruptionTest& t, const std::string& n) {
         const int32_t b = t.positions_.back() >> 16;
         t.PokeLong(n, t.BlockAt(b), 7);
       },
       move_first_then_all, zv::kNotDataBlock},
      {"a free-slot chain that leaves the block",
       [](CorruptionTest& t, const std::string& n) {
         const int32_t b = t.positions_.back() >> 16;
         t.PokeLong(n, t.BlockAt(b) + 14, 13);
       },
       insert, zv::kListInconsistent},
      {"an index root outside the file",
       [](CorruptionTest& t, const std::string& n) {
         const std::vector<uint8_t> bytes = DbImage::ReadFile(t.PathOf(n));
         const int32_t dir_block = LoadLong(bytes, 100);
         t.PokeLong(n, t.BlockAt(dir_block) + 10 + 30, 5000);
       },
       seek, zv::kBadBlock},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "damaged" + std::to_string(n++);
    positions_.clear();
    Build(name);
    c.damage(*this, name);
    const std::vector<uint8_t> before = DbImage::ReadFile(dir_.Path(name));
    int16_t h = 0, status = 0;
    ZvOpen(dir_.Path(name), h, status);
    ASSERT_EQ(status, zv::kOk) << c.what;
    EXPECT_EQ(c.operation(h), c.status) << c.what;
    ZvCloseAll();
    std::vector<uint8_t> after = DbImage::ReadFile(dir_.Path(name));
    EXPECT_EQ(after.size(), before.size()) << "nothing written past the damage: " << c.what;
  }
}

}  // namespace
}  // namespace zolva::testing

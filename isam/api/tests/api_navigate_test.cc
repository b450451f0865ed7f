// Movement and seek through the public calls: physical order, key order with duplicate lists, the ends,
// several leaves, and a cursor that survives another handle's changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "isam/api/frame.h"
#include "isam/testing/api_fixture.h"

namespace zolva::testing {
namespace {

class NavigateTest : public ApiTest {
 protected:
  // The records 10, 20, 20, 30 ("a", "b", "c", "d"), the second 20 in the key's duplicate list; the
  // handle is in ByKey order.
  int16_t TenTwentyTwentyThirty() {
    const int16_t h = CreatePeople("nav.dat");
    for (auto [key, name] :
         std::vector<std::pair<int32_t, std::string>>{{20, "b"}, {10, "a"}, {30, "d"}, {20, "c"}}) {
      InsertPerson(h, key, name);
    }
    int16_t status = 0;
    ZvSetIndex(h, "bykey", status);
    EXPECT_EQ(status, zv::kOk);
    return h;
  }

  // 1 500 keys from `base` on, inserted out of order (several leaves), every `twice`-th key (from `base`)
  // twice unless `twice` is 0; the handle then in ByKey order. The keys sorted.
  std::vector<int32_t> InsertManyKeys(int16_t h, int32_t base, int32_t twice = 0) {
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 1500; ++i) {
      const int32_t key = (i * 7919) % 1500 + base;
      for (int n = 0; n < (twice != 0 && (key - base) % twice == 0 ? 2 : 1); ++n) {
        InsertPerson(h, key);
        expected.push_back(key);
      }
    }
    std::sort(expected.begin(), expected.end());
    int16_t status = 0;
    ZvSetIndex(h, "ByKey", status);
    EXPECT_EQ(status, zv::kOk);
    return expected;
  }

  std::string CurrentName(int16_t h) {
    if (ZvCurrentPosition(h) == 0) return "-";
    PeopleRecord r{};
    int16_t status = 0;
    ZvRetrieve(h, r, zv::kOptionPlain, status);
    return status == zv::kOk ? NameOf(r) : "error " + std::to_string(status);
  }
};

enum class Op { kSeekEqual, kSeek, kSeekGreater, kSeekLessEqual, kSeekLess, kNext, kPrevious, kFirst, kLast };

void Apply(int16_t h, Op op, int32_t key, int16_t& status) {
  const auto k = KeyBytes(key);
  switch (op) {
    case Op::kSeekEqual:
      ZvSeekEqual(h, k, status);
      break;
    case Op::kSeek:
      ZvSeek(h, k, status);
      break;
    case Op::kSeekGreater:
      ZvSeekGreater(h, k, status);
      break;
    case Op::kSeekLessEqual:
      ZvSeekLessEqual(h, k, status);
      break;
    case Op::kSeekLess:
      ZvSeekLess(h, k, status);
      break;
    case Op::kNext:
      ZvMoveNext(h, status);
      break;
    case Op::kPrevious:
      ZvMovePrevious(h, status);
      break;
    case Op::kFirst:
      ZvMoveFirst(h, status);
      break;
    case Op::kLast:
      ZvMoveLast(h, status);
      break;
  }
}

// The keys of the records in ByKey order from one end to the other, in ascending order, walking with
// `step(forward)` (a move of its own, whatever else it does around it; it returns the move's status).
std::vector<int32_t> WalkKeys(int16_t h, bool forward, const std::function<int16_t(bool)>& step) {
  std::vector<int32_t> keys;
  int16_t status = 0;
  forward ? ZvMoveFirst(h, status) : ZvMoveLast(h, status);
  while (status == zv::kOk && ZvCurrentPosition(h) != 0) {
    PeopleRecord r{};
    ZvRetrieve(h, r, zv::kOptionPlain, status);
    if (status != zv::kOk) break;
    keys.push_back(KeyOf(r));
    status = step(forward);
  }
  EXPECT_EQ(status, zv::kOk) << (forward ? "forwards" : "backwards");
  if (!forward) std::reverse(keys.begin(), keys.end());
  return keys;
}

int16_t Move(int16_t h, bool forward) {
  int16_t status = 0;
  forward ? ZvMoveNext(h, status) : ZvMovePrevious(h, status);
  return status;
}

TEST_F(NavigateTest, SeeksAndMovesOverADuplicateKey) {
  struct Step {
    Op op;
    int32_t key;
    int16_t status;
    const char* name;  // "-" = no current record
    int16_t bof, eof;
  };
  const std::vector<Step> steps = {
      {Op::kSeekEqual, 20, 0, "b", 0, 0},     {Op::kNext, 0, 0, "c", 0, 0},
      {Op::kNext, 0, 0, "d", 0, 0},           {Op::kPrevious, 0, 0, "c", 0, 0},
      {Op::kPrevious, 0, 0, "b", 0, 0},       {Op::kPrevious, 0, 0, "a", 0, 0},
      {Op::kPrevious, 0, 0, "-", -1, 0},      {Op::kPrevious, 0, zv::kInvalid, "-", -1, 0},
      {Op::kSeek, 15, 0, "b", 0, 0},          {Op::kSeekGreater, 20, 0, "d", 0, 0},
      {Op::kSeekLessEqual, 25, 0, "c", 0, 0}, {Op::kSeekLessEqual, 20, 0, "b", 0, 0},
      {Op::kSeekLessEqual, 99, 0, "d", 0, 0}, {Op::kSeekLess, 20, 0, "a", 0, 0},
      {Op::kSeekLess, 31, 0, "d", 0, 0},      {Op::kSeekLess, 10, 0, "-", -1, -1},
      {Op::kSeekEqual, 15, 0, "-", -1, -1},   {Op::kSeekGreater, 30, 0, "-", -1, -1},
      {Op::kSeek, 5, 0, "a", 0, 0},           {Op::kLast, 0, 0, "d", 0, 0},
      {Op::kNext, 0, 0, "-", 0, -1},          {Op::kNext, 0, zv::kInvalid, "-", 0, -1},
      {Op::kLast, 0, 0, "d", 0, 0},           {Op::kSeekLess, 30, 0, "c", 0, 0},
      {Op::kFirst, 0, 0, "a", 0, 0},          {Op::kNext, 0, 0, "b", 0, 0},
  };
  const int16_t h = TenTwentyTwentyThirty();
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    int16_t status = 99;
    Apply(h, s.op, s.key, status);
    EXPECT_EQ(status, s.status) << "step " << i;
    EXPECT_EQ(CurrentName(h), s.name) << "step " << i;
    EXPECT_EQ(ZvBof(h), s.bof) << "step " << i;
    EXPECT_EQ(ZvEof(h), s.eof) << "step " << i;
  }
}

TEST_F(NavigateTest, KeyOrderAcrossManyLeavesBothWays) {
  const int16_t h = CreatePeople("many.dat", false);
  // Enough keys for several leaves, inserted out of order, every third key twice.
  const std::vector<int32_t> expected = InsertManyKeys(h, 0, 3);
  EXPECT_EQ(KeysInOrder(h), expected);
  EXPECT_EQ(WalkKeys(h, false, [&](bool forward) { return Move(h, forward); }), expected);

  // Seek-greater from every key, including the last key of each leaf, lands on the next key.
  int16_t status = 0;
  for (int32_t key = 0; key + 1 < 1500; ++key) {
    ZvSeekGreater(h, KeyBytes(key), status);
    PeopleRecord r{};
    ZvRetrieve(h, r, zv::kOptionPlain, status);
    ASSERT_EQ(status, zv::kOk) << key;
    ASSERT_EQ(KeyOf(r), key + 1);
  }
}

TEST_F(NavigateTest, EmptyIndexAndEmptyFileSetBothFlags) {
  const int16_t h = CreatePeople("empty.dat");
  for (const char* index : {"", "ByKey"}) {
    int16_t status = 99;
    ZvSetIndex(h, index, status);
    EXPECT_EQ(status, zv::kOk) << index;
    for (Op op : {Op::kFirst, Op::kLast}) {
      Apply(h, op, 0, status);
      EXPECT_EQ(status, zv::kOk) << index;
      EXPECT_EQ(ZvCurrentPosition(h), 0) << index;
      EXPECT_EQ(ZvBof(h), -1) << index;
      EXPECT_EQ(ZvEof(h), -1) << index;
    }
  }
}

TEST_F(NavigateTest, PhysicalOrderSkipsABlockWhoseRecordsWereDeleted) {
  const int16_t h = CreatePeople("phys.dat");
  const int32_t slots = (ZvBlockSize(h) - 20) / (kPeopleRecord + 16);
  std::vector<int32_t> positions;
  for (int32_t i = 0; i < slots + 3; ++i)
    positions.push_back(InsertPerson(h, i));
  // The first block is full, the second holds three records. Empty the first block.
  int16_t status = 0;
  for (int32_t i = 0; i < slots; ++i) {
    ZvGoToRecord(h, positions[static_cast<size_t>(i)], status);
    ASSERT_EQ(status, zv::kOk);
    ZvDelete(h, status);
    ASSERT_EQ(status, zv::kOk) << i;
  }
  ZvSetIndex(h, "", status);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{slots, slots + 1, slots + 2}));
  EXPECT_EQ(ZvRecordCount(h), 3);
}

// Each handle's cursor takes its leaf again at every step: a step between leaves reads nothing left
// behind by another handle's walk of another index (here the ById leaf of record 1, whose keys are below
// every ByKey key after the first leaf).
TEST_F(NavigateTest, StepsAcrossLeavesBesideAnotherHandlesSeeks) {
  const int16_t walker = CreatePeople("beside.dat");
  const std::vector<int32_t> expected = InsertManyKeys(walker, 1000);
  int16_t other = 0;
  int16_t status = 0;
  ZvOpen(dir_.Path("beside.dat"), other, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(other, "ById", status);
  ASSERT_EQ(status, zv::kOk);
  const auto step = [&](bool forward) {
    int16_t st = 0;
    ZvSeekEqual(other, KeyBytes(1), st);
    return st != zv::kOk ? st : Move(walker, forward);
  };
  EXPECT_EQ(WalkKeys(walker, true, step), expected);
  EXPECT_EQ(WalkKeys(walker, false, step), expected);
}

// A move whose first attempt without a lock is thrown away (another open of the file wrote meanwhile)
// starts again from the cursor before it, also where that attempt had stepped into the next leaf.
TEST_F(NavigateTest, AMoveWhoseFirstAttemptIsThrownAwayStepsAgainFromItsLeaf) {
  const int16_t h = CreatePeople("again.dat", false);
  const std::vector<int32_t> expected = InsertManyKeys(h, 0);
  int16_t writer = 0;
  int16_t status = 0;
  ZvOpen(dir_.Path("again.dat"), writer, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(writer, "ByKey", status);
  ZvSeekEqual(writer, KeyBytes(0), status);
  PeopleRecord written{};
  ZvRetrieve(writer, written, zv::kOptionPlain, status);
  ASSERT_EQ(status, zv::kOk);
  int32_t writes = 0;
  const auto step = [&](bool forward) {
    int attempts = 0;
    return RunRead(h, [&] {
      const int16_t s = Move(h, forward);
      if (++attempts == 1) {
        // A change of a field outside the index: the handle's cursor stays valid.
        written = Person(0, "w" + std::to_string(++writes % 1000), IdOf(written));
        int16_t ws = 0;
        ZvUpdate(writer, written, zv::kOptionPlain, ws);
        EXPECT_EQ(ws, zv::kOk);
      }
      return s;
    });
  };
  EXPECT_EQ(WalkKeys(h, true, step), expected);
  EXPECT_EQ(WalkKeys(h, false, step), expected);
}

TEST_F(NavigateTest, CursorContinuesAfterAnotherHandleInserts) {
  const int16_t reader = TenTwentyTwentyThirty();
  int16_t writer = 0;
  int16_t status = 0;
  ZvOpen(dir_.Path("nav.dat"), writer, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSeekEqual(reader, KeyBytes(20), status);
  ASSERT_EQ(CurrentName(reader), "b");
  // Keys before, at and after the reader's place, one of them a third 20.
  for (auto [key, name] :
       std::vector<std::pair<int32_t, std::string>>{{15, "x"}, {20, "y"}, {25, "z"}, {5, "w"}}) {
    PeopleRecord r = Person(key, name);
    ZvInsert(writer, r, zv::kOptionPlain, status);
    ASSERT_EQ(status, zv::kOk);
  }
  std::vector<std::string> rest;
  for (ZvMoveNext(reader, status); status == zv::kOk && ZvCurrentPosition(reader) != 0;
       ZvMoveNext(reader, status)) {
    rest.push_back(CurrentName(reader));
  }
  EXPECT_EQ(status, zv::kOk);
  // A key's newest duplicate comes first in its list's element: "y" before "c".
  EXPECT_EQ(rest, (std::vector<std::string>{"y", "c", "z", "d"}));
}

}  // namespace
}  // namespace zolva::testing

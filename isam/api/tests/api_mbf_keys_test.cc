// Keys of the Microsoft Binary Format types through the public calls. The patterns whose exponent byte
// is 0 are keys of their own, ordered by sign, exponent byte and mantissa bits like every other pattern
// (the negative zero 00 00 80 00 before 00 00 00 00 before 01 00 00 00): a unique index takes each once,
// an index with duplicates files each in its own list, walks and every seek mode follow that order, and
// the file passes the structure checker.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/check/file_check.h"
#include "isam/check/index_check.h"
#include "isam/format/format.h"
#include "isam/storage/session.h"
#include "isam/testing/api_fixture.h"
#include "isam/tree/index_select.h"

namespace zolva::testing {
namespace {

// One MBF pattern: sign bit, exponent byte and mantissa (given as 0, 1 or every mantissa bit set).
enum class Mantissa { kZero, kOne, kAll };
struct Pattern {
  const char* what;
  bool negative;
  uint8_t exponent;
  Mantissa mantissa;
};

// In ascending key order: normal values on both sides of the exponent-0 patterns.
const std::vector<Pattern> kAscending = {
    {"-1.0", true, 0x81, Mantissa::kZero},
    {"negative, exponent 1, mantissa 1", true, 0x01, Mantissa::kOne},
    {"negative, exponent 1", true, 0x01, Mantissa::kZero},
    {"negative, exponent 0, every mantissa bit", true, 0x00, Mantissa::kAll},
    {"negative, exponent 0, mantissa 1", true, 0x00, Mantissa::kOne},
    {"negative zero", true, 0x00, Mantissa::kZero},
    {"zero", false, 0x00, Mantissa::kZero},
    {"exponent 0, mantissa 1", false, 0x00, Mantissa::kOne},
    {"exponent 0, every mantissa bit", false, 0x00, Mantissa::kAll},
    {"exponent 1", false, 0x01, Mantissa::kZero},
    {"exponent 1, mantissa 1", false, 0x01, Mantissa::kOne},
    {"1.0", false, 0x81, Mantissa::kZero},
};

// The field's bytes: `compared` bytes of the pattern (exponent last, sign in bit 7 of the byte before),
// then `filler` in the bytes that the type does not compare.
std::vector<uint8_t> Encode(const Pattern& p, int32_t compared, int32_t length, uint8_t filler) {
  const int mantissa_bits = 8 * (compared - 1) - 1;
  uint64_t bits = 0;
  if (p.mantissa == Mantissa::kOne) bits = 1;
  if (p.mantissa == Mantissa::kAll) bits = (uint64_t{1} << mantissa_bits) - 1;
  if (p.negative) bits |= uint64_t{1} << mantissa_bits;
  bits |= static_cast<uint64_t>(p.exponent) << (8 * (compared - 1));
  std::vector<uint8_t> out(static_cast<size_t>(length), filler);
  for (int32_t i = 0; i < compared; ++i)
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
  return out;
}

struct MbfType {
  const char* what;
  int16_t type;
  int32_t compared;  // bytes the comparison reads
};
const std::vector<MbfType> kTypes = {
    {"type 8", 8, 4}, {"type 9", 9, 4}, {"type 10", 10, 4}, {"single (11)", 11, 4}, {"double (12)", 12, 8},
};

enum class Seek { kEqual, kSeek, kGreater, kLessEqual, kLess };
constexpr Seek kSeeks[] = {Seek::kEqual, Seek::kSeek, Seek::kGreater, Seek::kLessEqual, Seek::kLess};
const char* SeekName(Seek s) {
  switch (s) {
    case Seek::kEqual:
      return "SeekEqual";
    case Seek::kSeek:
      return "Seek";
    case Seek::kGreater:
      return "SeekGreater";
    case Seek::kLessEqual:
      return "SeekLessEqual";
    case Seek::kLess:
      return "SeekLess";
  }
  return "?";
}

class MbfKeyTest : public ApiTest {
 protected:
  // A database of records (Id, Value) with one index over Value; value_length receives the field's length.
  int16_t Create(const std::string& name, const MbfType& t, bool unique) {
    std::vector<FieldDesc> fields = {FieldDesc::Make("Id", zv::kFieldAutoIncrement),
                                     FieldDesc::Make("Value", t.type)};
    int32_t block_size = -1;
    int32_t initial_size = 0;
    int16_t handle = 0;
    int16_t status = 0;
    ZvCreate(dir_.Path(name), block_size, initial_size, fields, 0, handle, status);
    EXPECT_EQ(status, zv::kOk) << "create";
    value_length_ = fields[1].FieldLen;
    EXPECT_GE(value_length_, t.compared);
    const std::vector<std::string> key{"Value"};
    ZvCreateIndex(handle, "ByValue", unique ? -1 : 0, key, status);
    EXPECT_EQ(status, zv::kOk) << "index";
    ZvSetIndex(handle, "ByValue", status);
    EXPECT_EQ(status, zv::kOk);
    return handle;
  }

  int32_t Insert(int16_t handle, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> record(4 + value.size(), 0);
    std::copy(value.begin(), value.end(), record.begin() + 4);
    int16_t status = 0;
    ZvInsert(handle, record, zv::kOptionPlain, status);
    EXPECT_EQ(status, zv::kOk) << "insert";
    return status == zv::kOk ? LoadLong(record, 0) : 0;
  }

  // The Id of the current record, nullopt without one.
  std::optional<int32_t> CurrentId(int16_t handle) {
    if (ZvCurrentPosition(handle) == 0) return std::nullopt;
    std::vector<uint8_t> record(4 + static_cast<size_t>(value_length_));
    int16_t status = 0;
    ZvRetrieve(handle, record, zv::kOptionPlain, status);
    EXPECT_EQ(status, zv::kOk);
    return LoadLong(record, 0);
  }

  std::vector<int32_t> Walk(int16_t handle, bool forwards) {
    std::vector<int32_t> ids;
    int16_t status = 0;
    forwards ? ZvMoveFirst(handle, status) : ZvMoveLast(handle, status);
    for (int guard = 0; status == zv::kOk && guard < 1000; ++guard) {
      const std::optional<int32_t> id = CurrentId(handle);
      if (!id) break;
      ids.push_back(*id);
      forwards ? ZvMoveNext(handle, status) : ZvMovePrevious(handle, status);
    }
    EXPECT_EQ(status, zv::kOk);
    return ids;
  }

  // The checker of the file's structures and of the index, as zvtool check runs them.
  std::vector<std::string> CheckerViolations(int16_t handle, const std::string& name) {
    std::vector<std::string> violations;
    EXPECT_EQ(SelectIndex(SelectedSession(), "ByValue"), zv::kOk);
    std::vector<IndexPair> pairs;
    EXPECT_EQ(CheckIndex(SelectedSession(), violations, &pairs), zv::kOk);
    ZvClose(handle);
    DosInit();
    int16_t dos = 0;
    EXPECT_EQ(DosOpenFile(dir_.Path(name), kShareDenyNone, dos), 0);
    FileCheckResult structure;
    EXPECT_EQ(CheckFileStructure(dos, violations, &structure), 0);
    DosCloseFile(dos);
    std::vector<std::pair<std::vector<uint8_t>, BlockPos>> plain;
    for (const IndexPair& p : pairs)
      plain.emplace_back(p.key, p.record);
    EXPECT_EQ(structure.indexes.size(), 1u);
    if (!structure.indexes.empty())
      CompareIndexWithRecords(structure.indexes[0], structure.records, plain, violations);
    return violations;
  }

  // Stores `copies` records of every pattern whose entry in `stored` is true (round by round, each round
  // in a scrambled order), then walks both ways and seeks every pattern with every mode.
  void RunTable(int16_t handle, const MbfType& t, int copies, const std::vector<bool>& stored);

  int32_t value_length_ = 0;
};

void MbfKeyTest::RunTable(int16_t handle, const MbfType& t, int copies, const std::vector<bool>& stored) {
  const size_t n = kAscending.size();
  // ids[i]: the records of pattern i in key order: the first inserted, then the newest first.
  std::vector<std::vector<int32_t>> ids(n);
  for (int round = 0; round < copies; ++round) {
    for (size_t step = 0; step < n; ++step) {
      const size_t i = (step * 5 + 3) % n;  // 5 and 12 share no factor: every pattern once per round
      if (!stored[i]) continue;
      const int32_t id =
          Insert(handle, Encode(kAscending[i], t.compared, value_length_, uint8_t(0x11 * round)));
      if (ids[i].empty())
        ids[i].push_back(id);
      else
        ids[i].insert(ids[i].begin() + 1, id);
    }
  }
  std::vector<int32_t> expected;
  for (const auto& list : ids)
    expected.insert(expected.end(), list.begin(), list.end());
  EXPECT_EQ(Walk(handle, true), expected);
  EXPECT_EQ(Walk(handle, false), std::vector<int32_t>(expected.rbegin(), expected.rend()));

  const auto first_of = [&](size_t from, int direction) -> std::optional<int32_t> {
    for (size_t i = from; i < n; i += static_cast<size_t>(direction)) {
      if (!ids[i].empty()) return direction > 0 ? ids[i].front() : ids[i].back();
    }
    return std::nullopt;
  };
  for (size_t k = 0; k < n; ++k) {
    for (Seek s : kSeeks) {
      std::optional<int32_t> want;
      switch (s) {
        case Seek::kEqual:
          if (!ids[k].empty()) want = ids[k].front();
          break;
        case Seek::kSeek:
          want = first_of(k, 1);
          break;
        case Seek::kGreater:
          want = first_of(k + 1, 1);
          break;
        case Seek::kLessEqual:
          want = !ids[k].empty() ? std::optional<int32_t>(ids[k].front())
                                 : (k > 0 ? first_of(k - 1, -1) : std::nullopt);
          break;
        case Seek::kLess:
          want = k > 0 ? first_of(k - 1, -1) : std::nullopt;
          break;
      }
      // The bytes that the type does not compare differ from every stored record's.
      const std::vector<uint8_t> key = Encode(kAscending[k], t.compared, value_length_, 0xEE);
      int16_t status = 99;
      switch (s) {
        case Seek::kEqual:
          ZvSeekEqual(handle, key, status);
          break;
        case Seek::kSeek:
          ZvSeek(handle, key, status);
          break;
        case Seek::kGreater:
          ZvSeekGreater(handle, key, status);
          break;
        case Seek::kLessEqual:
          ZvSeekLessEqual(handle, key, status);
          break;
        case Seek::kLess:
          ZvSeekLess(handle, key, status);
          break;
      }
      SCOPED_TRACE(std::string(SeekName(s)) + " " + kAscending[k].what);
      EXPECT_EQ(status, zv::kOk);
      EXPECT_EQ(CurrentId(handle), want);
      if (!want) {
        EXPECT_EQ(ZvBof(handle), -1);
        EXPECT_EQ(ZvEof(handle), -1);
      }
    }
  }
}

TEST_F(MbfKeyTest, ExponentZeroPatternsAreKeysOfTheirOwnInTheThreeStepOrder) {
  struct Case {
    const char* what;
    bool unique;
    int copies;
    std::vector<bool> stored;  // per entry of kAscending
  };
  const std::vector<bool> all(kAscending.size(), true);
  // Some patterns left out, so that the seeks also look for keys between the stored ones.
  const std::vector<bool> some = {true, false, true, true, false, true, true, true, false, true, true, false};
  const std::vector<Case> cases = {
      {"unique index, every pattern", true, 1, all},
      {"unique index, some patterns", true, 1, some},
      {"duplicates, every pattern three times", false, 3, all},
      {"duplicates, some patterns twice", false, 2, some},
  };
  int file = 0;
  for (const MbfType& t : kTypes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t.what) + ", " + c.what);
      const std::string name = "mbf" + std::to_string(file++) + ".dat";
      const int16_t handle = Create(name, t, c.unique);
      RunTable(handle, t, c.copies, c.stored);
      const std::vector<std::string> violations = CheckerViolations(handle, name);
      EXPECT_TRUE(violations.empty()) << violations.front();
    }
  }
}

TEST_F(MbfKeyTest, AUniqueIndexRefusesOnlyTheSamePattern) {
  // Equal compared bytes are one key whatever the bytes after them hold; a different exponent-0
  // pattern is another key.
  const int16_t handle = Create("refuse.dat", kTypes[0], true);
  const Pattern zero = {"zero", false, 0, Mantissa::kZero};
  const Pattern negative_zero = {"negative zero", true, 0, Mantissa::kZero};
  Insert(handle, Encode(zero, 4, value_length_, 0x00));
  Insert(handle, Encode(negative_zero, 4, value_length_, 0x00));
  std::vector<uint8_t> record(4 + static_cast<size_t>(value_length_), 0);
  const std::vector<uint8_t> again = Encode(zero, 4, value_length_, 0x77);
  std::copy(again.begin(), again.end(), record.begin() + 4);
  int16_t status = 0;
  ZvInsert(handle, record, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kDuplicateKey);
  EXPECT_EQ(ZvRecordCount(handle), 2);
}

}  // namespace
}  // namespace zolva::testing

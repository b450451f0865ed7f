// The benchmark's test record and the random data generated for each operation.
//
// Test record (118 bytes), in field order
//   OFFSET WIDTH FIELD       TYPE                      CONTENT
//   0      30    LastName    15 text, no case          "Last " + letter + decimal image of n
//   30     30    FirstName   15                        "First " + letter + decimal image of n
//   60     4     Auto        3 auto-increment (int32)  a
//   64     4     Float       6 IEEE single             f
//   68     30    Text        15                        "Text" + letter + decimal image of n
//   98     20    Operation   15                        test letter, date and time, cut to 20
// Text fields are blank-padded and cut to their length.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zvbench {

namespace record {
inline constexpr size_t kLastName = 0;
inline constexpr size_t kFirstName = 30;
inline constexpr size_t kAuto = 60;
inline constexpr size_t kFloat = 64;
inline constexpr size_t kText = 68;
inline constexpr size_t kOperation = 98;
inline constexpr size_t kSize = 118;
inline constexpr size_t kNameWidth = 30;
inline constexpr size_t kTextWidth = 30;
inline constexpr size_t kOperationWidth = 20;
}  // namespace record

using TestRecord = std::array<uint8_t, record::kSize>;

// The fields of the test database, in order: name, type code, length.
struct FieldSpec {
  std::string_view name;
  int16_t type;
  int32_t length;
};
inline constexpr std::array<FieldSpec, 6> kFields{{
    {"LastName", 15, 30},
    {"FirstName", 15, 30},
    {"Auto", 3, 4},
    {"Float", 6, 4},
    {"Text", 15, 30},
    {"Operation", 15, 20},
}};

// The four indexes, numbered 1..4 on the command line (0 is physical order, "Null").
struct IndexSpec {
  std::string_view name;  // as created: the last three are blank-padded to 30 characters
  std::string_view fields[2];
  int field_count;
};
inline constexpr std::array<IndexSpec, 4> kIndexes{{
    {"Full Name", {"LastName", "FirstName"}, 2},
    {"Auto                          ", {"Auto", ""}, 1},
    {"Float                         ", {"Float", ""}, 1},
    {"Text                          ", {"Text", ""}, 1},
}};

// The values drawn for one operation.
struct TestData {
  float r = 0;        // in [0, 1)
  int32_t n = 0;      // floor(r * 1000000)
  int32_t a = 0;      // floor(R * r + 1) - 1, 0 when R is 0
  float f = 0;        // r + n, negated when n mod 10 is 0
  char letter = 'A';  // 'A' + n mod 26
};

// The pseudo-random generator: a 24-bit linear congruential sequence, so that every value is exact in
// single precision and lies in [0, 1).
class RandomSequence {
 public:
  explicit RandomSequence(uint32_t seed = 0) { Seed(seed); }
  void Seed(uint32_t seed) { state_ = seed & 0xFFFFFF; }
  float Next();

 private:
  uint32_t state_ = 0;
};

// A seed from the time of day (seconds since midnight), or from ZVBENCH_SEED when it is set.
uint32_t SeedFromTimeOfDay(double seconds_since_midnight);
uint32_t ChooseSeed();

TestData DrawTestData(RandomSequence& random, int32_t records_before);

// "MM-DD-YYYY" and "HH:MM:SS" of the host's local time now.
std::string DateImage();
std::string TimeImage();

// Fills every field of the record from the data (Operation from the test letter, date and time).
void FillRecord(std::span<uint8_t> rec, const TestData& data, char test, std::string_view date,
                std::string_view time);

// Field access on a test record.
void StoreTextField(std::span<uint8_t> rec, size_t at, size_t width, std::string_view text);
std::string LoadTextField(std::span<const uint8_t> rec, size_t at, size_t width);  // as stored, padded
int32_t LoadInt32(std::span<const uint8_t> rec, size_t at);
void StoreInt32(std::span<uint8_t> rec, size_t at, int32_t value);
float LoadSingle(std::span<const uint8_t> rec, size_t at);
void StoreSingle(std::span<uint8_t> rec, size_t at, float value);

// The key of index 1..4 taken from a record: the index's fields end to end.
std::string_view KeyBytes(std::span<const uint8_t> rec, int index);

}  // namespace zvbench

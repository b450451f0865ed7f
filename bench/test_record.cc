/*
 * Generates the random values for one operation and lays them out as the bytes of a record. A seed
 * starts a RandomSequence, DrawTestData takes one number from it and derives the other values, and
 * FillRecord writes them through the Store functions; the Load functions and KeyBytes read the
 * same offsets back. Equal seeds and equal numbers of draws give equal random numbers. Offsets are
 * not checked against the span, so callers must pass a full record.
 */
#include "bench/test_record.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bench/console_numbers.h"
#include "platform/clock.h"

namespace zvbench {

float RandomSequence::Next() {
  // The 32-bit product may wrap, which does no harm because only the low 24 bits are kept. The
  // largest state, 16777215, still gives a result below 1.
  state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFF;
  return static_cast<float>(state_) / 16777216.0f;
}

uint32_t SeedFromTimeOfDay(double seconds_since_midnight) {
  // Hundredths of a second since midnight, spread over the 24 bits of the state.
  auto hundredths = static_cast<uint32_t>(seconds_since_midnight * 100.0);
  // The product wraps at 32 bits and its upper 24 bits become the seed, so neighbouring times give
  // seeds far apart.
  return (hundredths * 2654435761u) >> 8;
}

uint32_t ChooseSeed() {
  // A variable that is set but empty counts as unset; text that does not start with a number gives
  // seed 0.
  if (const char* fixed = std::getenv("ZVBENCH_SEED"); fixed != nullptr && *fixed != '\0')
    return static_cast<uint32_t>(std::strtoul(fixed, nullptr, 10));
  return SeedFromTimeOfDay(platform::TimeOfDay());
}

TestData DrawTestData(RandomSequence& random, int32_t records_before) {
  TestData d;
  d.r = random.Next();
  d.n = static_cast<int32_t>(std::floor(static_cast<double>(d.r) * 1000000.0));
  // With 250 records and r = 0.5 this is floor(126) - 1 = 125; the result stays within 0 to 249.
  d.a = records_before > 0
            ? static_cast<int32_t>(std::floor(static_cast<double>(records_before) * d.r + 1.0)) - 1
            : 0;
  d.f = d.r + static_cast<float>(d.n);
  // For r = 0.5, n is 500000, so f becomes -500000.5 and the letter is 'U' (500000 mod 26 is 20).
  if (d.n % 10 == 0) d.f = -d.f;
  d.letter = static_cast<char>('A' + d.n % 26);
  return d;
}

namespace {
std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}
}  // namespace

std::string DateImage() {
  std::tm t = LocalNow();
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buffer;
}

std::string TimeImage() {
  std::tm t = LocalNow();
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

void StoreTextField(std::span<uint8_t> rec, size_t at, size_t width, std::string_view text) {
  for (size_t i = 0; i < width; ++i)
    rec[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

std::string LoadTextField(std::span<const uint8_t> rec, size_t at, size_t width) {
  return std::string(reinterpret_cast<const char*>(rec.data() + at), width);
}

int32_t LoadInt32(std::span<const uint8_t> rec, size_t at) {
  uint32_t v = 0;
  // Going from the highest byte down reads the value as little-endian on any host.
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | rec[at + static_cast<size_t>(i)];
  return static_cast<int32_t>(v);
}

void StoreInt32(std::span<uint8_t> rec, size_t at, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i)
    rec[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

float LoadSingle(std::span<const uint8_t> rec, size_t at) {
  return std::bit_cast<float>(static_cast<uint32_t>(LoadInt32(rec, at)));
}

void StoreSingle(std::span<uint8_t> rec, size_t at, float value) {
  // Stores the bit pattern, not a converted number: 1.0 becomes the bytes 00 00 80 3F.
  StoreInt32(rec, at, static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

void FillRecord(std::span<uint8_t> rec, const TestData& data, char test, std::string_view date,
                std::string_view time) {
  const std::string letter(1, data.letter);
  const std::string number = DecimalImage(data.n);
  StoreTextField(rec, record::kLastName, record::kNameWidth, "Last " + letter + number);
  StoreTextField(rec, record::kFirstName, record::kNameWidth, "First " + letter + number);
  StoreInt32(rec, record::kAuto, data.a);
  StoreSingle(rec, record::kFloat, data.f);
  StoreTextField(rec, record::kText, record::kTextWidth, "Text" + letter + number);
  StoreTextField(rec, record::kOperation, record::kOperationWidth,
                 std::string(1, test) + " " + std::string(date) + " " + std::string(time));
}

// Returns a view into the record, valid only while those bytes live. An index outside 1 to 4 gives
// an empty view.
std::string_view KeyBytes(std::span<const uint8_t> rec, int index) {
  const char* base = reinterpret_cast<const char*>(rec.data());
  switch (index) {
    case 1:
      return {base + record::kLastName, 2 * record::kNameWidth};  // LastName, FirstName adjoin
    case 2:
      return {base + record::kAuto, 4};
    case 3:
      return {base + record::kFloat, 4};
    case 4:
      return {base + record::kText, record::kTextWidth};
    default:
      return {};
  }
}

}  // namespace zvbench

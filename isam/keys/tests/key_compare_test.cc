/*
 * Checks the key functions of key_compare.h against answers obtained independently of them. Small
 * encoders turn numbers and text into the little-endian byte runs a record would hold, and the
 * runs go to TypedCompare directly or are placed in records that BuildKey cuts into keys for
 * CompareKeys. Expected results come from four sources: hand-written tables, lists in ascending
 * order, reference decoders applied to random runs, and the order produced by the system's sort
 * program. The random tests share one seed source, which an environment variable can fix, and they
 * put the seed in their failure trace.
 */
#include "isam/keys/key_compare.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolva {
namespace {

using Bytes = std::vector<uint8_t>;

// --- Encoders written from the formats' definitions -------------------------------------------------

// The low `length` bytes of value; bytes beyond the eighth hold `fill`.
Bytes LittleEndian(uint64_t value, int length, uint8_t fill = 0) {
  // The fill byte goes in first and the loop then overwrites at most eight bytes, so a longer run
  // keeps the fill in its upper end. LittleEndian(1, 10) is 01 followed by nine zero bytes.
  Bytes out(static_cast<size_t>(length), fill);
  // Stopping at the eighth byte keeps the shift at 56 or less; shifting a 64-bit value by 64 or
  // more is undefined.
  for (int i = 0; i < length && i < 8; ++i)
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  return out;
}

// Two's complement, sign-extended to any length.
Bytes Int(int64_t value, int length) {
  // The fill carries the sign past the eighth byte: Int(-2, 10) is FE followed by nine FF bytes.
  // For shorter lengths the upper bytes are simply cut off, so the value must fit: Int(-2, 2) is
  // FE FF.
  return LittleEndian(static_cast<uint64_t>(value), length, value < 0 ? 0xFF : 0x00);
}

Bytes Single(float value) {
  // The bit pattern is taken unchanged, so the sign of -0 and the infinities survive. 1.0f is
  // 0x3F800000 and gives 00 00 80 3F.
  return LittleEndian(std::bit_cast<uint32_t>(value), 4);
}
Bytes Double(double value) {
  return LittleEndian(std::bit_cast<uint64_t>(value), 8);
}
Bytes Text(const std::string& text) {
  // The run holds exactly the characters of the string, with no terminating zero, so its size is
  // the length to compare.
  return Bytes(text.begin(), text.end());
}

// Microsoft Binary Format from an IEEE value: the exponent byte is the IEEE exponent + 2 on a bias of
// 129 (IEEE 1.m x 2^(E-127) is 0.1m x 2^(e-128)), the sign moves to bit 7 of the byte below the
// exponent, the mantissa bits keep their places below it. Zero is exponent 0.
Bytes MbfSingle(float value) {
  // Worked through for -2.5f, bits 0xC0200000: sign 1, exponent 128, mantissa 0x200000. The
  // exponent byte becomes 130 = 0x82, the byte below it 0x80 | 0x20 = 0xA0, and the run is 00 00
  // A0 82.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t sign = bits >> 31;
  const uint32_t exponent = (bits >> 23) & 0xFF;
  const uint32_t mantissa = bits & 0x7FFFFF;
  // Subnormal values have exponent 0 as well and become zero here, and -0.0f loses its sign. Tests
  // that need a negative zero or an exponent-0 mantissa therefore write the bytes out.
  if (exponent == 0) return Bytes{0, 0, 0, 0};
  // The largest IEEE exponent that fits is 253; 254 + 2 would wrap to 0 in the byte and turn a
  // huge value into an exponent-0 pattern.
  EXPECT_LE(exponent + 2, 255u) << "value out of the format's range";
  return Bytes{static_cast<uint8_t>(mantissa), static_cast<uint8_t>(mantissa >> 8),
               static_cast<uint8_t>((sign << 7) | (mantissa >> 16)), static_cast<uint8_t>(exponent + 2)};
}

// The double has 55 mantissa bits (the IEEE double's 52 moved up by 3) and the same one-byte exponent.
Bytes MbfDouble(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint64_t sign = bits >> 63;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  // Shifting by 3 lines the 52 bits up with the top of the 55-bit field; the three lowest bits are
  // zero in every encoded value.
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) << 3;
  if (exponent == 0) return Bytes(8, 0);
  // Rebases from 1023 to 129: 1.0 has exponent 1023 and gets 129 = 0x81. The range is far narrower
  // than the IEEE double's, hence the check that follows.
  const int mbfExponent = exponent - 1023 + 129;
  EXPECT_TRUE(mbfExponent >= 1 && mbfExponent <= 255) << "value out of the format's range";
  // Seven bytes hold 56 bits, one more than the mantissa has. The free top bit of byte 6 is where
  // the next line puts the sign, and the exponent is appended as byte 7.
  Bytes out = LittleEndian(mantissa, 7);
  out[6] = static_cast<uint8_t>((sign << 7) | (mantissa >> 48));
  out.push_back(static_cast<uint8_t>(mbfExponent));
  return out;
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  // Two hex digits, a blank and the terminating zero fill the four characters exactly.
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out;
}

int Compare(const Bytes& a, const Bytes& b, int32_t length, int16_t type) {
  // The length is passed on without being checked against the vectors. A case must supply at least
  // as many bytes as its type reads for that length.
  return TypedCompare(a.data(), b.data(), length, type);
}

// Works on whatever has < and >: integers, long doubles, strings, and byte vectors, which compare
// lexicographically. The random test relies on the last of these for integers longer than eight
// bytes.
int Sign(auto x, auto y) {
  return x < y ? -1 : (x > y ? 1 : 0);
}

// --- Single comparisons ---------------------------------------------------------------------------------

struct PairCase {
  const char* what;
  int16_t type;
  // May differ from the size of the runs: the length-0 cases still carry one differing byte, which
  // must not influence the result.
  int32_t length;
  Bytes a, b;
  int expected;  // TypedCompare(a, b); swapping the runs must give its negation
};

TEST(TypedCompareTest, PairsOfEveryType) {
  // These two runs agree in their first four bytes and differ from the fifth on. As a type 8 field
  // of 10 bytes they must compare equal.
  const Bytes ten0{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Bytes ten1{1, 2, 3, 4, 9, 9, 9, 9, 9, 9};
  // The Microsoft Binary Format rows are written as literal bytes instead of going through the
  // encoders, because the encoders cannot produce a negative zero or a mantissa under exponent 0.
  const std::vector<PairCase> cases = {
      {"type 0 never orders", 0, 2, {1, 2}, {2, 1}, 0},
      {"unsigned: the last byte is the most significant", 1, 2, {0x01, 0x02}, {0x02, 0x01}, 1},
      {"unsigned: bytes are unsigned", 1, 1, {0x80}, {0x7F}, 1},
      {"unsigned: high byte decides over low bytes", 1, 3, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0x01}, -1},
      {"unsigned: 9 bytes, difference in the lowest", 1, 9, Int(2, 9), Int(1, 9), 1},
      {"unsigned: 9 bytes, the highest byte decides", 1, 9,
       Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2}, -1},
      {"unsigned: 16 bytes equal", 1, 16, Bytes(16, 0xAB), Bytes(16, 0xAB), 0},
      {"unsigned: length 0 is equal", 1, 0, {1}, {2}, 0},
      {"signed 1 byte: -1 before 1", 2, 1, {0xFF}, {0x01}, -1},
      {"signed 2 bytes: -2 before -1", 2, 2, Int(-2, 2), Int(-1, 2), -1},
      {"signed 3 bytes: -65536 before -255", 2, 3, Int(-65536, 3), Int(-255, 3), -1},
      {"signed 3 bytes: most negative before most positive", 2, 3, Int(-8388608, 3), Int(8388607, 3), -1},
      {"signed 10 bytes: negative before positive", 2, 10, Bytes(10, 0xFF), Bytes(10, 0x00), -1},
      {"signed 10 bytes: two negatives, lowest byte decides", 2, 10,
       Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(10, 0xFF), -1},
      {"signed: length 0 is equal", 2, 0, {0xFF}, {0x01}, 0},
      {"auto-increment: -1 before 5", 3, 4, Int(-1, 4), Int(5, 4), -1},
      {"auto-increment: -1000 before -1", 3, 4, Int(-1000, 4), Int(-1, 4), -1},
      {"auto-increment: length 0 is equal", 3, 0, {0xFF}, {0x01}, 0},
      {"int16: -1 before 0", 4, 2, Int(-1, 2), Int(0, 2), -1},
      {"int16: 32767 after -32768", 4, 2, Int(32767, 2), Int(-32768, 2), 1},
      {"int16: only 2 bytes count whatever the length", 4, 4, {5, 0, 1, 0}, {5, 0, 9, 9}, 0},
      {"int32: -2 before -1", 5, 4, Int(-2, 4), Int(-1, 4), -1},
      {"int32: minimum before maximum", 5, 4, Int(INT32_MIN, 4), Int(INT32_MAX, 4), -1},
      {"int32: only 4 bytes count whatever the length",
       5,
       8,
       {1, 0, 0, 0, 7, 7, 7, 7},
       {1, 0, 0, 0, 0, 0, 0, 0},
       0},
      {"int64: -2 before -1", 13, 8, Int(-2, 8), Int(-1, 8), -1},
      {"int64: minimum before maximum", 13, 8, Int(INT64_MIN, 8), Int(INT64_MAX, 8), -1},
      {"int64: 2^32 after 2^32 - 1", 13, 8, Int(int64_t{1} << 32, 8), Int((int64_t{1} << 32) - 1, 8), 1},
      {"single: -0 before +0", 6, 4, Single(-0.0f), Single(0.0f), -1},
      {"single: +inf before a positive NaN", 6, 4, Single(INFINITY), LittleEndian(0x7FC00000, 4), -1},
      {"single: a negative NaN before -inf", 6, 4, LittleEndian(0xFFC00000, 4), Single(-INFINITY), -1},
      {"single: NaNs by their bits", 6, 4, LittleEndian(0x7FC00001, 4), LittleEndian(0x7FC00000, 4), 1},
      {"single: equal bits", 6, 4, Single(3.25f), Single(3.25f), 0},
      {"double: -0 before +0", 7, 8, Double(-0.0), Double(0.0), -1},
      {"double: smallest subnormal after +0", 7, 8, LittleEndian(1, 8), Double(0.0), 1},
      {"double: +inf before a positive NaN", 7, 8, Double(INFINITY), Double(std::nan("")), -1},
      {"MBF single: 1.0 after -1.0", 11, 4, {0x00, 0x00, 0x00, 0x81}, {0x00, 0x00, 0x80, 0x81}, 1},
      {"MBF single: 1.0 after 0", 11, 4, {0x00, 0x00, 0x00, 0x81}, {0, 0, 0, 0}, 1},
      {"MBF single: -1.0 before 0", 11, 4, {0x00, 0x00, 0x80, 0x81}, {0, 0, 0, 0}, -1},
      {"MBF single: the negative zero before zero", 11, 4, {0x00, 0x00, 0x80, 0x00}, {0, 0, 0, 0}, -1},
      {"MBF single: exponent 0 with a mantissa after zero", 11, 4, {0x01, 0x00, 0x00, 0x00}, {0, 0, 0, 0}, 1},
      {"MBF single: exponent 0, two negatives by reversed mantissa",
       11,
       4,
       {0x12, 0x34, 0xD6, 0x00},
       {0x00, 0x00, 0x80, 0x00},
       -1},
      {"MBF single: exponent 0, negative mantissa before the negative zero",
       11,
       4,
       {0x01, 0x00, 0x80, 0x00},
       {0x00, 0x00, 0x80, 0x00},
       -1},
      {"MBF single: exponent 0 below exponent 1", 11, 4, {0xFF, 0xFF, 0x7F, 0x00}, {0, 0, 0, 0x01}, -1},
      {"MBF single: negative exponent 1 below negative exponent 0",
       11,
       4,
       {0x00, 0x00, 0x80, 0x01},
       {0xFF, 0xFF, 0xFF, 0x00},
       -1},
      {"type 9: the negative zero before zero",
       9,
       8,
       {0, 0, 0x80, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 9, 9, 9, 9},
       -1},
      {"MBF single: the sign byte's mantissa bits before the lower bytes",
       11,
       4,
       {0xFF, 0xFF, 0x00, 0x81},
       {0x00, 0x00, 0x01, 0x81},
       -1},
      {"type 8 compares like 11 on its first 4 bytes", 8, 10, ten0, ten1, 0},
      {"type 9 compares like 11", 9, 8, {0, 0, 0, 0x81, 1, 1, 1, 1}, {0, 0, 0x80, 0x81, 0, 0, 0, 0}, 1},
      {"type 10 compares like 11",
       10,
       10,
       {0, 0, 0x80, 0x81, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0},
       -1},
      {"MBF double: 1.0 after -1.0",
       12,
       8,
       {0, 0, 0, 0, 0, 0, 0x00, 0x81},
       {0, 0, 0, 0, 0, 0, 0x80, 0x81},
       1},
      {"MBF double: exponent 0 negative before zero", 12, 8, {1, 2, 3, 4, 5, 6, 0x87, 0x00}, Bytes(8, 0), -1},
      {"MBF double: the negative zero before zero", 12, 8, {0, 0, 0, 0, 0, 0, 0x80, 0x00}, Bytes(8, 0), -1},
      {"MBF double: exponent 0, the lowest mantissa byte counts",
       12,
       8,
       {1, 0, 0, 0, 0, 0, 0, 0x00},
       Bytes(8, 0),
       1},
      {"MBF double: exponent 0, two negatives by reversed mantissa",
       12,
       8,
       {2, 0, 0, 0, 0, 0, 0x80, 0x00},
       {1, 0, 0, 0, 0, 0, 0x80, 0x00},
       -1},
      {"MBF double: the lowest mantissa byte counts",
       12,
       8,
       {1, 0, 0, 0, 0, 0, 0, 0x81},
       {0, 0, 0, 0, 0, 0, 0, 0x81},
       1},
      {"text: a after B", 14, 1, Text("a"), Text("B"), 1},
      {"text: first difference decides", 14, 4, Text("abcz"), Text("abda"), -1},
      {"text: bytes are unsigned", 14, 1, {0xE9}, Text("z"), 1},
      {"text: length 0 is equal", 14, 0, Text("a"), Text("b"), 0},
      {"text without case: smith equals SMITH", 15, 5, Text("smith"), Text("SMITH"), 0},
      {"text without case: blank-padded shorter name first", 15, 6, Text("Smith "), Text("SMITHE"), -1},
      {"text without case: a after B", 15, 1, Text("a"), Text("B"), -1},
      {"text without case: underscore after a (folded to A)", 15, 1, Text("_"), Text("a"), 1},
      {"text without case: only ASCII letters fold", 15, 1, {0xE9}, {0xC9}, 1},
      {"text without case: length 0 is equal", 15, 0, Text("a"), Text("b"), 0},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (type " << c.type << ", a " << Hex(c.a) << ", b "
                                    << Hex(c.b) << ")");
    EXPECT_EQ(Compare(c.a, c.b, c.length, c.type), c.expected);
    // The swapped call catches a comparison that is right in one direction only, and the call with
    // the same run twice checks that every type in the table finds a run equal to itself.
    EXPECT_EQ(Compare(c.b, c.a, c.length, c.type), -c.expected);
    EXPECT_EQ(Compare(c.a, c.a, c.length, c.type), 0);
  }
}

TEST(TypedCompareTest, RunsShorterThanTheirTypeAreNeverReadPastTheirEnd) {
  // Exactly sized heap buffers: the sanitizer build reports any read past them.
  for (int16_t type = 4; type <= 13; ++type) {
    // Gives 2 for type 4, 8 for types 7, 12 and 13, and 4 for the rest, so type 4 is tried with
    // lengths 0 and 1 and a double with 0 to 7.
    const int32_t width = FixedKeyTypeWidth(type);
    // A width of 0 would leave the inner loop without a single pass, and the test would succeed
    // having compared nothing.
    ASSERT_GT(width, 0) << "type " << type;
    for (int32_t length = 0; length < width; ++length) {
      auto a = std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1);
      auto b = std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1);
      // The two runs are filled with different bytes, so for a non-empty run the expected 0 has to
      // come from the length check and not from equal contents.
      std::memset(a.get(), 0x11, static_cast<size_t>(length));
      std::memset(b.get(), 0x99, static_cast<size_t>(length));
      EXPECT_EQ(TypedCompare(a.get(), b.get(), length, type), 0) << "type " << type << " length " << length;
    }
  }
}

TEST(TypedCompareTest, TypesOutsideTheKeyTypesReportTheFirstRunGreater) {
  const Bytes a{1, 2, 3, 4, 5, 6, 7, 8};
  for (int16_t type : {int16_t{16}, int16_t{100}, int16_t{32767}, int16_t{-1}, int16_t{-32768}}) {
    // The same run is passed twice and still has to give 1. The result for such a type is not
    // antisymmetric, so the swapped check of the pair table would not hold here.
    EXPECT_EQ(Compare(a, a, 8, type), 1) << "type " << type;
  }
  // The range steps over both ends of the valid types. Type 0 is refused as a key type although
  // TypedCompare accepts it and returns 0.
  for (int t = -2; t <= 17; ++t) {
    const auto type = static_cast<int16_t>(t);
    EXPECT_EQ(IsValidKeyType(type), t >= 1 && t <= 15) << "type " << t;
  }
}

// --- Orders
// -------------------------------------------------------------------------------------------------

struct OrderCase {
  const char* what;
  int16_t type;
  int32_t length;
  // An item's position is its rank, so two equal items must not appear: the test expects 0 only
  // for an item against itself.
  std::vector<Bytes> ascending;  // strictly ascending
};

TEST(TypedCompareTest, ValuesSortInTheirNumericOrder) {
  // The spread covers both signs, zero, values that differ in the exponent (1.0 and 2.0) and
  // values that differ only in the mantissa (1.0 and 1.5). The magnitudes stay within what a
  // single can hold in either format.
  const std::vector<double> reals = {-1e30, -12345.678, -2.5, -1.0, -0.5, -1e-30, 0.0,
                                     1e-30, 0.5,        1.0,  1.5,  2.0,  1e10,   1e30};
  std::vector<Bytes> ieeeSingles, ieeeDoubles, mbfSingles, mbfDoubles;
  for (double v : reals) {
    ieeeSingles.push_back(Single(static_cast<float>(v)));
    ieeeDoubles.push_back(Double(v));
    mbfSingles.push_back(MbfSingle(static_cast<float>(v)));
    mbfDoubles.push_back(MbfDouble(v));
  }
  // Doubles that a single cannot tell apart.
  mbfDoubles.insert(mbfDoubles.begin() + 10, MbfDouble(1.0 + 1e-15));
  // Position 10 lies between 1.0 at position 9 and 1.5. The insertion index depends on the list
  // above, so adding a value before 1.5 means moving it in both calls.
  ieeeDoubles.insert(ieeeDoubles.begin() + 10, Double(1.0 + 1e-15));

  // In the text rows the blank sorts below the letters, which places \"Ab \" after \"ABc\" because
  // b already exceeds B. In the row without case, [ comes last because it lies above the folded
  // capital letters.
  const std::vector<OrderCase> cases = {
      {"IEEE single",
       6,
       4,
       {Single(-INFINITY), Single(-2.5f), Single(-1.0f), Single(-0.0f), Single(0.0f), Single(1.0f),
        Single(INFINITY)}},
      {"IEEE double",
       7,
       8,
       {Double(-INFINITY), Double(-2.5), Double(-1.0), Double(-0.0), Double(0.0), Double(1.0),
        Double(INFINITY)}},
      {"IEEE single, encoded", 6, 4, ieeeSingles},
      {"IEEE double, encoded", 7, 8, ieeeDoubles},
      {"MBF single, type 8", 8, 4, mbfSingles},
      {"MBF single, type 9", 9, 4, mbfSingles},
      {"MBF single, type 10", 10, 4, mbfSingles},
      {"MBF single, type 11", 11, 4, mbfSingles},
      {"MBF double", 12, 8, mbfDoubles},
      {"signed 2 bytes", 2, 2, {Int(-32768, 2), Int(-256, 2), Int(-2, 2), Int(-1, 2), Int(0, 2), Int(1, 2)}},
      {"auto-increment", 3, 4, {Int(INT32_MIN, 4), Int(-70000, 4), Int(-1, 4), Int(0, 4), Int(70000, 4)}},
      {"int16", 4, 2, {Int(-32768, 2), Int(-300, 2), Int(-1, 2), Int(0, 2), Int(255, 2), Int(256, 2)}},
      {"int32", 5, 4, {Int(INT32_MIN, 4), Int(-65536, 4), Int(-2, 4), Int(-1, 4), Int(0, 4), Int(1, 4)}},
      {"int64",
       13,
       8,
       {Int(INT64_MIN, 8), Int(-(int64_t{1} << 40), 8), Int(-1, 8), Int(0, 8), Int(INT64_MAX, 8)}},
      {"unsigned 3 bytes", 1, 3, {Int(0, 3), Int(0xFF, 3), Int(0x100, 3), Int(0xFFFF, 3), Int(0xFFFFFF, 3)}},
      {"text", 14, 3, {Text("ABC"), Text("ABc"), Text("Ab "), Text("a  "), Text("abc")}},
      {"text without case", 15, 3, {Text("A  "), Text("aB "), Text("AbC"), Text("b  "), Text("[  ")}},
  };
  for (const OrderCase& c : cases) {
    for (size_t i = 0; i < c.ascending.size(); ++i) {
      // Each item meets every other in both orders, as well as itself. The 14 encoded singles give
      // 196 comparisons and the 15 doubles 225, so an inconsistency between distant items shows as
      // well as one between neighbours.
      for (size_t j = 0; j < c.ascending.size(); ++j) {
        SCOPED_TRACE(testing::Message() << c.what << ": items " << i << " (" << Hex(c.ascending[i])
                                        << ") and " << j << " (" << Hex(c.ascending[j]) << ")");
        // The sign of the two positions is the expected result: items 2 and 5 must give -1, 5 and
        // 2 must give 1.
        EXPECT_EQ(Compare(c.ascending[i], c.ascending[j], c.length, c.type), Sign(i, j));
      }
    }
  }
}

TEST(TypedCompareTest, MbfEncoderMatchesTheKnownEncodings) {
  // The order test above feeds encoded values to the comparison, so it means little unless the
  // encoders themselves are right. These lines tie them to fixed byte patterns.
  EXPECT_EQ(MbfSingle(1.0f), (Bytes{0x00, 0x00, 0x00, 0x81}));
  EXPECT_EQ(MbfSingle(-1.0f), (Bytes{0x00, 0x00, 0x80, 0x81}));
  // Only the exponent byte is looked at, since exponent 0 alone is what makes the value zero in
  // this format.
  EXPECT_EQ(MbfSingle(0.0f)[3], 0);
  EXPECT_EQ(MbfDouble(1.0), (Bytes{0, 0, 0, 0, 0, 0, 0x00, 0x81}));
  EXPECT_EQ(MbfDouble(-1.0), (Bytes{0, 0, 0, 0, 0, 0, 0x80, 0x81}));
}

// --- Random values against their decoded numeric order --------------------------------------------------

uint64_t SeedFromEnvironment() {
  // Base 0 lets the variable be decimal, hexadecimal with 0x, or octal with a leading 0. Text that
  // is not a number yields seed 0.
  if (const char* fixed = std::getenv("ZV_KEY_SEED")) return std::strtoull(fixed, nullptr, 0);
  return std::random_device{}();
}

// Decodes one run to a number whose ordinary comparison gives the order the type must have.
struct NumericType {
  const char* what;
  int16_t type;
  int32_t length;   // segment length passed to TypedCompare
  int32_t counted;  // the bytes that count, from the first (fewer than length for types 8 and 10)
  // Must return exactly -1, 0 or 1, because the result is compared for equality with that of
  // TypedCompare and not just by sign.
  std::function<int(const Bytes&, const Bytes&)> reference;
  // Runs refused here are drawn again. Only the IEEE types refuse some: a NaN has no numeric order
  // for the reference to use.
  std::function<bool(const Bytes&)> acceptable;  // patterns the reference can decode
};

int64_t SignExtended(const Bytes& run, int length) {
  // Needs a length of 1 to 8. The bytes are gathered from the last one down, so FE FF with length
  // 2 first becomes 0xFFFE.
  uint64_t v = 0;
  for (int i = length - 1; i >= 0; --i)
    v = (v << 8) | run[static_cast<size_t>(i)];
  // Sets the bits above the run when its sign bit is set: 0xFFFE with length 2 is joined with ~0
  // << 16 and becomes -2. Eight bytes need no extension, and a shift by 64 would be undefined.
  if (length < 8 && (run[static_cast<size_t>(length) - 1] & 0x80)) v |= ~uint64_t{0} << (8 * length);
  return static_cast<int64_t>(v);
}

uint64_t Unsigned(const Bytes& run, int length) {
  // Good for up to eight bytes; with more, the most significant ones would be shifted out at the
  // top. The long integer types use reversed byte strings for that reason.
  uint64_t v = 0;
  for (int i = length - 1; i >= 0; --i)
    v = (v << 8) | run[static_cast<size_t>(i)];
  return v;
}

// IEEE values: the numeric order, and on equal values (only +-0) the sign bit.
template <typename Float, typename Bits>
int IeeeReference(const Bytes& a, const Bytes& b) {
  const auto x = std::bit_cast<Float>(static_cast<Bits>(Unsigned(a, static_cast<int>(sizeof(Float)))));
  const auto y = std::bit_cast<Float>(static_cast<Bits>(Unsigned(b, static_cast<int>(sizeof(Float)))));
  // A NaN would reach this line as unequal and give 1 in both directions, which is why the IEEE
  // types are paired with NotNan.
  if (x != y) return x < y ? -1 : 1;
  // For -0 against +0 this is Sign(false, true) = -1. Other equal values have equal sign bits and
  // give 0.
  return Sign(!std::signbit(x), !std::signbit(y));
}

// Reads just the first sizeof(Float) bytes, as the reference does. Infinities pass, since they do
// have a place in the numeric order.
template <typename Float, typename Bits>
bool NotNan(const Bytes& run) {
  return !std::isnan(std::bit_cast<Float>(static_cast<Bits>(Unsigned(run, static_cast<int>(sizeof(Float))))));
}

// MBF values decoded exactly: +-(1 + mantissa / 2^bits) x 2^(exponent - 129); exponent 0 is not a
// value (MbfReference orders those patterns).
static_assert(std::numeric_limits<long double>::digits >= 56, "the MBF double reference needs 56 bits");
long double MbfValue(const Bytes& run, int length) {
  const int exponent = run[static_cast<size_t>(length) - 1];
  if (exponent == 0) return 0.0L;
  // 23 for a 4-byte run and 55 for an 8-byte one: the bytes below the exponent, less the sign bit.
  const int mantissaBits = 8 * (length - 1) - 1;
  // The mask removes the sign bit, which sits directly above the mantissa in the same byte.
  const uint64_t mantissa = Unsigned(run, length - 1) & ((uint64_t{1} << mantissaBits) - 1);
  const bool negative = (run[static_cast<size_t>(length) - 2] & 0x80) != 0;
  // For 00 00 A0 82 the mantissa is 0x200000, a quarter of 2^23, so the value is 1.25 x 2^(130 -
  // 129) = 2.5, and the sign bit makes it -2.5. With 55 fraction bits and the leading 1 the sum
  // needs 56 bits to be exact.
  const long double value =
      std::ldexp(1.0L + std::ldexp(static_cast<long double>(mantissa), -mantissaBits), exponent - 129);
  return negative ? -value : value;
}

// Two MBF runs: by their decoded values when both have an exponent; otherwise by the three steps taken
// literally on the bytes (sign bits, exponent bytes, then the mantissa from its most significant byte,
// the last two reversed for two negatives).
int MbfReference(const Bytes& a, const Bytes& b, int length) {
  const size_t top = static_cast<size_t>(length) - 1;
  // Two runs with non-zero exponents are judged by value alone, a route that has nothing in common
  // with the sign-and-magnitude integers of TypedCompare.
  if (a[top] != 0 && b[top] != 0) return Sign(MbfValue(a, length), MbfValue(b, length));
  const bool a_negative = (a[top - 1] & 0x80) != 0;
  const bool b_negative = (b[top - 1] & 0x80) != 0;
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  // For two negatives the larger magnitude is the smaller value, so each later step is multiplied
  // by -1.
  const int reverse = a_negative ? -1 : 1;
  if (a[top] != b[top]) return reverse * Sign(a[top], b[top]);
  // The decrement inside the condition lets an unsigned index count down through 0: the body sees
  // top - 1 first and 0 last.
  for (size_t i = top; i-- > 0;) {
    // The sign bits are already known to be equal, so they are masked out of the top mantissa
    // byte. For 01 00 80 00 against 00 00 80 00 the first difference is 1 over 0 in byte 0, and
    // the reversal makes it -1.
    const int x = i == top - 1 ? (a[i] & 0x7F) : a[i];
    const int y = i == top - 1 ? (b[i] & 0x7F) : b[i];
    if (x != y) return reverse * Sign(x, y);
  }
  return 0;
}

TEST(TypedCompareTest, RandomValuesFollowTheirDecodedNumericOrder) {
  const uint64_t seed = SeedFromEnvironment();
  SCOPED_TRACE(testing::Message() << "seed " << seed << " (set ZV_KEY_SEED to repeat)");
  std::mt19937_64 rng(seed);

  // Used where every bit pattern has a defined place, including the exponent-0 patterns of the
  // Microsoft formats.
  const auto always = [](const Bytes&) { return true; };
  std::vector<NumericType> types;
  // These lengths fit a 64-bit integer, so plain integer comparison of the decoded values is the
  // reference.
  for (int length = 1; length <= 8; ++length) {
    types.push_back(
        {"unsigned", 1, length, length,
         [length](const Bytes& a, const Bytes& b) { return Sign(Unsigned(a, length), Unsigned(b, length)); },
         always});
    types.push_back({"signed", 2, length, length,
                     [length](const Bytes& a, const Bytes& b) {
                       return Sign(SignExtended(a, length), SignExtended(b, length));
                     },
                     always});
  }
  // Longer integers: the bytes from the most significant down, read as a string of digits in base 256.
  for (int length = 9; length <= 17; ++length) {
    // Reversed, the most significant byte comes first, and the lexicographic order of the vectors
    // is the unsigned numeric order. Lengths 9 to 17 cover one and two eight-byte groups, with and
    // without single bytes left over.
    const auto digits = [](const Bytes& run, bool withSign) {
      Bytes reversed(run.rbegin(), run.rend());
      // Flipping the sign bit moves the negatives below the rest: -1 then starts with 7F and 0
      // with 80.
      if (withSign) reversed[0] ^= 0x80;  // two's complement: negative values below the positive ones
      return reversed;
    };
    types.push_back(
        {"long unsigned", 1, length, length,
         [digits](const Bytes& a, const Bytes& b) { return Sign(digits(a, false), digits(b, false)); },
         always});
    types.push_back(
        {"long signed", 2, length, length,
         [digits](const Bytes& a, const Bytes& b) { return Sign(digits(a, true), digits(b, true)); },
         always});
  }
  const auto signedOf = [](int bytes) {
    // The byte count is captured by value because the returned lambda outlives this call.
    return [bytes](const Bytes& a, const Bytes& b) {
      return Sign(SignExtended(a, bytes), SignExtended(b, bytes));
    };
  };
  const auto mbfOf = [](int bytes) {
    return [bytes](const Bytes& a, const Bytes& b) { return MbfReference(a, b, bytes); };
  };
  types.push_back({"auto-increment", 3, 4, 4, signedOf(4), always});
  types.push_back({"int16", 4, 2, 2, signedOf(2), always});
  types.push_back({"int32", 5, 4, 4, signedOf(4), always});
  types.push_back({"int64", 13, 8, 8, signedOf(8), always});
  types.push_back({"IEEE single", 6, 4, 4, IeeeReference<float, uint32_t>, NotNan<float, uint32_t>});
  types.push_back({"IEEE double", 7, 8, 8, IeeeReference<double, uint64_t>, NotNan<double, uint64_t>});
  // A segment length of 10 with only 4 counted bytes lets the random changes hit the uncounted
  // tail, where they must not alter the result.
  types.push_back({"MBF single (type 8, 10 bytes)", 8, 10, 4, mbfOf(4), always});
  types.push_back({"MBF single (type 9)", 9, 8, 4, mbfOf(4), always});
  types.push_back({"MBF single (type 10, 10 bytes)", 10, 10, 4, mbfOf(4), always});
  types.push_back({"MBF single (type 11)", 11, 4, 4, mbfOf(4), always});
  types.push_back({"MBF double", 12, 8, 8, mbfOf(8), always});

  constexpr int kPairsPerType = 3000;
  for (const NumericType& t : types) {
    const size_t size = static_cast<size_t>(t.length);
    // A refused run is drawn afresh as a whole, boundary byte included, so an accepted run does
    // not depend on the refused one.
    const auto randomRun = [&]() {
      Bytes run(size);
      do {
        for (uint8_t& byte : run)
          byte = static_cast<uint8_t>(rng());
        // The most significant byte (sign and exponent of the reals) often set to a value at a
        // boundary, so that zeros, sign changes and neighbouring exponents turn up.
        static constexpr uint8_t kBoundaries[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF};
        // Index counted - 1, not length - 1: for type 8 with 10 bytes this is byte 3, the
        // exponent, whereas byte 9 would have no effect. The modulus must match the number of
        // boundary values.
        if (rng() % 3 == 0) run[static_cast<size_t>(t.counted) - 1] = kBoundaries[rng() % 6];
      } while (!t.acceptable(run));
      return run;
    };
    int failures = 0;
    // Stops a type after five failures, so that one wrong rule does not bury the output under
    // thousands of messages.
    for (int n = 0; n < kPairsPerType && failures < 5; ++n) {
      const Bytes a = randomRun();
      Bytes b = randomRun();
      // One pair in four is made equal and another differs by a single bit; the remaining half
      // stay independent. Two independent runs of eight bytes would almost never agree, so
      // equality and low-order differences would otherwise go nearly untested.
      switch (rng() % 4) {
        case 0:  // the same value
          b = a;
          break;
        case 1:  // a near value: one bit changed (also in bytes that do not count)
          b = a;
          b[static_cast<size_t>(rng() % size)] ^= static_cast<uint8_t>(1u << (rng() % 8));
          // One changed bit can turn an infinity into a NaN, which the reference cannot order. The
          // pair then falls back to two equal runs.
          if (!t.acceptable(b)) b = a;
          break;
        default:
          break;
      }
      const int expected = t.reference(a, b);
      const int actual = Compare(a, b, t.length, t.type);
      if (actual != expected) {
        ++failures;
        ADD_FAILURE() << t.what << " length " << t.length << ": a " << Hex(a) << " b " << Hex(b) << " gives "
                      << actual << ", expected " << expected;
      }
    }
  }
}

// --- Against a sort that no one here wrote -------------------------------------------------------------

// Sorts the lines with the system's sort program in the C locale and returns them in its order.
std::vector<std::string> SortedBySystemSort(const std::vector<std::string>& lines,
                                            const std::string& options) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dirTemplate[] = "/tmp/key_compare_sort_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  // Expectations are used instead of assertions because the fatal ASSERT macros only work in
  // functions returning void. On failure an empty result goes back, and the callers' loops over
  // neighbours then do nothing.
  EXPECT_NE(dir, nullptr);
  if (dir == nullptr) return {};
  const std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out";
  {
    // The surrounding block closes the stream, which flushes it, before sort opens the file.
    std::ofstream file(in, std::ios::binary);
    for (const std::string& line : lines)
      file << line << '\n';
  }
  // The C locale makes sort order by byte value; another locale could apply its own collation
  // rules. The options are placed in the shell command as given, so callers pass plain sort
  // switches.
  const std::string command = "LC_ALL=C sort " + options + " " + in + " > " + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> sorted;
  std::ifstream file(out, std::ios::binary);
  // Lines are split at newlines, so the input strings must not contain one. Trailing blanks are
  // kept, which the blank-padded names depend on.
  for (std::string line; std::getline(file, line);)
    sorted.push_back(line);
  std::filesystem::remove_all(dir);
  // Guards against an incomplete result, which could otherwise pass as a shorter sorted list.
  EXPECT_EQ(sorted.size(), lines.size());
  return sorted;
}

TEST(TypedCompareTest, TextAgreesWithTheSystemSort) {
  // A fixed seed gives the same names on every run, so a failure here can be repeated without
  // setting anything.
  std::mt19937 rng(7);
  std::vector<std::string> lines;
  // Blank-padded names over a small alphabet of letters of both cases, blanks, punctuation and bytes
  // above 127, so that equal prefixes, case-only differences and padding all turn up.
  const std::string alphabet = "aAbBzZ _[`{@\x7f\x80\xe9\xc9";
  for (int i = 0; i < 400; ++i) {
    std::string line(6, ' ');
    // Between 1 and 6 characters are drawn and the rest of the line stays blank, so each line is
    // exactly the 6 bytes that are compared later.
    const size_t used = 1 + rng() % 6;
    for (size_t k = 0; k < used; ++k)
      line[k] = alphabet[rng() % alphabet.size()];
    lines.push_back(line);
  }
  // Type 14 is matched with plain byte order and type 15 with -f, which folds lower case to upper
  // as the comparison's table does.
  for (const auto& [type, options] : {std::pair<int16_t, std::string>{14, ""}, {15, "-f"}}) {
    const std::vector<std::string> sorted = SortedBySystemSort(lines, options);
    for (size_t i = 1; i < sorted.size(); ++i) {
      const auto* a = reinterpret_cast<const uint8_t*>(sorted[i - 1].data());
      const auto* b = reinterpret_cast<const uint8_t*>(sorted[i].data());
      // Equality has to be allowed: the list can hold duplicates, and with -f sort puts lines that
      // differ only in case into byte order, while type 15 reports 0 for them.
      EXPECT_LE(TypedCompare(a, b, 6, type), 0)
          << "type " << type << ": \"" << sorted[i - 1] << "\" sorted before \"" << sorted[i] << "\"";
    }
  }
}

TEST(TypedCompareTest, RealsAgreeWithTheSystemNumericSort) {
  std::mt19937_64 rng(11);
  std::vector<double> values;
  // Magnitudes of 2^-100 to 2^100, well inside both Microsoft formats' range.
  std::uniform_real_distribution<double> mantissa(0.5, 1.0);
  std::uniform_int_distribution<int> scale(-100, 100);
  for (int i = 0; i < 400; ++i) {
    // The factor lies in [0.5, 1), so the power of two alone sets the magnitude and small and
    // large values are equally likely.
    const double magnitude = std::ldexp(mantissa(rng), scale(rng));
    values.push_back(rng() % 2 ? -magnitude : magnitude);
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < values.size(); ++i) {
    char line[64];
    // Seventeen significant digits are enough to tell any two doubles apart. The index after the
    // blank leads back to the original value, so the printed number does not have to be parsed
    // again.
    std::snprintf(line, sizeof line, "%.17g %zu", values[i], i);
    lines.push_back(line);
  }
  // The -g option understands exponents such as 1e-30, which the printed values contain.
  const std::vector<std::string> sorted = SortedBySystemSort(lines, "-g");
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Takes what follows the blank: from \"-2.5 17\" it reads 17 and looks up values[17].
    const double a = values[std::stoul(sorted[i - 1].substr(sorted[i - 1].find(' ') + 1))];
    const double b = values[std::stoul(sorted[i].substr(sorted[i].find(' ') + 1))];
    SCOPED_TRACE(testing::Message() << "sort put " << sorted[i - 1] << " before " << sorted[i]);
    EXPECT_LE(Compare(Double(a), Double(b), 8, 7), 0);
    EXPECT_LE(Compare(MbfDouble(a), MbfDouble(b), 8, 12), 0);
    // Rounding to a single can make two neighbours equal but cannot reverse them, so the bound of
    // 0 still holds.
    EXPECT_LE(Compare(Single(static_cast<float>(a)), Single(static_cast<float>(b)), 4, 6), 0);
    EXPECT_LE(Compare(MbfSingle(static_cast<float>(a)), MbfSingle(static_cast<float>(b)), 4, 11), 0);
  }
}

// --- Keys of several segments
// --------------------------------------------------------------------------------

// Record layout of the key tests: a 20-byte name (type 15) at 0, an int16 at 20, an IEEE single at 22.
constexpr int32_t kRecordLength = 26;

Bytes Record(const std::string& name, int16_t number, float real) {
  Bytes record(kRecordLength, 0);
  std::string padded = name;
  // Pads a short name with blanks and cuts a long one, so the copy below has its 20 bytes in
  // either case.
  padded.resize(20, ' ');
  std::memcpy(record.data(), padded.data(), 20);
  const Bytes n = Int(number, 2), r = Single(real);
  // The offsets 20 and 22 must agree with the segment tables of the tests below, which describe
  // this layout.
  std::copy(n.begin(), n.end(), record.begin() + 20);
  std::copy(r.begin(), r.end(), record.begin() + 22);
  return record;
}

TEST(BuildKeyTest, CutsTheSegmentsOutInSegmentOrder) {
  // The order differs from that of the record on purpose: the key must follow the segment list and
  // not the offsets.
  const KeySegment segments[] = {
      {.SegOffset = 22, .SegLength = 4, .SegType = 6},
      {.SegOffset = 0, .SegLength = 3, .SegType = 15},
      {.SegOffset = 20, .SegLength = 2, .SegType = 4},
  };
  ASSERT_EQ(KeyLength(segments, 3), 9);
  const Bytes record = Record("Smith", 0x1234, 1.0f);
  // The filler occurs nowhere in the expected key, so a byte that BuildKey left unwritten would
  // show up.
  Bytes key(9, 0xEE);
  BuildKey(record.data(), segments, 3, key.data());
  // 1.0f comes first as 00 00 80 3F, then three bytes of the name, then 0x1234 as 34 12. The name
  // keeps its mixed case: folding belongs to the comparison, not to the stored key.
  EXPECT_EQ(key, (Bytes{0x00, 0x00, 0x80, 0x3F, 'S', 'm', 'i', 0x34, 0x12}));

  EXPECT_EQ(KeyLength(segments, 0), 0);
  const KeySegment huge[] = {{.SegLength = INT32_MAX}, {.SegLength = 1}};
  // The largest 32-bit length is still accepted; one byte more gives INT32_MAX + 1 and the result
  // -1. Only the lengths are read, so no record is needed.
  EXPECT_EQ(KeyLength(huge, 1), INT32_MAX);
  EXPECT_EQ(KeyLength(huge, 2), -1);
}

TEST(BuildKeyTest, SegmentValidity) {
  struct Case {
    KeySegment segment;
    bool valid;
  };
  // The record has 26 bytes, so 22 + 4 is the last fit and 23 + 4 = 27 is refused. In the last
  // case the sum exceeds 32 bits, which must lead to a refusal and not to a wrapped, seemingly
  // small end.
  const Case cases[] = {
      {{.SegOffset = 0, .SegLength = 20, .SegType = 15}, true},
      {{.SegOffset = 22, .SegLength = 4, .SegType = 6}, true},   // ends at the record's end
      {{.SegOffset = 23, .SegLength = 4, .SegType = 6}, false},  // one byte beyond it
      {{.SegOffset = 0, .SegLength = 0, .SegType = 14}, false},
      {{.SegOffset = -1, .SegLength = 2, .SegType = 4}, false},
      {{.SegOffset = 0, .SegLength = 4, .SegType = 7}, false},  // shorter than a double
      {{.SegOffset = 0, .SegLength = 10, .SegType = 8}, true},
      {{.SegOffset = 0, .SegLength = 2, .SegType = 0}, false},
      {{.SegOffset = 0, .SegLength = 2, .SegType = 16}, false},
      {{.SegOffset = INT32_MAX, .SegLength = INT32_MAX, .SegType = 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidKeySegment(c.segment, kRecordLength), c.valid)
        << "offset " << c.segment.SegOffset << " length " << c.segment.SegLength << " type "
        << c.segment.SegType;
  }
}

struct KeyCase {
  const char* what;
  // One mark per segment, in the order name, number, real; the same holds for the fixed marks.
  int16_t descending[3];
  int16_t fixed[3];
  Bytes a, b;  // records
  // 0, a plain sign, or a sign with magnitude 11, 21 or 31 when the fixed segment 0, 1 or 2
  // differs.
  int expected;
};

TEST(CompareKeysTest, SegmentsDecideInOrderWithTheirOwnDirectionAndFixedMarks) {
  const Bytes base = Record("smith", 5, 1.0f);
  const Bytes sameUpper = Record("SMITH", 5, 1.0f);    // equal in every segment
  const Bytes laterName = Record("taylor", 5, 1.0f);   // segment 0 greater
  // The capital S does not count under type 15, so this record ties with the base on the name.
  const Bytes laterNumber = Record("Smith", 6, 1.0f);  // only segment 1 greater
  const Bytes laterReal = Record("smith", 5, 2.0f);    // only segment 2 greater
  // Its name is later than the base's but its number is lower, so the two segments point in
  // opposite directions.
  const Bytes laterNameLowerNumber = Record("taylor", 4, 1.0f);
  // In the case that takes its sign from segment 0, the name gives -1. The number, 5 against 4,
  // would give +1, but the sign is already set; being fixed, segment 1 only raises the magnitude
  // to 10 * 2 + 1, and the result is -21.
  const std::vector<KeyCase> cases = {
      {"equal keys", {0, 0, 0}, {1, 1, 1}, base, sameUpper, 0},
      {"first segment decides", {0, 0, 0}, {0, 0, 0}, base, laterName, -1},
      {"descending reverses its own segment", {1, 0, 0}, {0, 0, 0}, base, laterName, 1},
      {"a tie falls to the next segment", {0, 0, 0}, {0, 0, 0}, laterNumber, base, 1},
      {"a tie falls to a descending next segment", {0, 1, 0}, {0, 0, 0}, laterNumber, base, -1},
      {"descending on segment 0 leaves segment 1 ascending", {1, 0, 0}, {0, 0, 0}, laterNumber, base, 1},
      {"fixed segment 1 differs", {0, 0, 0}, {0, 1, 0}, base, laterNumber, -21},
      {"fixed descending segment 1 differs", {0, 1, 0}, {0, 1, 0}, base, laterNumber, 21},
      {"fixed segment 0 differs", {0, 0, 0}, {1, 1, 0}, laterName, base, 11},
      {"fixed segment 2 differs", {0, 0, 0}, {0, 0, 1}, base, laterReal, -31},
      {"fixed segment equal, a later plain one differs", {0, 0, 0}, {1, 1, 0}, base, laterReal, -1},
      {"fixed segment 1 equal while segment 0 differs", {0, 0, 0}, {0, 1, 0}, base, laterName, -1},
      {"sign from segment 0, size from fixed segment 1",
       {0, 0, 0},
       {0, 1, 0},
       base,
       laterNameLowerNumber,
       -21},
      {"same, reversed arguments", {0, 0, 0}, {0, 1, 0}, laterNameLowerNumber, base, 21},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so the marks set below do not carry over to the next one.
    KeySegment segments[3] = {
        {.SegOffset = 0, .SegLength = 20, .SegType = 15},
        {.SegOffset = 20, .SegLength = 2, .SegType = 4},
        {.SegOffset = 22, .SegLength = 4, .SegType = 6},
    };
    for (int i = 0; i < 3; ++i) {
      segments[i].SegDescending = c.descending[i];
      segments[i].SegFixed = c.fixed[i];
    }
    // keyB takes its size from keyA, which works because the variables of one declaration are
    // initialised from left to right.
    Bytes keyA(static_cast<size_t>(KeyLength(segments, 3))), keyB(keyA.size());
    BuildKey(c.a.data(), segments, 3, keyA.data());
    BuildKey(c.b.data(), segments, 3, keyB.data());
    EXPECT_EQ(CompareKeys(keyA.data(), keyB.data(), segments, 3), c.expected);
  }
}

TEST(CompareKeysTest, FixedSegmentResultsBeyondSixteenBitsKeepTheirSign) {
  // The largest directory entry holds kMaxKeySegments segments; from segment 3276 on the result's
  // magnitude no longer fits a 16-bit word.
  std::vector<KeySegment> segments(static_cast<size_t>(kMaxKeySegments));
  // One byte per segment makes the key as long as the segment list. CompareKeys walks the key by
  // the lengths alone, so the offsets play no part in the result.
  for (size_t i = 0; i < segments.size(); ++i) {
    segments[i] = {.SegOffset = static_cast<int32_t>(i), .SegLength = 1, .SegType = 14};
  }
  // Only the last segment is marked and only the last byte differs, so the comparison passes
  // through the whole list and returns the largest factor.
  segments.back().SegFixed = 1;
  Bytes a(segments.size(), 'x'), b = a;
  b.back() = 'y';
  // The last index is kMaxKeySegments - 1, and 10 * (i + 1) + 1 gives this value. Segment 3275
  // yields 32761, which still fits 16 bits, and segment 3276 yields 32771, which does not.
  const int expected = 10 * kMaxKeySegments + 1;
  // If the segment limit were lowered far enough, the test would no longer reach past 16 bits;
  // this makes that visible.
  ASSERT_GT(expected, INT16_MAX);
  EXPECT_EQ(CompareKeys(a.data(), b.data(), segments.data(), kMaxKeySegments), -expected);
  EXPECT_EQ(CompareKeys(b.data(), a.data(), segments.data(), kMaxKeySegments), expected);
}

TEST(CompareKeysTest, NoSegmentsAreEqual) {
  const uint8_t a = 1, b = 2;
  // With a count of 0 the loop is not entered, so the null segment pointer is not followed and the
  // differing bytes are not looked at.
  EXPECT_EQ(CompareKeys(&a, &b, nullptr, 0), 0);
}

// Random records against the order of tuples (name folded to upper case, number, real) with the
// number descending, the way a sort of the records would order them.
TEST(CompareKeysTest, RandomKeysFollowTheOrderOfTheirFields) {
  const uint64_t seed = SeedFromEnvironment();
  SCOPED_TRACE(testing::Message() << "seed " << seed << " (set ZV_KEY_SEED to repeat)");
  std::mt19937_64 rng(seed);
  // No segment is marked fixed, so the result is a plain -1, 0 or 1 and can be compared directly
  // with Sign.
  const KeySegment segments[] = {
      {.SegOffset = 0, .SegLength = 20, .SegType = 15},
      {.SegOffset = 20, .SegLength = 2, .SegType = 4, .SegDescending = 1},
      {.SegOffset = 22, .SegLength = 4, .SegType = 6},
  };
  // \"ab\" and \"AB\" tie once folded, and \"ab\" comes before \"abc\" both as a string and in the
  // key, where its blank padding sorts below C.
  const char* names[] = {"ab", "AB", "abc", "b", "B"};
  const auto randomRecord = [&](std::string& name, int16_t& number, float& real) {
    name = names[rng() % 5];
    // Five values from -2 to 2 make ties frequent, so the later segments often get to decide.
    number = static_cast<int16_t>(static_cast<int>(rng() % 5) - 2);
    // The multiples of 0.75 are exact, and the zero among them is +0. A -0 would break the
    // reference, which sees the two zeros as equal while type 6 orders them.
    real = static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.75f;
    return Record(name, number, real);
  };
  for (int n = 0; n < 2000; ++n) {
    std::string nameA, nameB;
    int16_t numberA, numberB;
    float realA, realB;
    const Bytes a = randomRecord(nameA, numberA, realA), b = randomRecord(nameB, numberB, realB);
    for (std::string* s : {&nameA, &nameB}) {
      std::transform(s->begin(), s->end(), s->begin(),
                     [](char ch) { return static_cast<char>(std::toupper(ch)); });
    }
    int expected = Sign(nameA, nameB);
    // The minus stands for the descending mark on segment 1 and applies to the number alone; the
    // real below is ascending again.
    if (expected == 0) expected = -Sign(numberA, numberB);
    if (expected == 0) expected = Sign(realA, realB);
    // 20 + 2 + 4 bytes, the total length of the three segments.
    Bytes keyA(26), keyB(26);
    BuildKey(a.data(), segments, 3, keyA.data());
    BuildKey(b.data(), segments, 3, keyB.data());
    // Stops at the first mismatch; together with the seed in the trace, the printed fields are
    // enough to reproduce it.
    ASSERT_EQ(CompareKeys(keyA.data(), keyB.data(), segments, 3), expected)
        << nameA << "/" << numberA << "/" << realA << " against " << nameB << "/" << numberB << "/" << realB;
  }
}

}  // namespace
}  // namespace zolva

#include "isam/keys/key_compare.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zolva {
namespace {

// Comparison type codes.
constexpr int16_t kTypeNone = 0;
constexpr int16_t kTypeUnsigned = 1;
constexpr int16_t kTypeSigned = 2;
constexpr int16_t kTypeAutoIncrement = 3;
constexpr int16_t kTypeInt16 = 4;
constexpr int16_t kTypeInt32 = 5;
constexpr int16_t kTypeIeeeSingle = 6;
constexpr int16_t kTypeIeeeDouble = 7;
// Field types 8, 9 and 10 (stored in 10, 8 and 10 bytes) compare their first 4 bytes as type 11.
constexpr int16_t kTypeMbfSingleAs8 = 8;
constexpr int16_t kTypeMbfSingleAs9 = 9;
constexpr int16_t kTypeMbfSingleAs10 = 10;
constexpr int16_t kTypeMbfSingle = 11;
constexpr int16_t kTypeMbfDouble = 12;
constexpr int16_t kTypeInt64 = 13;
constexpr int16_t kTypeText = 14;
constexpr int16_t kTypeTextNoCase = 15;

template <typename T>
int Sign(T x, T y) {
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Little-endian loads, written with shifts so that they do not depend on the host's byte order (the
// compiler turns them into single loads).
inline uint16_t Load16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t Load64(const uint8_t* p) {
  return static_cast<uint64_t>(Load32(p)) | (static_cast<uint64_t>(Load32(p + 4)) << 32);
}

// Unsigned little-endian integers of any length: from the most significant (last) byte down, eight
// bytes at a time.
int CompareUnsigned(const uint8_t* a, const uint8_t* b, int32_t length) {
  int32_t end = length;
  while (end >= 8) {
    end -= 8;
    const uint64_t x = Load64(a + end);
    const uint64_t y = Load64(b + end);
    if (x != y) return x < y ? -1 : 1;
  }
  // The last 1..7 bytes (the least significant), again from the top.
  while (end > 0) {
    --end;
    if (a[end] != b[end]) return a[end] < b[end] ? -1 : 1;
  }
  return 0;
}

// Two's-complement little-endian integers of any length. With equal sign bits the unsigned order of
// the bytes is the numeric order (for two negative values too: -1 is FF..FF, above -2, FE FF..FF).
int CompareSigned(const uint8_t* a, const uint8_t* b, int32_t length) {
  if (length <= 0) return 0;
  const bool aNegative = (a[length - 1] & 0x80) != 0;
  const bool bNegative = (b[length - 1] & 0x80) != 0;
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  return CompareUnsigned(a, b, length);
}

// IEEE bit patterns as unsigned numbers in the order of their values: a negative value's bits are
// inverted (a larger magnitude sorts lower), a positive value gets the top bit. This puts -0 just below
// +0, the infinities outside every finite value and the NaNs outside the infinities, by their bits.
inline uint32_t IeeeSingleOrder(uint32_t bits) {
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

inline uint64_t IeeeDoubleOrder(uint64_t bits) {
  constexpr uint64_t kSign = uint64_t{1} << 63;
  return (bits & kSign) ? ~bits : (bits | kSign);
}

// Microsoft Binary Format values as signed numbers in the order of the comparison: the sign bits
// first (a negative value before every positive one), then the exponent bytes, then the mantissa bits,
// both reversed for two negative values. That is a sign and a magnitude (the exponent byte above the
// mantissa bits); a negative magnitude m orders as -m - 1, so the negative zero 00 00 80 00 sorts just
// below 00 00 00 00. Patterns with exponent 0 are ordered by their sign and mantissa bits like any
// other: 00 00 00 00 and 01 00 00 00 are two different keys.
//   single: byte 3 exponent, byte 2 bit 7 sign, byte 2 bits 6-0 and bytes 1, 0 the 23 mantissa bits
//   double: byte 7 exponent, byte 6 bit 7 sign, byte 6 bits 6-0 and bytes 5..0 the 55 mantissa bits
inline int64_t SignedMagnitudeOrder(bool negative, int64_t magnitude) {
  return negative ? -magnitude - 1 : magnitude;
}

inline int64_t MbfSingleOrder(const uint8_t* p) {
  const uint32_t exponent = p[3];
  const int64_t magnitude = static_cast<int64_t>((exponent << 23) | (Load32(p) & 0x007FFFFFu));
  return SignedMagnitudeOrder((p[2] & 0x80) != 0, magnitude);
}

inline int64_t MbfDoubleOrder(const uint8_t* p) {
  const uint64_t exponent = p[7];
  constexpr uint64_t kMantissa = (uint64_t{1} << 55) - 1;
  // At most 8 + 55 bits: the magnitude and -magnitude - 1 stay inside an int64.
  const int64_t magnitude = static_cast<int64_t>((exponent << 55) | (Load64(p) & kMantissa));
  return SignedMagnitudeOrder((p[6] & 0x80) != 0, magnitude);
}

// ASCII letters a-z folded to A-Z; every other byte stands for itself.
constexpr std::array<uint8_t, 256> MakeUpperTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kUpper = MakeUpperTable();

int CompareText(const uint8_t* a, const uint8_t* b, int32_t length) {
  if (length <= 0) return 0;
  const int r = std::memcmp(a, b, static_cast<size_t>(length));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareTextNoCase(const uint8_t* a, const uint8_t* b, int32_t length) {
  // Eight bytes at a time: identical groups need no folding (keys in one node often share long
  // prefixes and blank padding); a group that differs is folded byte by byte.
  int32_t i = 0;
  while (i < length) {
    if (length - i >= 8 && std::memcmp(a + i, b + i, 8) == 0) {
      i += 8;
      continue;
    }
    const int32_t groupEnd = length - i >= 8 ? i + 8 : length;
    for (; i < groupEnd; ++i) {
      const uint8_t x = kUpper[a[i]];
      const uint8_t y = kUpper[b[i]];
      if (x != y) return x < y ? -1 : 1;
    }
  }
  return 0;
}

inline int32_t NonNegative(int32_t length) {
  return length > 0 ? length : 0;
}

}  // namespace

bool IsValidKeyType(int16_t type) {
  return type >= kTypeUnsigned && type <= kMaxKeyType;
}

int32_t FixedKeyTypeWidth(int16_t type) {
  switch (type) {
    case kTypeInt16:
      return 2;
    case kTypeInt32:
    case kTypeIeeeSingle:
    case kTypeMbfSingleAs8:
    case kTypeMbfSingleAs9:
    case kTypeMbfSingleAs10:
    case kTypeMbfSingle:
      return 4;
    case kTypeIeeeDouble:
    case kTypeMbfDouble:
    case kTypeInt64:
      return 8;
    default:
      return 0;
  }
}

bool IsValidKeySegment(const KeySegment& segment, int32_t recordLength) {
  if (!IsValidKeyType(segment.SegType)) return false;
  if (segment.SegLength < 1 || segment.SegLength < FixedKeyTypeWidth(segment.SegType)) return false;
  if (segment.SegOffset < 0 || recordLength < 0) return false;
  // In 64 bits: offset + length cannot overflow.
  return static_cast<int64_t>(segment.SegOffset) + segment.SegLength <= recordLength;
}

int TypedCompare(const uint8_t* a, const uint8_t* b, int32_t length, int16_t type) {
  // The fixed-width types first check that the run holds their bytes: a run too short for its type
  // is never read past its end.
  switch (type) {
    case kTypeNone:
      return 0;
    case kTypeUnsigned:
      return CompareUnsigned(a, b, length);
    case kTypeSigned:
    case kTypeAutoIncrement:
      return CompareSigned(a, b, length);
    case kTypeInt16:
      if (length < 2) return 0;
      return Sign(static_cast<int16_t>(Load16(a)), static_cast<int16_t>(Load16(b)));
    case kTypeInt32:
      if (length < 4) return 0;
      return Sign(static_cast<int32_t>(Load32(a)), static_cast<int32_t>(Load32(b)));
    case kTypeIeeeSingle:
      if (length < 4) return 0;
      return Sign(IeeeSingleOrder(Load32(a)), IeeeSingleOrder(Load32(b)));
    case kTypeIeeeDouble:
      if (length < 8) return 0;
      return Sign(IeeeDoubleOrder(Load64(a)), IeeeDoubleOrder(Load64(b)));
    case kTypeMbfSingleAs8:
    case kTypeMbfSingleAs9:
    case kTypeMbfSingleAs10:
    case kTypeMbfSingle:
      if (length < 4) return 0;
      return Sign(MbfSingleOrder(a), MbfSingleOrder(b));
    case kTypeMbfDouble:
      if (length < 8) return 0;
      return Sign(MbfDoubleOrder(a), MbfDoubleOrder(b));
    case kTypeInt64:
      if (length < 8) return 0;
      return Sign(static_cast<int64_t>(Load64(a)), static_cast<int64_t>(Load64(b)));
    case kTypeText:
      return CompareText(a, b, length);
    case kTypeTextNoCase:
      return CompareTextNoCase(a, b, length);
    default:
      // Not a key type: the first run is reported greater.
      return 1;
  }
}

int32_t KeyLength(const KeySegment* segments, int count) {
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    total += NonNegative(segments[i].SegLength);
    if (total > std::numeric_limits<int32_t>::max()) return -1;
  }
  return static_cast<int32_t>(total);
}

void BuildKey(const uint8_t* record, const KeySegment* segments, int count, uint8_t* key) {
  int64_t position = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t length = NonNegative(segments[i].SegLength);
    if (length == 0) continue;
    std::memcpy(key + position, record + segments[i].SegOffset, static_cast<size_t>(length));
    position += length;
  }
}

int CompareKeys(const uint8_t* a, const uint8_t* b, const KeySegment* segments, int count) {
  int result = 0;
  int64_t offset = 0;
  for (int i = 0; i < count; ++i) {
    const KeySegment& segment = segments[i];
    const int32_t length = NonNegative(segment.SegLength);
    // Once the sign is decided only a SegFixed segment can still change the result; the others are
    // not compared at all.
    if (result == 0 || segment.SegFixed != 0) {
      int v = TypedCompare(a + offset, b + offset, length, segment.SegType);
      if (v != 0) {
        if (segment.SegDescending != 0) v = -v;
        if (result == 0) result = v;
        if (segment.SegFixed != 0) {
          // result is still +-1 here: it becomes +-(10 * (i + 1) + 1).
          const int64_t factor = 10 * (static_cast<int64_t>(i) + 1) + 1;
          const int64_t limit = std::numeric_limits<int>::max();
          return result * static_cast<int>(factor < limit ? factor : limit);
        }
      }
    }
    offset += length;
  }
  return result;
}

}  // namespace zolva

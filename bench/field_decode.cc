/*
 * Turns a field's raw bytes into printable text according to a numeric type code. Integers are
 * assembled from little-endian bytes, then sign-extended or reinterpreted as IEEE values where the
 * type asks for it; MBF reals are computed from their parts. A size that does not fit the type, or
 * a type with no reading of its own, falls back to a hex dump.
 */
#include "bench/field_decode.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace zvtool {
namespace {

// Runs from the last byte down, so 34 12 gives 0x1234. Beyond 8 bytes the high ones would be
// shifted out; callers check the size first.
uint64_t LoadUnsigned(std::span<const uint8_t> bytes) {
  uint64_t v = 0;
  for (size_t i = bytes.size(); i-- > 0;)
    v = (v << 8) | bytes[i];
  return v;
}

std::string Hex(std::span<const uint8_t> bytes) {
  std::string out;
  char two[4];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof(two), "%02X", b);
    out += two;
  }
  return out;
}

// With 9 digits for a single and 17 for a double, the text identifies the exact value.
std::string Real(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
  return buffer;
}

}  // namespace

// Needs at least two bytes: the last is the exponent, the one before holds the sign bit. 00 00 00
// 81 gives mantissa 0.5 and exponent 129 - 128 = 1, so 1.0.
double MbfToDouble(std::span<const uint8_t> bytes) {
  const size_t n = bytes.size();
  const int exponent = bytes[n - 1];
  // Exponent 0 means zero, whatever the other bytes hold.
  if (exponent == 0) return 0.0;
  const bool negative = (bytes[n - 2] & 0x80) != 0;
  // Mantissa: the bytes below the exponent, little-endian, with the sign bit replaced by the hidden 1.
  double mantissa = 0.0;
  for (size_t i = 0; i + 1 < n; ++i) {
    uint8_t b = bytes[i];
    if (i == n - 2) b = static_cast<uint8_t>(b | 0x80);
    // Each step scales down the bytes before it, so the last one weighs most.
    mantissa = mantissa / 256.0 + b;
  }
  mantissa /= 256.0;  // now 0.5 <= mantissa < 1
  double value = std::ldexp(mantissa, exponent - 128);
  return negative ? -value : value;
}

std::string DecodeField(std::span<const uint8_t> bytes, int16_t type) {
  if (bytes.empty()) return "";
  switch (type) {
    case 1:
      return bytes.size() <= 8 ? std::to_string(LoadUnsigned(bytes)) : Hex(bytes);
    case 2:
    case 3:
    case 4:
    case 5:
    case 13: {
      if (bytes.size() > 8) return Hex(bytes);
      uint64_t v = LoadUnsigned(bytes);
      const unsigned bits = static_cast<unsigned>(bytes.size() * 8);
      // FE FF loads as 0xFFFE and becomes -2. Eight bytes need no extension, and a shift by 64
      // would be undefined.
      if (bits < 64 && (v >> (bits - 1)) != 0) v |= ~uint64_t{0} << bits;  // sign-extend
      return std::to_string(static_cast<int64_t>(v));
    }
    case 6:
      return bytes.size() == 4 ? Real(std::bit_cast<float>(static_cast<uint32_t>(LoadUnsigned(bytes))), 9)
                               : Hex(bytes);
    case 7:
      return bytes.size() == 8 ? Real(std::bit_cast<double>(LoadUnsigned(bytes)), 17) : Hex(bytes);
    case 11:
      return bytes.size() == 4 ? Real(MbfToDouble(bytes), 9) : Hex(bytes);
    case 12:
      return bytes.size() == 8 ? Real(MbfToDouble(bytes), 17) : Hex(bytes);
    case 14:
    case 15: {
      std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // Only trailing padding goes; blanks and zero bytes inside the text stay.
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
      return text;
    }
    default:
      return Hex(bytes);
  }
}

const char* FieldTypeName(int16_t type) {
  switch (type) {
    case 0:
      return "variable length";
    case 1:
      return "unsigned integer";
    case 2:
      return "signed integer";
    case 3:
      return "auto-increment";
    case 4:
      return "int16";
    case 5:
      return "int32";
    case 6:
      return "IEEE single";
    case 7:
      return "IEEE double";
    case 8:
    case 9:
    case 10:
      return "10/8-byte real";
    case 11:
      return "MBF single";
    case 12:
      return "MBF double";
    case 13:
      return "int64";
    case 14:
      return "text";
    case 15:
      return "text, no case";
    default:
      return "unknown";
  }
}

}  // namespace zvtool

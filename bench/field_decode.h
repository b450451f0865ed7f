// Field values of a record decoded by their type code, for zvtool's dumps.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zvtool {

// The value of a field of the given type: integers in decimal, IEEE and Microsoft Binary Format reals in
// their shortest round-trip form, text with trailing blanks and NULs removed, the 10-byte and 8-byte types
// without a known layout (8, 9, 10) in hexadecimal.
std::string DecodeField(std::span<const uint8_t> bytes, int16_t type);

// A type code's name: "text, no case", "auto-increment", ...
const char* FieldTypeName(int16_t type);

// The value of a Microsoft Binary Format real of 4 or 8 bytes (exponent byte last, bias 129, sign in the
// top bit of the byte before it; exponent 0 is zero).
double MbfToDouble(std::span<const uint8_t> bytes);

}  // namespace zvtool

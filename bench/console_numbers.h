// Numbers as the console prints them: a leading blank (or the minus sign) and one trailing blank, single
// precision with at most seven significant digits, hexadecimal without either.
#pragma once

#include <cstdint>
#include <string>

namespace zvbench {

// " 42 ", "-7 ".
std::string PrintInteger(int64_t value);

// A single-precision value in the console's style, without the surrounding blanks: at most seven
// significant digits, no leading zero before the point (".5", "-.0625"), no trailing point ("3"), and the
// exponent form ("1.234568E+07", "1E-08") when fixed notation would need more than seven digit positions.
std::string SingleImage(float value);
// SingleImage with the leading blank (or minus) and the trailing blank: " .0625 ", "-3.5 ".
std::string PrintSingle(float value);

// Upper-case hexadecimal of the 32-bit pattern, no blanks: "10014", "FFFFFFFF".
std::string HexImage(int32_t value);

// The decimal image used in the test data: the number with a leading blank when it is not negative and
// no trailing blank (" 123", "-5").
std::string DecimalImage(int64_t value);

}  // namespace zvbench

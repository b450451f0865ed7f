#include "bench/console_numbers.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zvbench {

std::string DecimalImage(int64_t value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

std::string PrintInteger(int64_t value) {
  return DecimalImage(value) + " ";
}

std::string SingleImage(float value) {
  if (value == 0.0f || !std::isfinite(value)) return value == 0.0f ? "0" : (value < 0 ? "-inf" : "inf");
  // Seven significant digits, rounded once: "d.ddddddE+xx" gives the digits and the decimal exponent.
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.6E", static_cast<double>(std::fabs(value)));
  std::string text = buffer;
  std::string digits;
  digits += text[0];
  digits += text.substr(2, 6);
  int exponent = std::stoi(text.substr(text.find('E') + 1));  // value = d.dddddd * 10^exponent
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  const int count = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  // Fixed notation as long as it needs no more than seven digit positions: an integer part of up to seven
  // digits, or leading zeros after the point plus the digits up to seven.
  if (exponent >= 0 && exponent < 7) {
    int integer_digits = exponent + 1;
    if (count <= integer_digits) {
      out += digits + std::string(static_cast<size_t>(integer_digits - count), '0');
    } else {
      out += digits.substr(0, static_cast<size_t>(integer_digits)) + "." +
             digits.substr(static_cast<size_t>(integer_digits));
    }
    return out;
  }
  if (exponent < 0 && -exponent - 1 + count <= 7) {
    out += "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    return out;
  }
  out += digits.substr(0, 1);
  if (count > 1) out += "." + digits.substr(1);
  char exp_text[16];
  std::snprintf(exp_text, sizeof(exp_text), "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exp_text;
}

std::string PrintSingle(float value) {
  std::string image = SingleImage(value);
  return (image[0] == '-' ? image : " " + image) + " ";
}

std::string HexImage(int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%X", static_cast<uint32_t>(value));
  return buffer;
}

}  // namespace zvbench

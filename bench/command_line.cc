/*
 * Turns the program's arguments into a test letter, an index and a count, and judges whether they
 * name a test that can run. The arguments are joined into one line, which is split again at
 * blanks; each number is read leniently, kept as a double and also rounded into an int32. The
 * refusal check works on the doubles, because a clamped int32 no longer shows that the number was
 * out of range. So the index and count are fit for use only once RefusalReason has returned an
 * empty string.
 */
#include "bench/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zvbench {
namespace {

// Strips blanks only; a tab stays and does not separate words.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// The text after the first blank, trimmed; empty when there is no blank.
std::string_view AfterFirstWord(std::string_view text) {
  size_t blank = text.find(' ');
  // Trimming here lets several blanks stand between words: "I   2 5" leaves "2 5", not an empty
  // index word.
  return blank == std::string_view::npos ? std::string_view{} : Trim(text.substr(blank + 1));
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// Copies only the characters it accepts and hands those to strtod, so forms such as "inf" or
// "0x10" are not read strtod's way: "0x10" gives 0, "1.5D2x" gives 150.
double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number += text[i++];
      digits = true;
    }
  }
  // A lone sign or point is not a number.
  if (!digits) return 0.0;
  if (i < text.size() && (std::toupper(static_cast<unsigned char>(text[i])) == 'E' ||
                          std::toupper(static_cast<unsigned char>(text[i])) == 'D')) {
    // strtod knows no D exponent, so both letters become "e".
    std::string exponent = "e";
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digits = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exponent += text[j++];
      exponent_digits = true;
    }
    // An exponent letter without digits is dropped: "3E+" reads as 3.
    if (exponent_digits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::nearbyint(value);  // the default rounding mode sends halves to even
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

std::optional<BenchArguments> ParseArguments(std::string_view command_line) {
  std::string_view line = Trim(command_line);
  if (line.empty()) return std::nullopt;
  BenchArguments args;
  args.test = static_cast<char>(std::toupper(static_cast<unsigned char>(line.front())));
  std::string_view rest = AfterFirstWord(line);
  std::string_view index_word = rest.substr(0, rest.find(' '));
  std::string_view count_text = AfterFirstWord(rest);
  // Missing words stay empty and read as 0, so "N" alone means index 0, count 0.
  args.index_word = std::string(index_word);
  args.count_word = std::string(count_text.substr(0, count_text.find(' ')));
  args.index_value = NumericValue(index_word);
  args.count_value = NumericValue(count_text);
  args.index = RoundToInt32(args.index_value);
  args.count = RoundToInt32(args.count_value);
  return args;
}

std::string RefusalReason(const BenchArguments& args) {
  constexpr std::string_view kLetters = "IURDNPSXAB";
  if (kLetters.find(args.test) == std::string_view::npos) {
    const auto code = static_cast<unsigned char>(args.test);
    // A control or non-ASCII byte is not echoed into the message.
    if (code < 0x20 || code >= 0x7F) return "the test letter is none of I U R D N P S X A B";
    return std::string("'") + args.test + "' is not a test letter (one of I U R D N P S X A B)";
  }
  // Rounded as in RoundToInt32, so check and use agree: 4.5 goes to 4 and passes, 4.6 goes to 5
  // and is refused.
  const double index = std::nearbyint(args.index_value);
  if (!(index >= 0 && index <= 4)) return "the index number " + args.index_word + " is not between 0 and 4";
  if (args.test == 'S' && index == 0) return "the seek test needs an index between 1 and 4";
  const double count = std::nearbyint(args.count_value);
  if (!(count >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        count <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    return "COUNT " + args.count_word + " is outside -2147483648 to 2147483647";
  return {};
}

}  // namespace zvbench

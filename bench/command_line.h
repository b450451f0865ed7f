// The benchmark's command line: a test letter, an index number and a count, separated by blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zvbench {

struct BenchArguments {
  char test = 0;      // the first character of the first word, upper-cased
  int32_t index = 0;  // the index number, rounded into the int32 range (see RefusalReason)
  int32_t count = 0;  // COUNT, 0 when missing, rounded into the int32 range (see RefusalReason)
  // The two words as typed and their numeric values before rounding.
  std::string index_word;
  std::string count_word;
  double index_value = 0;
  double count_value = 0;
};

// Why these arguments name no test that can run, as one sentence; empty when they name one. Refused: a
// test letter that is none of I U R D N P S X A B, an index number that does not round to 0..4, the seek
// test without an index, and a COUNT that does not round into the int32 range.
std::string RefusalReason(const BenchArguments& args);

// The arguments joined with one blank each, as the program's command line.
std::string JoinArguments(int argc, const char* const* argv);

// The command line trimmed of blanks; nullopt when nothing is left.
std::optional<BenchArguments> ParseArguments(std::string_view command_line);

// The numeric value of the start of a text, as the language's VAL gives it: leading blanks skipped, an
// optional sign, digits with an optional point and an optional exponent (E or D); 0 when no number starts
// there.
double NumericValue(std::string_view text);

// Rounded to the nearest integer (halves to even) and kept within the int32 range.
int32_t RoundToInt32(double value);

}  // namespace zvbench

// The benchmark's own pieces: console numbers, the command line and the test data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bench/command_line.h"
#include "bench/console_numbers.h"
#include "bench/test_record.h"

namespace zvbench {
namespace {

// A non-negative number has a blank where the minus sign would stand. PrintInteger adds a blank at
// the end and DecimalImage does not, so its image can be joined into a text field.
TEST(ConsoleNumbers, IntegersCarryASignPlaceAndATrailingBlank) {
  EXPECT_EQ(PrintInteger(0), " 0 ");
  EXPECT_EQ(PrintInteger(100), " 100 ");
  EXPECT_EQ(PrintInteger(-33), "-33 ");
  EXPECT_EQ(PrintInteger(2147483647), " 2147483647 ");
  EXPECT_EQ(DecimalImage(123456), " 123456");
  EXPECT_EQ(DecimalImage(-5), "-5");
}

// The cases fix where the style changes: 1234567 still fits in seven digits while 10000000 goes to
// an exponent, and .0012345 needs seven decimals while 0.00012345 would need eight. SingleImage
// leaves no place for a plus sign; PrintSingle adds that place and the trailing blank.
TEST(ConsoleNumbers, SinglesHaveSevenSignificantDigitsInTheConsoleStyle) {
  struct Case {
    float value;
    const char* image;
  } cases[] = {
      {0.0f, "0"},
      {3.0f, "3"},
      {0.5f, ".5"},
      {-0.0625f, "-.0625"},
      {123456.8f, "123456.8"},
      {-325858.3f, "-325858.3"},
      {1234567.0f, "1234567"},
      {12345678.0f, "1.234568E+07"},
      {10000000.0f, "1E+07"},
      {0.001f, ".001"},
      {0.0012345f, ".0012345"},
      {0.00012345f, "1.2345E-04"},
      {1e-8f, "1E-08"},
      {9.9999999f, "10"},  // rounds up to the next power of ten
      {1.5e20f, "1.5E+20"},
      {0.1f, ".1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleImage(c.value), c.image) << c.value;
  }
  EXPECT_EQ(PrintSingle(0.0625f), " .0625 ");
  EXPECT_EQ(PrintSingle(-2.5f), "-2.5 ");
}

TEST(ConsoleNumbers, HexadecimalIsTheUnsignedPattern) {
  EXPECT_EQ(HexImage(0x10014), "10014");
  EXPECT_EQ(HexImage(-1), "FFFFFFFF");
  EXPECT_EQ(HexImage(0), "0");
}

// Parsing only converts: the letter is made upper case, a missing number is 0 and a count that is
// too large is held at 2147483647.
TEST(CommandLine, LetterIndexAndCount) {
  struct Case {
    const char* line;
    char test;
    int32_t index;
    int32_t count;
  } cases[] = {
      {"I 0 100", 'I', 0, 100},  {"Insert 2 100", 'I', 2, 100},  // only the first character counts
      {"  x   1  ", 'X', 1, 0},  {"S 2.5 7", 'S', 2, 7},         // nearest integer, halves to even
      {"S 3.5 7", 'S', 4, 7},    {"N abc 10", 'N', 0, 10},       // a word that is no number counts as 0
      {"I 7 10", 'I', 7, 10},                                    // out of range: the caller decides
      {"D 0 1e3", 'D', 0, 1000}, {"D 0 99999999999", 'D', 0, 2147483647},
      {"U -1 -5", 'U', -1, -5},  {"Q", 'Q', 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<BenchArguments> args = ParseArguments(c.line);
    ASSERT_TRUE(args.has_value()) << c.line;
    EXPECT_EQ(args->test, c.test) << c.line;
    EXPECT_EQ(args->index, c.index) << c.line;
    EXPECT_EQ(args->count, c.count) << c.line;
  }
  // A line without any word gives no value at all, unlike "Q", which gives a letter for the caller
  // to judge.
  EXPECT_FALSE(ParseArguments("   ").has_value());
  EXPECT_FALSE(ParseArguments("").has_value());
}

TEST(CommandLine, ArgumentsAreJoinedByOneBlank) {
  // The program name in argv[0] is left out, so a lone program name gives an empty line.
  const char* argv[] = {"zvbench", "I", "0", "100"};
  EXPECT_EQ(JoinArguments(4, argv), "I 0 100");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(TestData, DrawnValuesFollowTheirRules) {
  RandomSequence random(12345);
  bool saw_negative = false;
  // About one draw in ten has n divisible by 10, so 20000 draws are ample to meet a negative f.
  for (int i = 0; i < 20000; ++i) {
    TestData d = DrawTestData(random, 250);
    ASSERT_GE(d.r, 0.0f);
    ASSERT_LT(d.r, 1.0f);
    ASSERT_EQ(d.n, static_cast<int32_t>(std::floor(static_cast<double>(d.r) * 1000000.0)));
    ASSERT_GE(d.a, 0);
    ASSERT_LT(d.a, 250);
    ASSERT_EQ(d.letter, 'A' + d.n % 26);
    // Repeats the single-precision sum of DrawTestData, which is why the results can be compared
    // exactly.
    const float magnitude = d.r + static_cast<float>(d.n);
    ASSERT_EQ(d.f, d.n % 10 == 0 ? -magnitude : magnitude);
    saw_negative = saw_negative || d.f < 0;
  }
  EXPECT_TRUE(saw_negative);
  EXPECT_EQ(DrawTestData(random, 0).a, 0);
}

TEST(TestData, TheSameSeedGivesTheSameSequence) {
  RandomSequence a(77), b(77), c(78);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    float x = a.Next();
    EXPECT_EQ(x, b.Next());
    // Once a difference is found, c is no longer advanced; only the flag counts. Seeds 77 and 78
    // part at the first step already, since their states are then the multiplier apart modulo
    // 2^24.
    differs = differs || x != c.Next();
  }
  EXPECT_TRUE(differs);
}

TEST(TestData, TheRecordIsLaidOutFieldByField) {
  TestRecord rec{};
  // These values are set by hand and would not be drawn together: 123456 mod 26 is 8, which gives
  // 'I', and f would be positive. FillRecord copies what it gets without checking that the values
  // agree.
  TestData d;
  d.n = 123456;
  d.a = 42;
  d.f = -123456.5f;
  d.letter = 'Q';
  FillRecord(rec, d, 'U', "12-22-2026", "02:51:37");
  EXPECT_EQ(LoadTextField(rec, record::kLastName, 30), "Last Q 123456" + std::string(17, ' '));
  EXPECT_EQ(LoadTextField(rec, record::kFirstName, 30), "First Q 123456" + std::string(16, ' '));
  EXPECT_EQ(LoadInt32(rec, record::kAuto), 42);
  EXPECT_EQ(LoadSingle(rec, record::kFloat), -123456.5f);
  EXPECT_EQ(LoadTextField(rec, record::kText, 30), "TextQ 123456" + std::string(18, ' '));
  // 21 characters cut to 20: the last digit of the seconds is lost.
  EXPECT_EQ(LoadTextField(rec, record::kOperation, 20), "U 12-22-2026 02:51:3");
  EXPECT_EQ(rec[60], 42);  // little-endian
  EXPECT_EQ(KeyBytes(rec, 1).substr(0, 30), LoadTextField(rec, record::kLastName, 30));
  EXPECT_EQ(KeyBytes(rec, 1).substr(30), LoadTextField(rec, record::kFirstName, 30));
  EXPECT_EQ(KeyBytes(rec, 4), LoadTextField(rec, record::kText, 30));
  EXPECT_EQ(KeyBytes(rec, 2).size(), 4u);
}

TEST(TestData, DateAndTimeHaveTheirFixedWidths) {
  std::string date = DateImage();
  std::string time = TimeImage();
  // Asserted rather than expected, because the lines after it index into the string.
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
}

}  // namespace
}  // namespace zvbench

// zvbench and its SQLite peer run as real processes in fresh directories: the console output of the
// edge cases against the expected texts (times and dates masked), and the Zolva file left sound by
// zvtool check after each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/console_numbers.h"
#include "bench/test_record.h"
#include "program_runner.h"

namespace bench_test {
namespace {

// What differs between the two benchmark programs. The tests build their expected texts from these
// values, so one set of tests serves both.
struct Program {
  const char* name;
  const char* banner;
  const char* file;
  bool zolva;  // the file can be checked by zvtool
};

// Each test of the suite runs once per row. Without the macro no row has zolva set, and then the
// zvtool checks do not run either.
const Program kPrograms[] = {
#ifdef ZVBENCH_WITH_LIBRARY
    {"zvbench", "ZvBench  - A benchmark program for Zolva Plus", "ZvBench.Dat", true},
#endif
    {"zvbench_sqlite", "ZvBench  - The same benchmark on SQLite", "ZvBench.sqlite", false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program. It prints the name in failure messages where the raw bytes of the struct would appear
// otherwise.
void PrintTo(const Program& program, std::ostream* os) {
  *os << program.name;
}

// The examine test starts its own RandomSequence from the same number to work out which records
// the program must have inserted.
constexpr uint32_t kSeed = 4711;
const std::string kSeedSetting = "ZVBENCH_SEED=" + std::to_string(kSeed);

std::string Dots(int n) {
  return std::string(static_cast<size_t>(n), '.');
}

// The elapsed time and the date and time in the Operation field vary from run to run.
std::string Masked(const std::string& output) {
  // The pattern cannot cross a line break, so it replaces the elapsed time and nothing after that
  // line. The two blanks before "seconds" are what Report expects.
  std::string out =
      std::regex_replace(output, std::regex("Time for test:[^\n]* seconds"), "Time for test: T  seconds");
  // Only one digit of the seconds is matched, because the Operation field is cut to 20 characters:
  // "I 12-22-2026 02:51:3" becomes "I DATE TIME".
  return std::regex_replace(out, std::regex("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d"), "DATE TIME");
}

// The blanks are part of the index names: the last three are padded to 30 characters, as in
// kIndexes.
const std::string kCreation =
    "Creating Index: Full Name\n"
    "Creating Index: Auto                          \n"
    "Creating Index: Float                         \n"
    "Creating Index: Text                          \n";

// Takes the masked form of the time line, so output has to go through Masked before it is compared
// with this.
std::string Report(int before, int after) {
  return "\nTime for test: T  seconds\nRecords before Test: " + std::to_string(before) +
         "  Record after test: " + std::to_string(after) + " \n";
}

// Compared character by character, including the blank at the end of the line that stops at
// "indicate".
const std::string kHelp =
    "Syntax:   ZvBench {I|U|R|D|N|P|S|X|A|B} Index# COUNT\n"
    "\n"
    "   Where:\n"
    "      One of the letters {I|U|R|D|N|P|S|X|A|B} must be present to indicate \n"
    "      the type of test desired:\n"
    "\n"
    "        (I)nsert, (U)pdate, (R)etrieve, (D)elete, Move(N)ext, Move(P)revious,\n"
    "        (S)eek, E(X)amine, ResetHe(A)der, or ResetData(B)ase.\n"
    "\n"
    "      Index# is a value between 0 and 4 and represents the number of the\n"
    "      index to use, where: 0=Null, 1=Segmented Text, 2=AutoIncrement,\n"
    "      3=Float and 4=Text. Index# is ignored for Insert, Delete, and the reset\n"
    "      functions.\n"
    "\n"
    "      COUNT is the number of iterations. It is required for Insert and Seek,\n"
    "      optional for Update and delete, and ignored for all others. For Insert\n"
    "      it defines the number of records to be inserted. For Seek it defines\n"
    "      the number of seeks to be performed. For Update and Delete it defines\n"
    "      the maximum number to do.\n"
    "\n";

// After the help, what the exit status tells.
const std::string kExitStatusHelp =
    "      Exit status: 0 the test ran to its end, 1 a library call failed (its\n"
    "      status is printed), 2 the command line names no test (nothing is\n"
    "      created or changed), 3 Esc ended the test early.\n"
    "\n";

class BenchProgram : public ::testing::TestWithParam<Program> {
 protected:
  // A run that does its work: status 0, nothing on standard error, the file sound.
  ProgramResult Run(const std::vector<std::string>& args) {
    // The checks are expectations, not assertions, so the result still reaches the caller and its
    // output can be compared as well.
    ProgramResult r = RunRaw(args);
    EXPECT_EQ(r.exit_status, 0) << r.output << r.errors;
    EXPECT_EQ(r.errors, "");
    // The file may rightly be absent, as after a run without arguments, and then there is nothing
    // to check.
    if (GetParam().zolva && FileExists(dir_.File(GetParam().file))) ExpectFileSound();
    return r;
  }
  // Runs the program without judging the result, for tests that want a failure status. The fixed
  // seed goes in through the environment, where ChooseSeed prefers it to the time of day.
  ProgramResult RunRaw(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ProgramPath(GetParam().name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(dir_.path(), argv, {kSeedSetting});
  }
  void ExpectFileSound() {
    ProgramResult check = RunProgram(dir_.path(), {ProgramPath("zvtool"), "check", GetParam().file});
    EXPECT_EQ(check.exit_status, 0) << check.output;
  }
  // The output up to the first dot when the database exists already. The run that creates it
  // prints the index lines between the banner and the "File:" line, so that case has to take the
  // two parts separately.
  std::string Head(const std::string& test, const std::string& index = "Null") {
    return std::string(GetParam().banner) + "\n\nFile: " + GetParam().file + " Handle: 1  Test " + test +
           " Using Index: " + index + "\n";
  }
  std::string Banner() { return std::string(GetParam().banner) + "\n\n"; }

  // GoogleTest builds a new fixture object for each test, so every test has its own directory,
  // while the runs inside one test share it and see each other's records.
  ScratchDirectory dir_;
};

TEST_P(BenchProgram, WithoutArgumentsPrintsTheHelpAndCreatesNothing) {
  ProgramResult r = Run({});
  EXPECT_EQ(r.output, Banner() + kHelp + kExitStatusHelp);
  EXPECT_EQ(r.errors, "");
  EXPECT_FALSE(FileExists(dir_.File(GetParam().file)));
}

TEST_P(BenchProgram, InsertCreatesTheDatabaseAndASecondRunAdjustsTheSequence) {
  ProgramResult first = Run({"I", "0", "100"});
  // The banner is cut off the head here because the creation lines belong between the two.
  EXPECT_EQ(Masked(first.output),
            Banner() + kCreation + Head("I").substr(Banner().size()) + Dots(100) + "\n" + Report(0, 100));
  // Both runs start from the same seed. The second prints an extra row of 100 dots, one for each
  // record already present, before the 100 dots of its own inserts.
  ProgramResult second = Run({"Insert", "0", "100"});
  EXPECT_EQ(Masked(second.output), Head("I") + "Adjusting Random data sequence\n" + Dots(100) + "\n" +
                                       Dots(100) + "\n" + Report(100, 200));
}

// The runs build on one another, so their order matters: 100 records, then 94 after the first
// delete, then none. A new step in between must leave the record count alone or change the numbers
// after it.
TEST_P(BenchProgram, CountedLoopsVisitAndDeleteAsCounted) {
  Run({"I", "0", "100"});
  // With COUNT 0 the loop goes through all 100 records and prints a dot for each, yet reports 99
  // visited. With COUNT 9 it prints 10 dots and reports 10.
  EXPECT_EQ(Masked(Run({"N", "2", "0"}).output),
            Head("N", "Auto") + Dots(100) + "\nVisited 99 \n" + Report(100, 100));
  EXPECT_EQ(Masked(Run({"P", "3", "0"}).output),
            Head("P", "Float") + Dots(100) + "\nVisited 99 \n" + Report(100, 100));
  EXPECT_EQ(Masked(Run({"N", "0", "9"}).output), Head("N") + Dots(10) + "\nVisited 10 \n" + Report(100, 100));
  // The counter starts at 0: COUNT 5 deletes six records.
  EXPECT_EQ(Masked(Run({"D", "0", "5"}).output), Head("D") + Dots(6) + "\nDeleted 6 \n" + Report(100, 94));
  EXPECT_EQ(Masked(Run({"R", "4", "0"}).output),
            Head("R", "Text") + Dots(94) + "\nRetrieved 94 \n" + Report(94, 94));
  // Unlike delete, update and seek stop at exactly COUNT: 3 gives three dots and 25 gives
  // twenty-five.
  EXPECT_EQ(Masked(Run({"U", "1", "3"}).output), Head("U", "Full Name") + Dots(3) + "\n" + Report(94, 94));
  EXPECT_EQ(Masked(Run({"S", "4", "25"}).output), Head("S", "Text") + Dots(25) + "\n" + Report(94, 94));
  EXPECT_EQ(Masked(Run({"D", "1", "0"}).output),
            Head("D", "Full Name") + Dots(94) + "\nDeleted 94 \n" + Report(94, 0));
}

TEST_P(BenchProgram, ExaminePrintsEveryRecordInIndexOrder) {
  Run({"I", "0", "5"});
  // The records the fixed seed gives, in Full Name order (text without case).
  zvbench::RandomSequence random(kSeed);
  std::vector<zvbench::TestData> data;
  // The record count passed here affects only the drawn a, which is not used below, so 0 serves
  // for all five draws. Each call takes one number, which keeps the sequence in step with the
  // program.
  for (int i = 0; i < 5; ++i)
    data.push_back(zvbench::DrawTestData(random, 0));
  std::vector<std::pair<std::string, std::string>> expected;  // (record line, text line)
  for (size_t i = 0; i < data.size(); ++i) {
    const zvbench::TestData& d = data[i];
    std::string n = zvbench::DecimalImage(d.n);
    // The subtraction is unsigned and needs a text of at most 30 characters. The longest here is
    // "First ", a letter and a seven-character image, 14 in all.
    auto pad = [](std::string s) { return s + std::string(30 - s.size(), ' '); };
    // The Auto value expected is the insertion number counted from 1, not the drawn a. It is fixed
    // before the sort, so it stays with its record.
    expected.emplace_back(pad("Last " + std::string(1, d.letter) + n) + " " +
                              pad("First " + std::string(1, d.letter) + n) + zvbench::PrintSingle(d.f) +
                              zvbench::PrintInteger(static_cast<int64_t>(i) + 1),
                          pad("Text" + std::string(1, d.letter) + n) + " : I DATE TIME");
  }
  // Plain byte order agrees with the caseless index order here, because the names differ only in
  // one capital letter, digits and blanks.
  std::sort(expected.begin(), expected.end());
  ProgramResult r = Run({"X", "1"});
  std::string masked = Masked(r.output);
  std::string want_head = Head("X", "Full Name");
  ASSERT_EQ(masked.substr(0, want_head.size()), want_head);
  std::string body = masked.substr(want_head.size());
  // One match is one record: a line with its position in hexadecimal, the line with names and
  // numbers, and the text line.
  std::regex record("\n([0-9A-F]+)\n([^\n]*)\n([^\n]*)\n");
  std::vector<std::string> positions;
  size_t i = 0;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), record); it != std::sregex_iterator();
       ++it, ++i) {
    // Stops before a surplus record would index past the expected ones; the count after the loop
    // catches missing records.
    ASSERT_LT(i, expected.size());
    positions.push_back((*it)[1]);
    EXPECT_EQ((*it)[2].str(), expected[i].first);
    EXPECT_EQ((*it)[3].str(), expected[i].second);
  }
  EXPECT_EQ(i, expected.size()) << body;
  // The positions are not predicted, only required to differ. Sorting first is needed because
  // std::unique finds equal neighbours only.
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(std::unique(positions.begin(), positions.end()), positions.end());
  EXPECT_NE(body.find("Retrieved 5 \n" + Report(5, 5)), std::string::npos) << body;
}

// A command line that names no test is refused with the help text and status 2 before the database is
// touched: in an empty directory nothing is created, and an existing file keeps every byte.
TEST_P(BenchProgram, BadCommandLinesAreRefusedBeforeAnyFileIsTouched) {
  // The messages quote the numbers as typed, so 4.6 appears as such although it would round to 5.
  // -2147483649 is one below the smallest 32-bit value.
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of the line on standard error
  } cases[] = {
      {{"Q", "0"}, "'Q' is not a test letter"},
      {{"?"}, "'?' is not a test letter"},
      {{" "}, "no test letter"},
      {{"I", "7", "10"}, "the index number 7 is not between 0 and 4"},
      {{"I", "-3", "1"}, "the index number -3 is not between 0 and 4"},
      {{"R", "99999999999"}, "the index number 99999999999 is not between 0 and 4"},
      {{"N", "4.6"}, "the index number 4.6 is not between 0 and 4"},
      {{"I", "0", "99999999999"}, "COUNT 99999999999 is outside -2147483648 to 2147483647"},
      {{"D", "0", "-2147483649"}, "COUNT -2147483649 is outside"},
      {{"I", "0", "1e10"}, "COUNT 1e10 is outside"},
      {{"S", "0", "5"}, "the seek test needs an index between 1 and 4"},
  };
  const std::string file = dir_.File(GetParam().file);
  // Reads the file anew on each call, in binary, so that two calls can be compared byte for byte.
  const auto contents = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The pass without a file has to come first, because the insert of the second pass leaves one
  // behind for all its cases.
  for (bool existing : {false, true}) {
    if (existing) Run({"I", "0", "3"});
    const std::string before = existing ? contents() : "";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") +
                   (existing ? ", existing file" : ""));
      // Run would report the nonzero status as a failure, so the raw form is used.
      ProgramResult r = RunRaw(c.args);
      EXPECT_EQ(r.exit_status, 2);
      EXPECT_EQ(r.output, Banner() + kHelp + kExitStatusHelp);
      EXPECT_NE(r.errors.find(std::string(GetParam().name) + ": " + c.message), std::string::npos)
          << r.errors;
      // Covers both passes: no file may appear in the first, and none may vanish in the second.
      EXPECT_EQ(FileExists(file), existing);
      if (existing) {
        EXPECT_EQ(contents(), before);
      }
    }
  }
}

// A run that cannot do its work prints what it always printed and ends with status 1 and the reason on
// standard error; a 0-byte file is left as it is.
TEST_P(BenchProgram, AFileThatIsNoDatabaseIsReportedAndLeftAlone) {
  const std::string file = dir_.File(GetParam().file);
  { std::ofstream empty(file); }
  // The inner block above has closed the stream by now, so the program meets a finished file of 0
  // bytes.
  ProgramResult r = RunRaw({"I", "0", "5"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.output, Banner());
  EXPECT_NE(r.errors.find(GetParam().file + std::string(" is empty (0 bytes), not a database")),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(std::filesystem::file_size(file), 0u);

  std::filesystem::remove(file);
  // A directory under the database's name makes the open itself fail, a different path from the
  // empty file, which is recognised by its size.
  std::filesystem::create_directory(file);
  r = RunRaw({"R", "0"});
  EXPECT_EQ(r.exit_status, 1);
  // The status number belongs to the Zolva library, so the exact text is checked for that program
  // alone. 105 is 100 plus DOS error 5, access denied.
  if (GetParam().zolva) {
    EXPECT_EQ(r.output, Banner() + "ZvOpen Status%= 105 \n");
  }
  EXPECT_NE(r.errors.find(GetParam().file + std::string(" cannot be opened: status")), std::string::npos)
      << r.errors;
  // For a directory this means that no entry was created inside it.
  EXPECT_TRUE(std::filesystem::is_empty(file));
}

TEST_P(BenchProgram, ResetsRunOnTheOpenDatabase) {
  Run({"I", "0", "20"});
  // The resets print neither dots nor a result line, and the record count stays at 20. The
  // retrieve at the end shows that all the records can still be read.
  EXPECT_EQ(Masked(Run({"A", "0"}).output), Head("A") + Report(20, 20));
  EXPECT_EQ(Masked(Run({"B", "3"}).output), Head("B", "Float") + Report(20, 20));
  EXPECT_EQ(Masked(Run({"R", "0"}).output), Head("R") + Dots(20) + "\nRetrieved 20 \n" + Report(20, 20));
}

// Two benchmark processes inserting into one database at the same time: every record arrives once, and
// the file stays sound.
TEST_P(BenchProgram, TwoProcessesShareOneDatabase) {
  // Creates the database with one record first, so that the two processes meet an existing file
  // and do not race to create it.
  Run({"I", "0", "1"});
  std::vector<std::string> argv{ProgramPath(GetParam().name), "I", "0", "300"};
  ProgramResult a, b;
  {
    // One process is driven from a second thread so that both run at once. Each thread writes only
    // its own result, and b may be read only after the join.
    std::thread other([&] { b = RunProgram(dir_.path(), argv, {kSeedSetting}); });
    a = RunProgram(dir_.path(), argv, {kSeedSetting});
    other.join();
  }
  EXPECT_EQ(a.exit_status, 0) << a.output;
  EXPECT_EQ(b.exit_status, 0) << b.output;
  // A failed library call prints a line with "Status", as in "ZvOpen Status%= 105", so its absence
  // shows that neither process hit an error it reported that way.
  EXPECT_EQ(a.output.find("Status"), std::string::npos) << a.output;
  EXPECT_EQ(b.output.find("Status"), std::string::npos) << b.output;
  // One record from the first run and 300 from each process make 601. They are counted by reading
  // them in physical order as well as by the report.
  EXPECT_EQ(Masked(Run({"R", "0"}).output), Head("R") + Dots(601) + "\nRetrieved 601 \n" + Report(601, 601));
}

INSTANTIATE_TEST_SUITE_P(Programs, BenchProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must be unique, so a new row needs a program name
                           // that fits.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace bench_test

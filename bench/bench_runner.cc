#include "bench/bench_runner.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench/command_line.h"
#include "bench/console_numbers.h"
#include "platform/clock.h"
#include "platform/console_keyboard.h"

namespace zvbench {
namespace {

constexpr std::array<std::string_view, 20> kHelpText{{
    "Syntax:   ZvBench {I|U|R|D|N|P|S|X|A|B} Index# COUNT",
    "",
    "   Where:",
    "      One of the letters {I|U|R|D|N|P|S|X|A|B} must be present to indicate ",
    "      the type of test desired:",
    "",
    "        (I)nsert, (U)pdate, (R)etrieve, (D)elete, Move(N)ext, Move(P)revious,",
    "        (S)eek, E(X)amine, ResetHe(A)der, or ResetData(B)ase.",
    "",
    "      Index# is a value between 0 and 4 and represents the number of the",
    "      index to use, where: 0=Null, 1=Segmented Text, 2=AutoIncrement,",
    "      3=Float and 4=Text. Index# is ignored for Insert, Delete, and the reset",
    "      functions.",
    "",
    "      COUNT is the number of iterations. It is required for Insert and Seek,",
    "      optional for Update and delete, and ignored for all others. For Insert",
    "      it defines the number of records to be inserted. For Seek it defines",
    "      the number of seeks to be performed. For Update and Delete it defines",
    "      the maximum number to do.",
    "",
}};

// After the help text: what the exit status tells a script.
constexpr std::array<std::string_view, 4> kExitStatusText{{
    "      Exit status: 0 the test ran to its end, 1 a library call failed (its",
    "      status is printed), 2 the command line names no test (nothing is",
    "      created or changed), 3 Esc ended the test early.",
    "",
}};

constexpr int32_t kUnlimited = std::numeric_limits<int32_t>::max();
constexpr int kEsc = 27;

// True when Esc is waiting; any other waiting key is read and dropped. Without a terminal no key is
// ever waiting.
bool EscPressed() {
  while (platform::ConsoleKeyWaiting()) {
    if (platform::ConsoleReadKey() == kEsc) return true;
  }
  return false;
}

std::string StatusLine(std::string_view message, int16_t status) {
  return std::string(message) + PrintInteger(status);
}

// One run of a test; the elapsed time covers only the timed loop.
class TestRun {
 public:
  TestRun(BenchDatabase& db, ConsoleOutput& out, const BenchArguments& args, int32_t records_before)
      : db_(db), out_(out), args_(args), records_before_(records_before), random_(ChooseSeed()) {}

  // Runs the test; the seconds of its timed loop (0 when nothing was timed).
  double Run();
  // After Run: the status line of the library call that failed (empty when none did), and whether Esc
  // ended the test.
  const std::string& failure() const { return failure_; }
  bool stopped() const { return stopped_; }

 private:
  void StartClock() { start_ns_ = platform::MonotonicNanoseconds(); }
  void StopClock() { elapsed_ = static_cast<double>(platform::MonotonicNanoseconds() - start_ns_) / 1e9; }
  void NewData() {
    TestData d = DrawTestData(random_, records_before_);
    FillRecord(rec_, d, args_.test, DateImage(), TimeImage());
  }
  bool Fails(int16_t status, std::string_view message) {
    if (status == 0) return false;
    failure_ = StatusLine(message, status);
    out_.Line(failure_);
    return true;
  }
  // True when Esc is waiting: the loop ends.
  bool Stopped() {
    if (EscPressed()) stopped_ = true;
    return stopped_;
  }

  void Insert();
  void Update();
  void Retrieve(bool examine);
  void Delete();
  void Visit(bool forward);
  void Seek();
  void Reset(bool whole_database);

  BenchDatabase& db_;
  ConsoleOutput& out_;
  BenchArguments args_;
  int32_t records_before_;
  RandomSequence random_;
  TestRecord rec_{};
  uint64_t start_ns_ = 0;
  double elapsed_ = 0;
  std::string failure_;
  bool stopped_ = false;
};

double TestRun::Run() {
  switch (args_.test) {
    case 'I':
      Insert();
      break;
    case 'U':
      Update();
      break;
    case 'R':
      Retrieve(false);
      break;
    case 'X':
      Retrieve(true);
      break;
    case 'D':
      Delete();
      break;
    case 'N':
      Visit(true);
      break;
    case 'P':
      Visit(false);
      break;
    case 'S':
      Seek();
      break;
    case 'A':
      Reset(false);
      break;
    case 'B':
      Reset(true);
      break;
    default:  // refused before the run
      break;
  }
  return elapsed_;
}

void TestRun::Insert() {
  if (records_before_ > 0) {
    // The sequence goes on where the inserts that made the file left it.
    out_.Line("Adjusting Random data sequence");
    for (int32_t i = 0; i < records_before_; ++i) {
      if (Stopped()) {
        out_.EndLine();
        return;
      }
      DrawTestData(random_, records_before_);
      out_.Dot();
    }
    out_.EndLine();
  }
  StartClock();
  for (int32_t i = 0; i < args_.count; ++i) {
    if (Stopped()) break;
    out_.Dot();
    NewData();
    StoreInt32(rec_, record::kAuto, 0);  // the library draws the value
    if (Fails(db_.Insert(rec_), "Insert Status=")) break;
  }
  StopClock();
}

void TestRun::Update() {
  db_.MoveFirst();
  int32_t count = args_.count <= 0 ? records_before_ : args_.count;
  StartClock();
  for (int32_t done = 1; done <= count && !db_.Eof(); ++done) {
    if (Stopped()) break;
    out_.Dot();
    NewData();
    if (Fails(db_.Update(rec_), "Update Status=")) break;
    // In index order the updated record moves away, so the test keeps updating the first one.
    int16_t status = args_.index == 0 ? db_.MoveNext() : db_.MoveFirst();
    if (Fails(status, args_.index == 0 ? "MoveNext Status=" : "MoveFirst Status=")) break;
  }
  StopClock();
}

void TestRun::Retrieve(bool examine) {
  db_.MoveFirst();
  int64_t count = 0;
  StartClock();
  while (!db_.Eof()) {
    if (Stopped()) break;
    if (examine) {
      out_.Line();
    } else {
      out_.Dot();
    }
    if (Fails(db_.Retrieve(rec_), "Retrieve Status=")) break;
    if (examine) {
      out_.Line(HexImage(db_.CurrentPosition()));
      out_.Line(LoadTextField(rec_, record::kLastName, record::kNameWidth) + " " +
                LoadTextField(rec_, record::kFirstName, record::kNameWidth) +
                PrintSingle(LoadSingle(rec_, record::kFloat)) + PrintInteger(LoadInt32(rec_, record::kAuto)));
      out_.Line(LoadTextField(rec_, record::kText, record::kTextWidth) + " : " +
                LoadTextField(rec_, record::kOperation, record::kOperationWidth));
    }
    ++count;
    if (Fails(db_.MoveNext(), "MoveNext Status=")) break;
  }
  StopClock();
  out_.Line("Retrieved" + PrintInteger(count));
}

void TestRun::Delete() {
  db_.MoveFirst();
  int32_t count = args_.count <= 0 ? kUnlimited : args_.count;
  int64_t deleted = 0;
  StartClock();
  // The counter starts at 0, so up to COUNT + 1 records go.
  for (int64_t i = 0; i <= count && !db_.Eof(); ++i) {
    if (Stopped()) break;
    out_.Dot();
    if (Fails(db_.Delete(), "Delete Status=")) break;
    ++deleted;
  }
  StopClock();
  out_.Line("Deleted" + PrintInteger(deleted));
}

void TestRun::Visit(bool forward) {
  forward ? db_.MoveFirst() : db_.MoveLast();
  int32_t count = args_.count <= 0 ? kUnlimited : args_.count;
  int64_t visited = 0;
  auto at_end = [&] { return forward ? db_.Eof() : db_.Bof(); };
  StartClock();
  for (int64_t i = 0; i <= count && !at_end(); ++i) {
    if (Stopped()) break;
    out_.Dot();
    int16_t status = forward ? db_.MoveNext() : db_.MovePrevious();
    if (Fails(status, forward ? "MoveNext Status=" : "MovePrevious Status=")) break;
    if (!at_end()) ++visited;
  }
  StopClock();
  out_.Line("Visited" + PrintInteger(visited));
}

void TestRun::Seek() {
  if (args_.index == 0) return;  // physical order has no key
  StartClock();
  for (int32_t i = 0; i < args_.count; ++i) {
    if (Stopped()) break;
    out_.Dot();
    NewData();
    std::string_view key = KeyBytes(rec_, args_.index);
    if (Fails(db_.Seek({reinterpret_cast<const uint8_t*>(key.data()), key.size()}), "Retrieve Status="))
      break;
  }
  StopClock();
}

void TestRun::Reset(bool whole_database) {
  // A handle that cannot be selected: the report follows with no time taken.
  if (int16_t status = db_.SelectHandle(); status != 0) {
    failure_ = "SelectHandle Status=" + PrintInteger(status);
    return;
  }
  StartClock();
  int16_t status = whole_database ? db_.ResetDatabase() : db_.ResetHeader();
  StopClock();
  Fails(status, "Insert Status=");
}

// Creates the test database with its four indexes; the status line of the failing call, empty when it
// worked.
std::string CreateDatabase(BenchDatabase& db, ConsoleOutput& out) {
  if (int16_t status = db.Create(); status != 0) {
    std::string line = StatusLine("ZvCreate Status% = ", status);
    out.Line(line);
    return line;
  }
  for (const IndexSpec& index : kIndexes) {
    out.Line("Creating Index: " + std::string(index.name));
    if (int16_t status = db.CreateIndex(index); status != 0) {
      std::string line = StatusLine("ZvCreateIndex Status% = ", status);
      out.Line(line);
      db.Close();
      return line;
    }
  }
  return {};
}

// Ends a run that did not do its work: the report is complete on the console, the reason goes to the
// error stream.
int Unfinished(ConsoleOutput& out, std::FILE* errors, std::string_view program, int status,
               std::string_view reason) {
  out.Flush();
  std::fprintf(errors, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(reason.size()), reason.data());
  std::fflush(errors);
  return status;
}

void PrintHelp(ConsoleOutput& out) {
  for (std::string_view line : kHelpText)
    out.Line(line);
  for (std::string_view line : kExitStatusText)
    out.Line(line);
}

}  // namespace

int RunBench(BenchDatabase& db, std::string_view banner, std::string_view command_line, ConsoleOutput& out,
             std::FILE* errors, std::string_view program) {
  out.Line(banner);
  out.Line();
  if (command_line.empty()) {
    PrintHelp(out);
    out.Flush();
    return kExitDone;
  }
  // The command line is checked before the database is touched: a refused one creates and changes
  // nothing.
  std::optional<BenchArguments> args = ParseArguments(command_line);
  const std::string refusal = args ? RefusalReason(*args) : "no test letter";
  if (!refusal.empty()) {
    PrintHelp(out);
    return Unfinished(out, errors, program, kExitUsage, refusal);
  }
  if (db.Exists()) {
    // A file of 0 bytes holds no header: it is no database, and opening it must not make it one.
    struct stat info {};
    if (stat(db.FileName().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
      return Unfinished(out, errors, program, kExitFailed,
                        db.FileName() + " is empty (0 bytes), not a database; remove it to start a new one");
    }
    if (int16_t status = db.Open(); status != 0) {
      out.Line(StatusLine("ZvOpen Status%=", status));
      return Unfinished(out, errors, program, kExitFailed,
                        db.FileName() + " cannot be opened: status " + std::to_string(status));
    }
  } else if (std::string failure = CreateDatabase(db, out); !failure.empty()) {
    return Unfinished(out, errors, program, kExitFailed, db.FileName() + " cannot be created: " + failure);
  }
  const int32_t records_before = db.RecordCount();
  std::vector<std::string> names;
  if (int16_t status = db.GetKey(names); status != 0) {
    out.Line(StatusLine("GetKey Error#", status));
    db.Close();
    return Unfinished(out, errors, program, kExitFailed,
                      "the index names cannot be read: status " + std::to_string(status));
  }
  std::string index_name = "Null";
  if (args->index > 0) {
    index_name =
        static_cast<size_t>(args->index) <= names.size() ? names[static_cast<size_t>(args->index - 1)] : "";
  }
  out.Line("File: " + db.FileName() + " Handle:" + PrintInteger(db.Handle()) + " Test " +
           std::string(1, args->test) + " Using Index: " + index_name);
  if (args->index > 0) {
    if (int16_t status = db.SetIndex(index_name); status != 0) {
      out.Line(StatusLine("SetIndex Error#", status));
      db.Close();
      return Unfinished(
          out, errors, program, kExitFailed,
          "index " + std::to_string(args->index) + " cannot be chosen: status " + std::to_string(status));
    }
  }
  TestRun run(db, out, *args, records_before);
  double seconds = run.Run();
  out.Line();
  out.Line("Time for test:" + PrintSingle(static_cast<float>(seconds)) + " seconds");
  out.Line("Records before Test:" + PrintInteger(records_before) +
           " Record after test:" + PrintInteger(db.RecordCount()));
  db.Close();
  out.Flush();
  if (!run.failure().empty())
    return Unfinished(out, errors, program, kExitFailed, "the test ended early: " + run.failure());
  if (run.stopped()) return Unfinished(out, errors, program, kExitStopped, "Esc ended the test early");
  return kExitDone;
}

}  // namespace zvbench

// zvtool on real files written by zvbench: check finds damage made by flipping bytes at chosen offsets and
// names it; info, dump, the resets and unlock as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace bench_test {
namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, since a
// byte of 0x80 or more would otherwise run into the sign bit of an int. FF FF FF FF gives -1, the
// lock word that FindLiveSlot skips.
int32_t Long(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                              (static_cast<uint32_t>(b[at + 3]) << 24));
}
// Two bytes, lowest first, with sign: 03 00 gives 3, FF FF gives -1.
int16_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}
// The inverse of Long. The value becomes unsigned first so that a negative one shifts in zeros;
// 60000 is stored as 60 EA 00 00.
void PutLong(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (size_t i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// A file that cannot be opened yields an empty vector and no error, so it is the comparison with
// the expected bytes that shows the failure.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Header offsets of the fields the damage cases use.
constexpr size_t kBlockSize = 6;
// A 16-bit field, read with Word; the other header fields named here are read or written as 32-bit
// values.
constexpr size_t kOpenCount = 12;
constexpr size_t kFreeListHead = 106;
constexpr size_t kFirstDataBlock = 118;
constexpr size_t kRecordCount = 142;
constexpr size_t kJournalTag = 158;

// A database made by zvbench (300 inserts, then 151 deletes, which leaves blocks on the free list), made
// once for all cases and copied for each.
class ZvtoolOnRealFile : public ::testing::Test {
 protected:
  // The second run works on the file the first one left, so the order counts. 300 inserts less 151
  // deletes leave 149 records, the number the info and dump tests expect. The bytes are read only
  // after both programs have ended.
  static void SetUpTestSuite() {
    origin_ = new ScratchDirectory;
    const std::string bench = ProgramPath("zvbench");
    ASSERT_EQ(RunProgram(origin_->path(), {bench, "I", "0", "300"}).exit_status, 0);
    ASSERT_EQ(RunProgram(origin_->path(), {bench, "D", "0", "150"}).exit_status, 0);
    pristine_ = new std::vector<uint8_t>(ReadAll(origin_->File("ZvBench.Dat")));
  }
  static void TearDownTestSuite() {
    delete pristine_;
    delete origin_;
  }
  // GoogleTest builds a new fixture object for each test, so dir_ is a new directory and damage
  // done by one test cannot reach the next.
  void SetUp() override { WriteAll(File(), *pristine_); }

  std::string File() const { return dir_.File("ZvBench.Dat"); }
  // The program path goes first because RunProgram executes args[0]. The working directory is
  // dir_, so tests pass bare file names and can match them in messages without the temporary path.
  ProgramResult Tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ProgramPath("zvtool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(dir_.path(), argv);
  }
  int32_t BlockSize() const { return Long(*pristine_, kBlockSize); }
  // The first block of the given type whose condition holds, or 0.
  int32_t FindBlock(int16_t type, const std::function<bool(size_t)>& condition = nullptr) const {
    // The scan starts at block 1, as block 0 holds the header, which leaves 0 free to mean that
    // nothing was found. The condition gets the block's byte offset in the file, not its number.
    const auto size = static_cast<size_t>(BlockSize());
    for (size_t n = 1; n * size < pristine_->size(); ++n) {
      if (Word(*pristine_, n * size) == type && (!condition || condition(n * size)))
        return static_cast<int32_t>(n);
    }
    return 0;
  }

  // The file offset of the first live slot of any data block (lock word not -1), or 0.
  size_t FindLiveSlot() const {
    const auto size = static_cast<size_t>(BlockSize());
    // The 118 bytes of a record follow a 16-byte slot header, which has the lock word at 4 and the
    // CRC at 12. Slots begin 20 bytes into a data block. With blocks of 5632 bytes they start at
    // 20, 154, 288 and so on; 41 fit, and the last 118 bytes are too few for another.
    constexpr size_t kSlotSize = 118 + 16;
    for (size_t n = 1; n * size < pristine_->size(); ++n) {
      // Type 3 marks a data block; the index leaves that other tests look for have type 7.
      if (Word(*pristine_, n * size) != 3) continue;
      for (size_t at = n * size + 20; at + kSlotSize <= (n + 1) * size; at += kSlotSize) {
        if (Long(*pristine_, at + 4) != -1) return at;
      }
    }
    return 0;
  }

  ScratchDirectory dir_;
  static ScratchDirectory* origin_;
  static std::vector<uint8_t>* pristine_;
};
ScratchDirectory* ZvtoolOnRealFile::origin_ = nullptr;
std::vector<uint8_t>* ZvtoolOnRealFile::pristine_ = nullptr;

// The baseline for the damage tests. The last assertion guards one of them: with a free-list head
// of 0, the free-list link case in CheckNamesFlippedBytes would write into the header block
// instead of a free block.
TEST_F(ZvtoolOnRealFile, ASoundFileChecksClean) {
  ProgramResult r = Tool({"check", "ZvBench.Dat"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("no violations"), std::string::npos) << r.output;
  ASSERT_GT(Long(*pristine_, kFreeListHead), 0) << "the fixture should leave free blocks";
}

// Each case copies the sound bytes, makes one change and runs check, which must exit with 1 and
// report the change. Damage does not add up across cases, so a report can only stem from the
// case's own change.
TEST_F(ZvtoolOnRealFile, CheckNamesFlippedBytes) {
  const size_t size = static_cast<size_t>(BlockSize());
  const int32_t first_data = Long(*pristine_, kFirstDataBlock);
  const int32_t free_head = Long(*pristine_, kFreeListHead);
  // A leaf with a successor (NextLeaf at 22).
  const int32_t leaf = FindBlock(7, [&](size_t at) { return Long(*pristine_, at + 22) != 0; });
  ASSERT_NE(leaf, 0);
  const size_t live_slot = FindLiveSlot();
  ASSERT_NE(live_slot, 0u);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::vector<std::string> expected;  // each must appear on one violation line
  } cases[] = {
      {"a byte of a record", [&](std::vector<uint8_t>& b) { b[live_slot + 16] ^= 0x01; }, {"CRC"}},
      {"a record's CRC", [&](std::vector<uint8_t>& b) { b[live_slot + 12] ^= 0x80; }, {"CRC"}},
      {"a leaf's next-leaf link",
       [&](std::vector<uint8_t>& b) { PutLong(b, leaf * size + 22, Long(b, leaf * size + 22) + 1); },
       {std::to_string(leaf), "NextLeaf"}},
      {"the record count",
       [&](std::vector<uint8_t>& b) { PutLong(b, kRecordCount, Long(b, kRecordCount) + 1); },
       {"record count"}},
      {"a free-list link",
       [&](std::vector<uint8_t>& b) { PutLong(b, free_head * size + 2, 60000); },
       {"free list", "60000"}},
      {"the free-list head",
       [&](std::vector<uint8_t>& b) { PutLong(b, kFreeListHead, first_data); },
       {"free list", std::to_string(first_data)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = *pristine_;
    c.damage(bytes);
    WriteAll(File(), bytes);
    ProgramResult r = Tool({"check", "ZvBench.Dat"});
    EXPECT_EQ(r.exit_status, 1) << r.output;
    std::istringstream lines(r.output);
    bool named = false;
    for (std::string line; std::getline(lines, line);) {
      // All the words must stand on the same line. "free list" on one line and "60000" on another
      // do not count.
      bool all = true;
      for (const std::string& word : c.expected)
        all = all && line.find(word) != std::string::npos;
      named = named || all;
    }
    EXPECT_TRUE(named) << r.output;
  }
}

// check reports and does not repair. Flipping bit 2 of the count's low byte turns 149 (0x95) into
// 145 (0x91), which gives the tool something to complain about; the file must still hold the wrong
// count afterwards.
TEST_F(ZvtoolOnRealFile, ACheckedFileIsLeftAsItWas) {
  std::vector<uint8_t> bytes = *pristine_;
  bytes[kRecordCount] ^= 0x04;
  WriteAll(File(), bytes);
  EXPECT_EQ(Tool({"check", "ZvBench.Dat"}).exit_status, 1);
  EXPECT_EQ(ReadAll(File()), bytes);
}

// The blanks in the expected texts belong to the test, so a change to the column layout of info
// breaks it. The record length 118 is the one FindLiveSlot builds on.
TEST_F(ZvtoolOnRealFile, InfoShowsFieldsIndexesAndCounts) {
  ProgramResult r = Tool({"info", "ZvBench.Dat"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (const char* text :
       {"RecordCount          149", "Fields: 6, record length 118", "Indexes: 4", "\"Full Name\"",
        "segment 2: offset 30, length 30, type 15", "Auto                           type  3",
        "Signature            \"Varneck Development Corp. Zolva ISAM Version 1.00\""}) {
    EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
  }
}

TEST_F(ZvtoolOnRealFile, DumpListsRecordsInKeyOrderAndAsCsv) {
  ProgramResult csv = Tool({"dump", "ZvBench.Dat", "--index", "Auto", "--csv"});
  ASSERT_EQ(csv.exit_status, 0) << csv.output;
  std::istringstream lines(csv.output);
  std::string line;
  std::getline(lines, line);
  // The position comes before the six fields, which makes the seven cells each row is checked for.
  EXPECT_EQ(line, "Position,LastName,FirstName,Auto,Float,Text,Operation");
  int rows = 0;
  // Starting at -1 lets an id of 0 pass as the first; after that, equal ids fail as well as
  // falling ones.
  long previous_auto = -1;
  while (std::getline(lines, line)) {
    ++rows;
    std::vector<std::string> cells;
    std::stringstream row(line);
    // Splitting at commas works while no value contains one. An empty last cell would be lost,
    // since getline yields nothing after a final comma, and the row would then count six cells.
    for (std::string cell; std::getline(row, cell, ',');)
      cells.push_back(cell);
    ASSERT_EQ(cells.size(), 7u) << line;
    EXPECT_EQ(cells[1].rfind("Last ", 0), 0u) << line;
    long value = std::stol(cells[3]);
    EXPECT_GT(value, previous_auto) << "Auto order";
    previous_auto = value;
  }
  EXPECT_EQ(rows, 149);
  ProgramResult plain = Tool({"dump", "ZvBench.Dat"});
  EXPECT_NE(plain.output.find("149 records"), std::string::npos);
  ProgramResult unknown = Tool({"dump", "ZvBench.Dat", "--index", "Nope"});
  EXPECT_EQ(unknown.exit_status, 2);
}

// The count is set to 5, as though earlier users had never closed the file. reset then runs on the
// file that reset-header has already repaired, and the closing check shows that the two together
// left the content sound.
TEST_F(ZvtoolOnRealFile, ResetHeaderRepairsALeftOverOpenCount) {
  std::vector<uint8_t> bytes = *pristine_;
  bytes[kOpenCount] = 5;
  WriteAll(File(), bytes);
  ASSERT_EQ(Tool({"reset-header", "ZvBench.Dat"}).exit_status, 0);
  // The reset sets 1 while zvtool holds the file open; its close takes that one back.
  EXPECT_EQ(Word(ReadAll(File()), kOpenCount), 0);
  ASSERT_EQ(Tool({"reset", "ZvBench.Dat"}).exit_status, 0);
  EXPECT_EQ(Tool({"check", "ZvBench.Dat"}).exit_status, 0);
}

// The flipped byte lies outside the indexes, so the CRC is the only thing wrong. unlock fits a new
// CRC to the record as it now stands, and that is enough for check to pass. In an indexed field,
// the key would still disagree with the record.
TEST_F(ZvtoolOnRealFile, UnlockRecomputesADamagedCrc) {
  const size_t at = FindLiveSlot();
  ASSERT_NE(at, 0u);
  std::vector<uint8_t> bytes = *pristine_;
  bytes[at + 16 + 98] ^= 0x01;  // a byte of the Operation field, which no index holds
  WriteAll(File(), bytes);
  EXPECT_EQ(Tool({"check", "ZvBench.Dat"}).exit_status, 1);
  EXPECT_EQ(Tool({"unlock", "ZvBench.Dat", "0"}).exit_status, 2);  // position 0 is no record
  EXPECT_EQ(Tool({"unlock", "ZvBench.Dat", "12:zz"}).exit_status, 2);
  char pos[16];
  const auto size = static_cast<size_t>(BlockSize());
  // A position is the block number and the offset within that block, four hex digits each. With
  // 5632-byte blocks, a slot at file offset 16916 is 3 * 5632 + 20, so it is written 0003:0014.
  std::snprintf(pos, sizeof(pos), "%04X:%04X", static_cast<unsigned>(at / size),
                static_cast<unsigned>(at % size));
  ProgramResult unlock = Tool({"unlock", "ZvBench.Dat", pos});
  ASSERT_EQ(unlock.exit_status, 0) << unlock.output;
  ProgramResult after = Tool({"check", "ZvBench.Dat"});
  EXPECT_EQ(after.exit_status, 0) << after.output;
}

TEST_F(ZvtoolOnRealFile, RecoverTurnsDamagedFilesIntoOnesThatPassTheCheck) {
  // The damage a writer that died in the middle of its operations leaves when nothing rolls it back:
  // counts, links and keys that disagree with the records, and records whose bytes were torn.
  const size_t size = static_cast<size_t>(BlockSize());
  const int32_t first_data = Long(*pristine_, kFirstDataBlock);
  const int32_t leaf = FindBlock(7, [&](size_t at) { return Long(*pristine_, at + 22) != 0; });
  ASSERT_NE(leaf, 0);
  const size_t live_slot = FindLiveSlot();
  ASSERT_NE(live_slot, 0u);
  const int32_t records = Long(*pristine_, kRecordCount);
  constexpr size_t kLastDataBlock = 114;
  // Damage to counts, links and index leaves must cost no record, as the records themselves are
  // intact. Only the torn record is dropped, so records_after is 149 in the first four cases and
  // 148 in the last.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t records_after;
    const char* dropped;  // a line that names what was dropped, or nullptr
  } cases[] = {
      {"a record count one too high",
       [&](std::vector<uint8_t>& b) { PutLong(b, kRecordCount, Long(b, kRecordCount) + 1); }, records,
       nullptr},
      {"a data-list end that is not the last block",
       [&](std::vector<uint8_t>& b) { PutLong(b, kLastDataBlock, first_data); }, records, nullptr},
      {"a torn leaf",
       [&](std::vector<uint8_t>& b) { std::fill_n(b.begin() + leaf * size + size / 3, size / 2, 0); },
       records, nullptr},
      {"keys out of order in a leaf",
       [&](std::vector<uint8_t>& b) {
         std::swap_ranges(b.begin() + leaf * size + 32, b.begin() + leaf * size + 40,
                          b.begin() + leaf * size + 200);
       },
       records, nullptr},
      {"a torn record", [&](std::vector<uint8_t>& b) { b[live_slot + 20] ^= 0x55; }, records - 1, "CRC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = *pristine_;
    c.damage(bytes);
    WriteAll(File(), bytes);
    // Without this, a change that check does not notice would let recover pass with nothing to
    // mend.
    ASSERT_EQ(Tool({"check", "ZvBench.Dat"}).exit_status, 1) << "the damage shows";
    ProgramResult r = Tool({"recover", "ZvBench.Dat"});
    EXPECT_EQ(r.exit_status, 0) << r.output;
    if (c.dropped != nullptr) {
      EXPECT_NE(r.output.find(c.dropped), std::string::npos) << r.output;
    }
    ProgramResult checked = Tool({"check", "ZvBench.Dat"});
    EXPECT_EQ(checked.exit_status, 0) << checked.output;
    EXPECT_NE(checked.output.find(std::to_string(c.records_after) + " records"), std::string::npos)
        << checked.output;
    EXPECT_EQ(ReadAll(dir_.File("ZvBench.Dat.damaged")), bytes) << "the damaged original is kept as it was";
    // The rebuilt file takes new records (the auto-increment counter goes on after the largest id kept).
    const std::string bench = ProgramPath("zvbench");
    EXPECT_EQ(RunProgram(dir_.path(), {bench, "I", "0", "5"}).exit_status, 0);
    EXPECT_EQ(Tool({"check", "ZvBench.Dat"}).exit_status, 0);
    // Both files are cleared so that the next case starts without leftovers; remove returns false,
    // with no error, when a file does not exist.
    std::filesystem::remove(dir_.File("ZvBench.Dat.damaged"));
    std::filesystem::remove(dir_.File("ZvBench.Dat.damaged.journal"));
  }
  ProgramResult directory = Tool({"recover", "."});
  EXPECT_EQ(directory.exit_status, 2);
}

TEST_F(ZvtoolOnRealFile, BadCommandLinesChangeNothing) {
  // Made before the listing is taken, so it counts as part of the expected state.
  std::filesystem::create_directory(dir_.File("Folder"));
  struct Case {
    std::vector<std::string> args;
    const char* message;  // on standard error or output
  } cases[] = {
      {{}, "Commands:"},
      {{"frobnicate", "ZvBench.Dat"}, "unknown command 'frobnicate'"},
      {{"check"}, "usage: zvtool check FILE"},
      {{"check", "ZvBench.Dat", "Other.Dat"}, "usage: zvtool check FILE"},
      {{"check", "Missing.Dat"}, "Missing.Dat: no such file"},
      {{"check", "Folder"}, "Folder: is a directory"},
      {{"info", "Folder"}, "Folder: is a directory"},
      {{"dump", "Folder"}, "Folder: is a directory"},
      {{"recover", "Folder"}, "Folder: is a directory"},
      {{"recover", "Missing.Dat"}, "Missing.Dat: no such file"},
      {{"dump", "ZvBench.Dat", "--index"}, "unexpected argument '--index'"},
      {{"dump", "ZvBench.Dat", "--bogus"}, "unexpected argument '--bogus'"},
      {{"unlock", "ZvBench.Dat"}, "usage: zvtool unlock FILE POS"},
      {{"unlock", "ZvBench.Dat", "here"}, "'here' is not a record position"},
      {{"unlock", "Missing.Dat", "0005:0014"}, "Missing.Dat: no such file"},
      {{"reset-header", "Missing.Dat"}, "Missing.Dat: no such file"},
      {{"reset", "Folder"}, "Folder: is a directory"},
  };
  const std::vector<uint8_t> before = ReadAll(File());
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> files = listing();
  for (const Case& c : cases) {
    std::string line = "zvtool";
    for (const std::string& a : c.args)
      line += " " + a;
    SCOPED_TRACE(line);
    // The shell merges the two streams, as a message may go to either. Single quotes keep each
    // argument whole, which holds because no argument in the cases contains a quote itself.
    std::string command = ProgramPath("zvtool");
    for (const std::string& a : c.args)
      command += " '" + a + "'";
    ProgramResult r = RunProgram(dir_.path(), {"/bin/sh", "-c", command + " 2>&1"});
    // Status 2 stands for a command that could not be carried out, as against 1 for violations
    // found by check.
    EXPECT_EQ(r.exit_status, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(listing(), files) << "no file is made";
    EXPECT_EQ(ReadAll(File()), before) << "the database is left as it was";
  }
}

// zvtool as a user without the right to write the file: root's capabilities (which override a file's
// mode) are dropped for the run.
ProgramResult RunAsReader(const std::string& directory, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  // When root executes a program, it regains the capabilities in its bounding set, so that set is
  // emptied together with the inheritable one. The user stays root, but mode 0444 now binds it
  // too. An ordinary user needs no such step and runs zvtool directly.
  if (geteuid() == 0) argv = {"/usr/bin/setpriv", "--bounding-set=-all", "--inh-caps=-all"};
  argv.push_back(ProgramPath("zvtool"));
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(directory, argv);
}

// Names only, in sorted order: two listings are equal when the same entries exist, whatever they
// contain.
std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the same commands on two files with equal bytes, one writable and one not. Apart from the
// file name, the output must agree to the byte.
TEST_F(ZvtoolOnRealFile, ReadsAReadOnlyFileAsItReadsAWritableOne) {
  const std::string read_only = dir_.File("ReadOnly.Dat");
  WriteAll(read_only, *pristine_);
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  const std::vector<std::string> files = Listing(dir_.path());
  const std::vector<std::vector<std::string>> commands = {
      {"info"}, {"check"}, {"dump"}, {"dump", "--index", "Full Name"}, {"dump", "--index", "Auto", "--csv"}};
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> writable_args = command, read_only_args = command;
    // The name goes in at index 1, between the command and its options: dump ZvBench.Dat --index
    // Auto --csv.
    writable_args.insert(writable_args.begin() + 1, "ZvBench.Dat");
    read_only_args.insert(read_only_args.begin() + 1, "ReadOnly.Dat");
    SCOPED_TRACE(::testing::PrintToString(read_only_args));
    const ProgramResult writable = Tool(writable_args);
    const ProgramResult reader = RunAsReader(dir_.path(), read_only_args);
    ASSERT_EQ(writable.exit_status, 0) << writable.errors;
    EXPECT_EQ(reader.exit_status, 0) << reader.errors;
    std::string expected = writable.output;
    // 11 is the length of "ZvBench.Dat". The search resumes at the replaced text, which does not
    // contain the old name, so the loop ends.
    for (size_t at = 0; (at = expected.find("ZvBench.Dat", at)) != std::string::npos;)
      expected.replace(at, 11, "ReadOnly.Dat");
    EXPECT_EQ(reader.output, expected);
    EXPECT_EQ(reader.errors, "");
  }
  EXPECT_EQ(ReadAll(read_only), *pristine_);
  EXPECT_EQ(ReadAll(File()), *pristine_) << "nor is the writable file changed by reading it";
  EXPECT_EQ(Listing(dir_.path()), files) << "no journal or other file is made";
}

// A journal tag in the header: an operation was cut short and only a writer can roll it back. Reading
// with read access only, info and dump refuse to show part of an operation as a sound file; check names
// the tag.
TEST_F(ZvtoolOnRealFile, ACutShortOperationIsNamedNotShown) {
  std::vector<uint8_t> bytes = *pristine_;
  // The messages show the tag in hex, so this value appears in them as 1234abcd.
  PutLong(bytes, kJournalTag, 0x1234abcd);
  const std::string read_only = dir_.File("ReadOnly.Dat");
  WriteAll(read_only, bytes);
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  struct Case {
    const char* command;
    int status;
    const char* text;  // in the output or on standard error
  } cases[] = {
      {"info", 2, "ReadOnly.Dat: an operation was cut short (journal tag 1234abcd)"},
      {"dump", 2, "ReadOnly.Dat: an operation was cut short (journal tag 1234abcd)"},
      {"check", 1, "journal tag 1234abcd: an operation was cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ProgramResult r = RunAsReader(dir_.path(), {c.command, "ReadOnly.Dat"});
    EXPECT_EQ(r.exit_status, c.status) << r.output << r.errors;
    EXPECT_NE((r.output + r.errors).find(c.text), std::string::npos) << r.output << r.errors;
    if (c.status == 2) {
      EXPECT_EQ(r.output, "") << "nothing of the file is shown";
    }
  }
  // Unchanged bytes show that none of the three commands wrote a roll-back or cleared the tag.
  EXPECT_EQ(ReadAll(read_only), bytes);
}

// The expected value comes from the file's own bytes, so a count that included info's own open
// would fail.
TEST_F(ZvtoolOnRealFile, InfoShowsTheOpenCountAsTheFileHoldsIt) {
  ProgramResult r = Tool({"info", "ZvBench.Dat"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("OpenCount            " + std::to_string(Word(*pristine_, kOpenCount))),
            std::string::npos)
      << r.output;
}

// A damaged block met by an operation (not by the checker): zvtool prints the status and, from the
// status's details, the block the damage was found in.
TEST_F(ZvtoolOnRealFile, DumpNamesTheDamagedBlock) {
  const size_t size = static_cast<size_t>(BlockSize());
  const size_t live_slot = FindLiveSlot();
  ASSERT_NE(live_slot, 0u);
  // Blocks are numbered from the header at 0, so dividing a file offset by the block size gives
  // the block: 5652 / 5632 is 1.
  const auto slot_block = static_cast<int32_t>(live_slot / size);
  // A data block after the first on the data list (its previous link, at 2, is not 0).
  const int32_t later_data = FindBlock(3, [&](size_t at) { return Long(*pristine_, at + 2) != 0; });
  ASSERT_NE(later_data, 0);
  // The first data block of the list (its previous link is 0).
  const int32_t first_data = FindBlock(3, [&](size_t at) { return Long(*pristine_, at + 2) == 0; });
  ASSERT_NE(first_data, 0);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string status;
    int32_t block;
  } cases[] = {
      {"a byte of a record", [&](std::vector<uint8_t>& b) { b[live_slot + 16] ^= 0x01; }, "status -32",
       slot_block},
      {"a data block's type word", [&](std::vector<uint8_t>& b) { b[later_data * size] = 9; }, "status -34",
       later_data},
      // The next link (at 6) of the first data block names a block beyond the file: the block holding the
      // link is named.
      {"a data list link outside the file",
       [&](std::vector<uint8_t>& b) { PutLong(b, first_data * size + 6, 60000); }, "status -16", first_data},
      // The first free slot (at 14) of a data block is no slot's offset.
      {"a data block's free-slot chain",
       [&](std::vector<uint8_t>& b) { PutLong(b, first_data * size + 14, 13); }, "status -19", first_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = *pristine_;
    c.damage(bytes);
    WriteAll(File(), bytes);
    // The order of the redirections counts: standard error goes to the captured pipe first, and
    // only then is standard output thrown away. Turned round, both would be lost.
    ProgramResult r = RunProgram(
        dir_.path(), {"/bin/sh", "-c", ProgramPath("zvtool") + " dump ZvBench.Dat 2>&1 >/dev/null"});
    EXPECT_NE(r.output.find(c.status), std::string::npos) << r.output;
    // The colon after the number keeps block 1 from matching a message about block 12.
    EXPECT_NE(r.output.find("ZvBench.Dat: damage in block " + std::to_string(c.block) + ": "),
              std::string::npos)
        << r.output;
  }
}

TEST_F(ZvtoolOnRealFile, ErrorsNameTheFileAndTheStatus) {
  ProgramResult missing = Tool({"check", "Missing.Dat"});
  EXPECT_EQ(missing.exit_status, 2);
  // A check of a missing file must not create it.
  EXPECT_FALSE(FileExists(dir_.File("Missing.Dat")));
  std::vector<uint8_t> bytes = *pristine_;
  bytes[20] ^= 0x01;  // the signature
  WriteAll(File(), bytes);
  ProgramResult r =
      RunProgram(dir_.path(), {"/bin/sh", "-c", ProgramPath("zvtool") + " dump ZvBench.Dat 2>&1"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(r.output.find("ZvBench.Dat"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("-9 (the file's signature differs"), std::string::npos) << r.output;
  // Asking for help is a success, with or without a command; an unknown command ends with 2.
  EXPECT_EQ(Tool({"--help"}).exit_status, 0);
  ProgramResult help = Tool({"check", "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.output.find("usage: zvtool check FILE"), std::string::npos);
  EXPECT_EQ(Tool({"frobnicate"}).exit_status, 2);
}

}  // namespace
}  // namespace bench_test

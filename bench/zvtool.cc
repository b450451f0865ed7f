// zvtool: inspection and repair of any Zolva database file.
// info, check and dump read with read access only; the other commands open the file for writing.
//   zvtool info FILE                       header, fields, indexes with their key segments, counts
//   zvtool check FILE                      every invariant of the format; exit 1 with one line per violation
//   zvtool dump FILE [--index NAME] [--csv] records in physical or key order, fields decoded by type
//   zvtool reset-header FILE               clears the file lock word, sets the open count to 1
//   zvtool reset FILE                      that, and every record lock cleared and every CRC recomputed
//   zvtool unlock FILE POS                 clears one record's lock and recomputes its CRC
//   zvtool recover FILE                    rebuilds the file from the records whose CRCs hold
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/field_decode.h"
#include "bench/recover.h"
#include "bench/status_text.h"
#include "zolva/check.h"
#include "zolva/zolva.h"

namespace {

// The exit status is part of the command line's contract: 1 comes only from the check command when
// it lists violations, while wrong usage and failed operations give 2, so a script can tell a
// damaged file from a check that could not run.
constexpr int kExitOk = 0;
constexpr int kExitViolations = 1;
constexpr int kExitError = 2;

// One row of kCommands. main compares name with the first argument, prints usage when the number
// of arguments is wrong and help on request, and gives run the arguments after the command name,
// so args[0] is the file.
struct Command {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const std::vector<std::string>& args);
};

// Where the last call of the library found damage in the file, as zvtool prints it ("" when it found
// none). Every call on a handle forgets it, so it is taken before the handle is closed.
std::string DamageNote() {
  // Asks the library instead of keeping a copy, so the answer depends on which library call came
  // last.
  zv::CorruptionDetails details;
  if (!ZvLastCorruption(details)) return "";
  return "damage in block " + std::to_string(details.Block) + ": " + details.What;
}

// Prints the failure and gives kExitError, so that a caller can write return Fail(...). The
// default for damage is evaluated at each call, which suits callers with no handle to close; one
// that closes a handle first must take the note before ZvClose and pass it in.
int Fail(const std::string& file, std::string_view what, int16_t status,
         const std::string& damage = DamageNote()) {
  // The precision argument bounds the text because a string_view need not end in a zero byte.
  std::fprintf(stderr, "zvtool: %s: %.*s: status %s\n", file.c_str(), static_cast<int>(what.size()),
               what.data(), zvtool::DescribeStatus(status).c_str());
  if (!damage.empty()) std::fprintf(stderr, "zvtool: %s: %s\n", file.c_str(), damage.c_str());
  return kExitError;
}

// Prints its own message, so callers only have to return. Directories are refused here because
// stat succeeds for them too.
bool FileExists(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) {
    std::fprintf(stderr, "zvtool: %s: no such file\n", file.c_str());
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "zvtool: %s: is a directory, not a database file\n", file.c_str());
    return false;
  }
  return true;
}

// The journal tag at header bytes 158..161 as the file holds it: not 0 while an operation is under way,
// or after one was cut short. false when the header cannot be read.
bool JournalTagOnDisk(const std::string& file, uint32_t& tag) {
  // Reads 162 bytes, just enough to reach the last tag byte at offset 161. A shorter file fails
  // the read and leaves tag as the caller set it.
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 162> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size())))
    return false;
  // The tag is stored low byte first: bytes 78 56 34 12 give 0x12345678. The last byte is widened
  // to uint32_t before the shift, since a value of 0x80 or more shifted by 24 would not fit a
  // signed int.
  tag = header[158] | (header[159] << 8) | (header[160] << 16) | (static_cast<uint32_t>(header[161]) << 24);
  return true;
}

// Reading with read access only cannot roll back an operation another program left cut short: what the
// file holds then is part of an operation. Says so and gives true when the file is in that state.
bool ReportCutShort(const std::string& file) {
  // A header that cannot be read counts as not cut short here, which leaves it to the library call
  // that follows to report the real error.
  uint32_t tag = 0;
  if (!JournalTagOnDisk(file, tag) || tag == 0) return false;
  std::fprintf(stderr,
               "zvtool: %s: an operation was cut short (journal tag %08x): the file holds part of it until "
               "the next program that opens it for writing rolls it back\n",
               file.c_str(), tag);
  return true;
}

// Opens the file on a library handle with read access only; false after the message.
bool OpenDatabaseToRead(const std::string& file, int16_t& handle) {
  handle = 0;
  int16_t status = 0;
  // Has no existence test of its own, unlike OpenDatabase; RunDump makes that test before it gets
  // here.
  ZvOpenReadOnly(file, handle, status);
  if (status != 0) {
    Fail(file, "cannot be opened", status);
    return false;
  }
  return true;
}

// Opens the file on a library handle for reading and writing; false after the message.
bool OpenDatabase(const std::string& file, int16_t& handle) {
  if (!FileExists(file)) return false;
  handle = 0;
  int16_t status = 0;
  ZvOpen(file, handle, status);
  if (status != 0) {
    Fail(file, "cannot be opened", status);
    return false;
  }
  return true;
}

// Prints in two passes: the raw header values from ZvReadHeaderInfo, then the structure from
// ZvDescribeFile. The journal tag is tested before either, so that a half-done operation is not
// shown as the state of the file.
int RunInfo(const std::vector<std::string>& args) {
  const std::string& file = args[0];
  if (!FileExists(file)) return kExitError;
  std::vector<int32_t> values(zv::kHeaderInfoValues);
  std::vector<std::string> texts(zv::kHeaderInfoTexts);
  if (ReportCutShort(file)) return kExitError;
  if (int16_t status = ZvReadHeaderInfo(file, values, texts); status != 0)
    return Fail(file, "header dump failed", status);
  // kNames[i] labels values[i], so the order must stay that of ZvReadHeaderInfo and there must be
  // a name for each of the kHeaderInfoValues entries.
  static constexpr const char* kNames[25] = {
      "BlockType",       "BlockLink",      "BlockSize",      "FileLockWord",   "OpenCount",
      "Reserved80",      "Reserved82",     "RecordLength",   "FieldCount",     "VarFieldFlag",
      "DictBlockHead",   "DictBlockCount", "IndexDirBlock",  "IndexCount",     "FreeListHead",
      "FreeListCount",   "LastDataBlock",  "FirstDataBlock", "DataBlockCount", "SpaceChainHead",
      "SpaceChainCount", "ExtListHead",    "ExtListCount",   "RecordCount",    "DescriptorsPerBlock"};
  std::printf("File: %s\nHeader:\n", file.c_str());
  for (int i = 0; i < zv::kHeaderInfoValues; ++i)
    std::printf("  %-20s %d\n", kNames[i], values[static_cast<size_t>(i)]);
  // Trailing zero bytes and blanks are padding and would otherwise end up inside the quotes; those
  // in the middle are kept.
  std::string signature = texts[1];
  while (!signature.empty() && (signature.back() == '\0' || signature.back() == ' '))
    signature.pop_back();
  // A missing byte prints as 00. The cast to uint8_t keeps a char such as 0xFF from being
  // sign-extended and printed as FFFFFFFF.
  std::printf("  %-20s %02X %02X\n", "Reserved14",
              static_cast<uint8_t>(texts[0].size() > 0 ? texts[0][0] : 0),
              static_cast<uint8_t>(texts[0].size() > 1 ? texts[0][1] : 0));
  std::printf("  %-20s \"%s\"\n", "Signature", signature.c_str());

  zv::FileReport structure;
  if (int16_t status = ZvDescribeFile(file, structure); status != 0)
    return Fail(file, "cannot be read", status);
  std::printf("Fields: %zu, record length %d\n", structure.Fields.size(), structure.RecordLength);
  for (size_t i = 0; i < structure.Fields.size(); ++i) {
    const zv::CheckedField& f = structure.Fields[i];
    std::printf("  %2zu %-30s type %2d (%s), length %d, offset %d", i + 1, f.Name.c_str(), f.Type,
                zvtool::FieldTypeName(f.Type), f.Length, f.Offset);
    // The counter is printed for fields of type 3 only.
    if (f.Type == 3) std::printf(", counter %d", f.AutoCounter);
    std::printf("\n");
  }
  std::printf("Indexes: %zu\n", structure.Indexes.size());
  for (size_t i = 0; i < structure.Indexes.size(); ++i) {
    const zv::CheckedIndex& x = structure.Indexes[i];
    std::printf("  %2zu \"%s\", %s, key length %d\n", i + 1, x.Name.c_str(),
                x.DuplicatesAllowed ? "duplicate keys allowed" : "unique keys", x.KeyLength);
    for (size_t s = 0; s < x.Segments.size(); ++s) {
      const zv::CheckedSegment& seg = x.Segments[s];
      std::printf("       segment %zu: offset %d, length %d, type %d (%s)%s%s\n", s + 1, seg.Offset,
                  seg.Length, seg.Type, zvtool::FieldTypeName(seg.Type), seg.Descending ? ", descending" : "",
                  seg.Fixed ? ", fixed" : "");
    }
  }
  // The last two counts come from the raw header: values[15] is FreeListCount and values[20] is
  // SpaceChainCount in the order of kNames.
  std::printf("Counts: %d blocks of %d bytes, %lld records, %d free blocks, %d blocks with free slots\n",
              structure.BlockCount, structure.BlockSize, static_cast<long long>(structure.RecordCount),
              values[15], values[20]);
  return kExitOk;
}

// Merges three sources into one list: violations of the file, failure to open it, and the results
// for each index. The lines go to stdout as the command's result, while errors go to stderr.
int RunCheck(const std::vector<std::string>& args) {
  const std::string& file = args[0];
  if (!FileExists(file)) return kExitError;
  zv::FileReport structure;
  // A bad status together with violations is a finding, not an error, and goes on to the list with
  // exit status 1. Only a bad status with nothing to list ends with 2.
  if (int16_t status = ZvCheckFile(file, structure); status != 0 && structure.Violations.empty())
    return Fail(file, "cannot be read", status);
  std::vector<std::string> violations = structure.Violations;
  if (structure.OpenStatus != 0)
    violations.push_back("the library cannot open the file: status " +
                         zvtool::DescribeStatus(structure.OpenStatus));
  for (const zv::CheckedIndex& index : structure.Indexes) {
    // When the library could not open the file, that single line stands for the indexes as well,
    // and their results are left out.
    if (structure.OpenStatus != 0) break;
    // An index that cannot be selected gets one line, and its other results are passed over.
    if (index.SelectStatus != 0) {
      violations.push_back("index \"" + index.Name + "\": cannot be selected: status " +
                           zvtool::DescribeStatus(index.SelectStatus));
      continue;
    }
    for (const std::string& v : index.Violations)
      violations.push_back("index \"" + index.Name + "\": " + v);
    // Added after the index's own violations, so the reader sees what was found before the check
    // stopped and that the list may be incomplete.
    if (index.CheckStatus != 0)
      violations.push_back("index \"" + index.Name + "\": the check stopped: status " +
                           zvtool::DescribeStatus(index.CheckStatus));
  }
  for (const std::string& v : violations)
    std::printf("%s\n", v.c_str());
  if (violations.empty()) {
    std::printf("%s: no violations (%d blocks, %lld records, %zu indexes)\n", file.c_str(),
                structure.BlockCount, static_cast<long long>(structure.RecordCount),
                structure.Indexes.size());
    return kExitOk;
  }
  return kExitViolations;
}

// Text without a comma, quote or newline is returned unchanged. Otherwise it is wrapped in quotes
// and each inner quote doubled: a"b becomes "a""b".
std::string CsvQuote(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Parses its own options, because main lets any number of arguments through for dump. Then it
// walks the file from the first record to the end on a read-only handle, writing records to stdout
// and problems to stderr so that redirected output holds records alone.
int RunDump(const std::vector<std::string>& args) {
  const std::string& file = args[0];
  std::string index_name;
  bool csv = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--csv") {
      csv = true;
    } else if (args[i] == "--index" && i + 1 < args.size()) {
      index_name = args[++i];
    } else {
      std::fprintf(stderr, "zvtool dump: unexpected argument '%s'\n", args[i].c_str());
      return kExitError;
    }
  }
  zv::FileReport structure;
  if (!FileExists(file)) return kExitError;
  if (ReportCutShort(file)) return kExitError;
  if (int16_t status = ZvDescribeFile(file, structure); status != 0)
    return Fail(file, "cannot be read", status);
  int16_t handle = 0;
  if (!OpenDatabaseToRead(file, handle)) return kExitError;
  int16_t status = 0;
  // An empty name asks for physical order, and only then is ZvMoveFirst called. With a named index
  // the loop starts from wherever ZvSetIndex left the position.
  ZvSetIndex(handle, index_name, status);
  if (status == 0 && index_name.empty()) ZvMoveFirst(handle, status);
  if (status != 0) {
    // Taken before ZvClose, which would discard it, and handed to Fail in place of the default.
    const std::string damage = DamageNote();
    ZvClose(handle);
    return Fail(file,
                index_name.empty() ? "cannot move to the first record" : "cannot use index " + index_name,
                status, damage);
  }
  if (csv) {
    std::printf("Position");
    for (const zv::CheckedField& f : structure.Fields)
      std::printf(",%s", CsvQuote(f.Name).c_str());
    std::printf("\n");
  }
  // At least one byte, so the buffer is not empty even when the record length is 0.
  std::vector<uint8_t> record(static_cast<size_t>(std::max(structure.RecordLength, 1)));
  int64_t count = 0;
  // A record that cannot be retrieved is reported and skipped, and the walk goes on with the next
  // one. It is not included in count.
  while (ZvEof(handle) == 0) {
    ZvRetrieve(handle, record, zv::kOptionPlain, status);
    // Must come directly after ZvRetrieve: the ZvCurrentPosition call on the next line would make
    // the library forget the damage.
    const std::string damage = DamageNote();
    const std::string pos = ZvPositionImage(ZvCurrentPosition(handle));
    if (status != 0) {
      std::fprintf(stderr, "zvtool: %s: record %s: status %s\n", file.c_str(), pos.c_str(),
                   zvtool::DescribeStatus(status).c_str());
      if (!damage.empty()) std::fprintf(stderr, "zvtool: %s: %s\n", file.c_str(), damage.c_str());
    } else {
      std::printf("%s", pos.c_str());
      for (const zv::CheckedField& f : structure.Fields) {
        // A field reaching past the record ends the line here, since subspan beyond the end of the
        // buffer is undefined. With a record of 100 bytes, a field at offset 90 of length 20 would
        // need 110.
        if (f.Offset + f.Length > static_cast<int32_t>(record.size())) break;
        std::string value =
            zvtool::DecodeField(std::span<const uint8_t>(record).subspan(static_cast<size_t>(f.Offset),
                                                                         static_cast<size_t>(f.Length)),
                                f.Type);
        if (csv) {
          std::printf(",%s", CsvQuote(value).c_str());
        } else {
          std::printf("  %s=%s", f.Name.c_str(), value.c_str());
        }
      }
      std::printf("\n");
      ++count;
    }
    // Unlike a failed retrieve, a failed move ends the dump: without a new position the loop could
    // meet the same record again and not finish.
    ZvMoveNext(handle, status);
    if (status != 0) {
      const std::string damage = DamageNote();
      ZvClose(handle);
      return Fail(file, "cannot move to the next record", status, damage);
    }
  }
  ZvClose(handle);
  // Left out with --csv, where the line would read as one more row of data.
  if (!csv) std::printf("%lld records\n", static_cast<long long>(count));
  return kExitOk;
}

// Shared by reset-header and reset. The reset calls take no handle, so they belong between
// OpenDatabase and ZvClose, and the damage note has to be taken in between as well.
int RunReset(const std::vector<std::string>& args, bool whole_database) {
  const std::string& file = args[0];
  int16_t handle = 0;
  if (!OpenDatabase(file, handle)) return kExitError;
  int16_t status = whole_database ? ZvResetDatabase() : ZvResetHeader();
  const std::string damage = DamageNote();
  ZvClose(handle);
  if (status != 0) return Fail(file, whole_database ? "reset failed" : "header reset failed", status, damage);
  std::printf("%s: %s\n", file.c_str(),
              whole_database ? "header reset, record locks cleared, CRCs recomputed"
                             : "file lock word cleared, open count set");
  return kExitOk;
}

// The two wrappers exist because Command::run points to a function with a single parameter, which
// leaves no room for the flag.
int RunResetHeader(const std::vector<std::string>& args) {
  return RunReset(args, false);
}
int RunResetDatabase(const std::vector<std::string>& args) {
  return RunReset(args, true);
}

// "0005:0094" (block:offset in hexadecimal), "0x50094" or a decimal number.
bool ParsePosition(const std::string& text, int32_t& pos) {
  // Each conversion sets end to the first character it did not use; anything but the closing zero
  // there means stray text, and the position is refused.
  char* end = nullptr;
  // With a colon both halves are hexadecimal and at most FFFF: "0005:0094" is block 5, offset 148.
  // Only the first colon splits, so "1:2:3" fails when the offset "2:3" stops at its colon.
  if (size_t colon = text.find(':'); colon != std::string::npos) {
    const std::string block_text = text.substr(0, colon);
    const std::string offset_text = text.substr(colon + 1);
    if (block_text.empty() || offset_text.empty()) return false;
    unsigned long block = std::strtoul(block_text.c_str(), &end, 16);
    if (*end != '\0') return false;
    unsigned long offset = std::strtoul(offset_text.c_str(), &end, 16);
    if (*end != '\0' || block > 0xFFFF || offset > 0xFFFF) return false;
    pos = ZvMakePosition(static_cast<int32_t>(block), static_cast<int32_t>(offset));
    return true;
  }
  // Base 0 takes the base from the prefix: "0x50094" and "327828" are the same position, and a
  // leading 0 means octal, so "010" is 8.
  long long value = std::strtoll(text.c_str(), &end, 0);
  // Empty text needs its own test, because end then points at the closing zero as it does after a
  // good number.
  if (text.empty() || *end != '\0' || value < 0 || value > 0xFFFFFFFFll) return false;
  // Positions use all 32 bits, so values above 0x7FFFFFFF are accepted and become negative in the
  // int32_t.
  pos = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

// main guarantees both arguments. The position is parsed before the file is opened, so a mistyped
// one never leads to opening the file for writing.
int RunUnlock(const std::vector<std::string>& args) {
  const std::string& file = args[0];
  int32_t pos = 0;
  // Position 0 parses as a number but is refused as a record position.
  if (!ParsePosition(args[1], pos) || pos == 0) {
    std::fprintf(stderr,
                 "zvtool unlock: '%s' is not a record position (BBBB:OOOO in hexadecimal, or a number)\n",
                 args[1].c_str());
    return kExitError;
  }
  int16_t handle = 0;
  if (!OpenDatabase(file, handle)) return kExitError;
  int16_t status = ZvClearRecordLock(pos);
  const std::string damage = DamageNote();
  ZvClose(handle);
  if (status != 0)
    return Fail(file, "record " + ZvPositionImage(pos) + " cannot be unlocked", status, damage);
  std::printf("%s: record %s unlocked\n", file.c_str(), ZvPositionImage(pos).c_str());
  return kExitOk;
}

// Leaves the work to zvtool::Recover and prints its report. The dropped lines come before the
// error test, so they are shown even when the rebuild failed; an empty error text means success.
int RunRecover(const std::vector<std::string>& args) {
  const std::string& file = args[0];
  const zvtool::RecoverReport report = zvtool::Recover(file);
  for (const std::string& line : report.dropped)
    std::printf("dropped %s\n", line.c_str());
  if (!report.error.empty()) {
    std::fprintf(stderr, "zvtool: %s: %s\n", file.c_str(), report.error.c_str());
    return kExitError;
  }
  std::printf("%s: rebuilt with %lld records (%zu dropped); the damaged original is kept as %s\n",
              file.c_str(), static_cast<long long>(report.kept), report.dropped.size(),
              report.kept_original.c_str());
  return kExitOk;
}

// main searches this table and PrintHelp lists it in the same order. A new command needs a row
// here and, if it takes anything other than exactly one argument, a change to the count test in
// main.
constexpr Command kCommands[] = {
    {"info", "zvtool info FILE",
     "Prints the header values, the fields, the indexes with their key segments and the counts. Reads with "
     "read access\n"
     "only; a file holding part of an operation cut short (a journal tag) is named, not shown (status 2).",
     RunInfo},
    {"check", "zvtool check FILE",
     "Checks every invariant of the format: the header, the free list, the dictionary, the index directory, "
     "the data\n"
     "list, every slot and record CRC, the free-slot chain, the record count, every index tree with its "
     "duplicate lists,\n"
     "and every record in every index, and an open count that no program backs. Reads with read access only. "
     "Exit\n"
     "status 0 when clean, 1 with one line per violation, 2 on an error.",
     RunCheck},
    {"dump", "zvtool dump FILE [--index NAME] [--csv]",
     "Prints every record, in physical order or in the order of the named index, with each field decoded by "
     "its type;\n"
     "--csv writes comma-separated values with a header line. Reads with read access only; a file holding "
     "part "
     "of an\n"
     "operation cut short (a journal tag) is named, not shown (status 2).",
     RunDump},
    {"reset-header", "zvtool reset-header FILE",
     "Clears the file-wide lock word and sets the open count to 1. Only when no other program uses the file.",
     RunResetHeader},
    {"reset", "zvtool reset FILE",
     "Resets the header, clears every record lock and recomputes every record CRC. Only when no other "
     "program uses\n"
     "the file.",
     RunResetDatabase},
    {"unlock", "zvtool unlock FILE POS",
     "Clears the lock of the record at POS (BBBB:OOOO in hexadecimal as zvtool dump shows it, or a number) "
     "and\n"
     "recomputes its CRC.",
     RunUnlock},
    {"recover", "zvtool recover FILE",
     "Rebuilds the file from what its records hold: every record of a data block whose CRC holds is kept, "
     "and "
     "the\n"
     "record count, the data list, the free-slot chain and every index are made again, with the same fields, "
     "indexes\n"
     "and block size. Each record or index that cannot be kept is named. The damaged original is kept as "
     "FILE.damaged\n"
     "(or FILE.damaged.N); it is replaced only by a rebuilt file that passes the check. Only when no other "
     "program\n"
     "uses the file.",
     RunRecover},
};

// The stream is a parameter because help that was asked for goes to stdout, while help printed
// after a wrong command line goes to stderr.
void PrintHelp(std::FILE* out) {
  std::fprintf(out, "zvtool - inspection and repair of Zolva database files\n\nCommands:\n");
  for (const Command& c : kCommands)
    std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "\n'zvtool COMMAND --help' describes one command.\n");
}

}  // namespace

// Matches the first argument against kCommands and passes the rest on. The exit status is that of
// the command, or 2 when none was given or none matches.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(args.empty() ? stderr : stdout);
    return args.empty() ? kExitError : kExitOk;
  }
  for (const Command& c : kCommands) {
    if (args[0] != c.name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Tested before the argument count, so "zvtool unlock --help" works although unlock otherwise
    // needs two arguments.
    if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
      std::printf("usage: %s\n\n%s\n", c.usage, c.help);
      return kExitOk;
    }
    // unlock needs FILE and POS, the others only FILE. This minimum is what lets the commands read
    // args[0] and args[1] without testing. Extra arguments are refused here except for dump.
    const size_t needed = std::string_view(c.name) == "unlock" ? 2 : 1;
    if (rest.size() < needed || (std::string_view(c.name) != "dump" && rest.size() > needed)) {
      std::fprintf(stderr, "usage: %s\n", c.usage);
      return kExitError;
    }
    return c.run(rest);
  }
  std::fprintf(stderr, "zvtool: unknown command '%s'\n", args[0].c_str());
  PrintHelp(stderr);
  return kExitError;
}

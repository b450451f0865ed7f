/*
 * Salvages the readable records of a damaged database into a newly built one. LiveRecords takes
 * the records from the raw block bytes, while the library describes the fields and indexes and
 * builds the new file. Recover runs the steps in a fixed order: copy, describe, collect, create,
 * insert, close, patch the counters, check, rename. WriteCounter edits the closed file directly,
 * which is why it comes after the close and before the check.
 */
#include "bench/recover.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "zolva/check.h"
#include "zolva/zolva.h"

namespace zvtool {

namespace {

namespace fs = std::filesystem;

// The few places of the block format the recovery reads itself (the layout is the library's, isam/format).
constexpr size_t kHeaderBlockSize = 6;
constexpr size_t kHeaderJournalTag = 158;
constexpr size_t kHeaderDictHead = 92;
constexpr size_t kHeaderDictCount = 96;
constexpr size_t kDictionaryInHeader = 192;
constexpr size_t kDictEntryBytes = 48;
constexpr size_t kDictEntryCounter = 36;
constexpr size_t kDictBlockEntries = 32;
constexpr size_t kDictBlockUnused = 6;
constexpr int16_t kDataBlockType = 3;
constexpr int16_t kDictBlockType = 1;
constexpr size_t kDataSlots = 20;
constexpr size_t kSlotPrefix = 16;
constexpr size_t kSlotLockWord = 4;
constexpr size_t kSlotCrc = 12;

// Puts a little-endian value together byte by byte, so the host's byte order and alignment do not
// matter. There is no range check: the caller makes sure that at + 3 lies inside b.
int32_t Long(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                              (static_cast<uint32_t>(b[at + 2]) << 16) |
                              (static_cast<uint32_t>(b[at + 3]) << 24));
}
int16_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// CRC-32 of IEEE 802.3, as the records carry it.
uint32_t Crc32(const uint8_t* bytes, size_t count) {
  // Built once, on the first call: entry i is what eight shift steps make of the byte i, so the
  // loop below can take a whole byte at a time.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFU;
  for (size_t i = 0; i < count; ++i)
    crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string Position(int32_t block, size_t offset) {
  return ZvPositionImage(ZvMakePosition(block, static_cast<int32_t>(offset)));
}

struct Kept {
  int32_t block = 0;
  size_t offset = 0;
  std::vector<uint8_t> bytes;
};

// The slots of every data block whose record CRC holds.
std::vector<Kept> LiveRecords(const std::vector<uint8_t>& file, int32_t block_size, int32_t record_length,
                              std::vector<std::string>& dropped) {
  std::vector<Kept> kept;
  const auto size = static_cast<size_t>(block_size);
  const size_t slot = static_cast<size_t>(record_length) + kSlotPrefix;
  // Block 0 is the header, and a block cut off by the end of the file is left out: with 1024-byte
  // blocks and 5000 bytes, blocks 1 to 3 are looked at. Going by position and block type follows
  // no chain, so broken links hide no record.
  for (size_t n = 1; (n + 1) * size <= file.size(); ++n) {
    const size_t start = n * size;
    if (Word(file, start) != kDataBlockType) continue;
    // With records of 118 bytes a slot takes 134, so a 1024-byte block has seven, from 20 up to
    // 824; an eighth would end at 1092.
    for (size_t at = kDataSlots; at + slot <= size; at += slot) {
      if (Long(file, start + at + kSlotLockWord) == -1) continue;  // a free slot
      const uint8_t* record = file.data() + start + at + kSlotPrefix;
      if (Crc32(record, static_cast<size_t>(record_length)) !=
          static_cast<uint32_t>(Long(file, start + at + kSlotCrc))) {
        dropped.push_back("record " + Position(static_cast<int32_t>(n), at) +
                          ": its CRC does not match its bytes");
        continue;
      }
      kept.push_back({static_cast<int32_t>(n), at, std::vector<uint8_t>(record, record + record_length)});
    }
  }
  return kept;
}

// Writes the auto-increment counter of field j into the file's dictionary entry (in block 0 or along the
// continuation chain).
bool WriteCounter(const std::string& path, int32_t block_size, size_t j, int32_t counter) {
  std::vector<uint8_t> file;
  if (!ReadAll(path, file) || file.size() < 512) return false;
  size_t at = 0;
  // A count of 0 means that the entries stand in block 0 itself. Field 2 then has its entry at 192
  // + 2 * 48 = 288 and its counter at 324.
  if (Long(file, kHeaderDictCount) == 0) {
    at = kDictionaryInHeader + j * kDictEntryBytes;
  } else {
    int32_t block = Long(file, kHeaderDictHead);
    const auto size = static_cast<size_t>(block_size);
    // Each block passed takes its entries off j, so j is an index within the block at hand. The
    // guard ends the walk if the chain runs in a circle.
    for (int guard = 0; block > 0 && guard < 65536; ++guard) {
      const size_t start = static_cast<size_t>(block) * size;
      if (start + size > file.size() || Word(file, start) != kDictBlockType) return false;
      // A block of 1024 bytes with 32 unused holds (1024 - 32 - 32) / 48 = 20 entries, so j = 25
      // becomes 5 in the next block.
      const size_t entries =
          (size - static_cast<size_t>(Long(file, start + kDictBlockUnused)) - kDictBlockEntries) /
          kDictEntryBytes;
      if (j < entries) {
        at = start + kDictBlockEntries + j * kDictEntryBytes;
        break;
      }
      j -= entries;
      block = Long(file, start + 2);
    }
    if (at == 0) return false;
  }
  // Opening for in and out together keeps the contents; only the four counter bytes change, low
  // byte first as Long reads them.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at + kDictEntryCounter));
  for (int i = 0; i < 4; ++i)
    out.put(static_cast<char>((static_cast<uint32_t>(counter) >> (8 * i)) & 0xFF));
  return static_cast<bool>(out);
}

// FILE.damaged, or FILE.damaged.1, .2, ... when it exists.
std::string FreeName(const std::string& file) {
  std::string name = file + ".damaged";
  for (int n = 1; fs::exists(name); ++n)
    name = file + ".damaged." + std::to_string(n);
  return name;
}

}  // namespace

RecoverReport Recover(const std::string& file) {
  RecoverReport report;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    report.error = fs::is_directory(file, ec) ? "is a directory" : "no such file";
    return report;
  }
  const std::string work = file + ".recover-work";
  const std::string fresh = file + ".recover-new";
  // This reuses ec, so an error message has to be built before the call.
  auto clean = [&] {
    for (const std::string& p : {work, work + ".journal", fresh, fresh + ".journal"})
      fs::remove(p, ec);
  };
  // Leftovers of an interrupted run would make copy_file fail, since it does not overwrite by
  // default.
  clean();
  // The library works on a copy: an operation left cut short in the original is rolled back there, and
  // the original stays as it is until the new file has passed its check.
  fs::copy_file(file, work, ec);
  if (!ec && fs::exists(file + ".journal")) fs::copy_file(file + ".journal", work + ".journal", ec);
  if (ec) {
    report.error = "cannot copy the file: " + ec.message();
    clean();
    return report;
  }
  std::vector<uint8_t> bytes;
  if (!ReadAll(work, bytes) || bytes.size() < 512) {
    report.error = "holds fewer than the 512 bytes of a header";
    clean();
    return report;
  }
  // Opening the copy gives the library its chance to roll back; the bytes read before are then
  // stale and are read again. The status is ignored, as the description below decides whether the
  // file is usable.
  if (Long(bytes, kHeaderJournalTag) != 0) {
    int16_t h = 0, status = 0;
    ZvOpen(work, h, status);
    ZvCloseAll();
    ReadAll(work, bytes);
  }
  const int32_t block_size = Long(bytes, kHeaderBlockSize);
  zv::FileReport described;
  const int16_t described_status = ZvDescribeFile(work, described);
  // Tested before LiveRecords, whose loop over the blocks would not end with a block size of 0.
  // 1024 passes, 1000 does not.
  if (block_size < 512 || block_size > 65024 || block_size % 512 != 0 || described.RecordLength <= 0 ||
      described.Fields.empty() || described_status != 0) {
    report.error =
        "the header or the field dictionary is damaged: there is nothing to rebuild the records from";
    clean();
    return report;
  }
  const std::vector<Kept> kept = LiveRecords(bytes, block_size, described.RecordLength, report.dropped);

  std::vector<FieldDesc> fields;
  // Segments give only a place: one at (0, 32) finds a field with just that offset and length, one
  // at (0, 10) inside it finds none, and the whole index is then dropped.
  std::map<std::pair<int32_t, int32_t>, std::string> field_at;  // (offset, length) -> name
  for (const zv::CheckedField& f : described.Fields) {
    fields.push_back(FieldDesc::Make(f.Name, f.Type, f.Length));
    field_at[{f.Offset, f.Length}] = f.Name;
  }
  int32_t new_block_size = block_size, initial = 0;
  int16_t h = 0, status = 0;
  ZvCreate(fresh, new_block_size, initial, fields, 0, h, status);
  if (status != 0) {
    report.error = "cannot create the new file (status " + std::to_string(status) + ")";
    ZvCloseAll();
    clean();
    return report;
  }
  // The indexes exist before the first insert, so a unique one can refuse a second record with the
  // same key; the one met first in block order stays.
  for (const zv::CheckedIndex& index : described.Indexes) {
    std::vector<std::string> keys;
    bool whole_fields = true, descending = false;
    for (const zv::CheckedSegment& s : index.Segments) {
      auto found = field_at.find({s.Offset, s.Length});
      whole_fields = whole_fields && found != field_at.end();
      if (found != field_at.end()) keys.push_back(found->second);
      descending = descending || s.Descending;
    }
    if (!whole_fields || keys.empty()) {
      report.dropped.push_back("index \"" + index.Name + "\": its key is not made of whole fields");
      continue;
    }
    ZvCreateIndex(h, index.Name, index.DuplicatesAllowed ? 0 : -1, keys, status);
    if (status != 0) {
      report.dropped.push_back("index \"" + index.Name + "\": cannot be made again (status " +
                               std::to_string(status) + ")");
    } else if (descending) {
      report.dropped.push_back("index \"" + index.Name +
                               "\": made again in ascending order (a descending segment)");
    }
  }
  std::map<size_t, int32_t> counters;  // field number -> largest value kept
  for (size_t j = 0; j < described.Fields.size(); ++j)
    if (described.Fields[j].Type == zv::kFieldAutoIncrement) counters[j] = described.Fields[j].AutoCounter;
  std::vector<uint8_t> record;
  for (const Kept& k : kept) {
    // The insert gets a copy, so the values read from k.bytes below are those of the damaged file,
    // whatever the insert does to its buffer.
    record = k.bytes;
    ZvInsert(h, record, zv::kOptionPlain, status);
    if (status != 0) {
      report.dropped.push_back("record " + Position(k.block, k.offset) +
                               ": refused by the new file (status " + std::to_string(status) +
                               ", a duplicate of a unique key?)");
      continue;
    }
    // Only records the new file accepted raise a counter: an old counter of 40 with kept values 12
    // and 57 becomes 57.
    ++report.kept;
    for (auto& [j, counter] : counters)
      counter = std::max(counter, Long(k.bytes, static_cast<size_t>(described.Fields[j].Offset)));
  }
  // WriteCounter changes the file without the library, so the library has to let go of it first.
  ZvCloseAll();
  for (const auto& [j, counter] : counters) {
    if (!WriteCounter(fresh, block_size, j, counter)) {
      report.error = "cannot set the counter of field \"" + described.Fields[j].Name + "\"";
      clean();
      return report;
    }
  }
  zv::FileReport checked;
  bool sound = ZvCheckFile(fresh, checked) == 0 && checked.Violations.empty() && checked.OpenStatus == 0;
  for (const zv::CheckedIndex& index : checked.Indexes)
    sound = sound && index.Violations.empty() && index.CheckStatus == 0 && index.SelectStatus == 0;
  ZvCloseAll();
  if (!sound) {
    report.error = "the rebuilt file does not pass the check; the original is left as it was";
    clean();
    return report;
  }
  report.kept_original = FreeName(file);
  // The original moves away first, which frees its name, and its journal goes with it so that the
  // new file does not meet a journal that is not its own.
  fs::rename(file, report.kept_original, ec);
  if (!ec && fs::exists(file + ".journal"))
    fs::rename(file + ".journal", report.kept_original + ".journal", ec);
  if (!ec) fs::rename(fresh, file, ec);
  if (ec) {
    report.error = "cannot put the new file in place: " + ec.message();
    return report;
  }
  fs::remove(fresh + ".journal", ec);
  fs::remove(work, ec);
  fs::remove(work + ".journal", ec);
  return report;
}

}  // namespace zvtool

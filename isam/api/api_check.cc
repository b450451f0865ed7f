// The checking interface (zolva/check.h): the structure checkers run over a whole file for inspection and
// repair tools, and the details of the last corruption status.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "dosio/dosio.h"
#include "isam/api/api_internal.h"
#include "isam/api/frame.h"
#include "isam/check/file_check.h"
#include "isam/check/index_check.h"
#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/corruption.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "platform/clock.h"
#include "zolva/check.h"
#include "zolva/zolva.h"

namespace zolva {
namespace {

// How long a check waits for another program's header lock before it gives up.
constexpr uint64_t kHeaderLockPatienceNs = 30'000'000'000ull;

// An open count above 0 that no open backs: every open holds the presence byte shared until its close,
// and the kernel lets it go when a program dies (isam/storage/locking.h). A violation line, or "".
std::string StaleOpenCount(int16_t handle) {
  std::array<uint8_t, 2> word{};
  int32_t count = static_cast<int32_t>(word.size());
  if (DosReadAt(handle, static_cast<int32_t>(header::kOpenCount), word.data(), count) != 0 || count != 2)
    return "";
  const int16_t open_count = LoadWord(word, 0);
  bool present = false;
  if (open_count <= 0 ||
      DosRegionLockedElsewhere(handle, static_cast<int32_t>(kPresenceOffset), kPresenceLength, present) !=
          0 ||
      present) {
    return "";
  }
  return "header: open count " + std::to_string(open_count) +
         " but no program has the file open (left by programs that ended without closing it; a header "
         "reset sets it right)";
}

// The file's own structures, read through a DOS handle of its own with read access only, under the
// header lock held shared (so that no other program changes them meanwhile; the wait is bounded).
[[nodiscard]] int16_t ReadStructure(std::string_view file, std::vector<std::string>& violations,
                                    FileCheckResult& result, bool* cut_short = nullptr) {
  DosInit();
  int16_t handle = 0;
  if (int16_t status = DosOpenFileReadOnly(std::string(file), handle); status != 0) return status;
  uint8_t first[10] = {};
  int32_t count = sizeof(first);
  int32_t lock_length = kMinBlockSize;
  if (DosReadAt(handle, 0, first, count) == 0 && count == sizeof(first)) {
    const int32_t block_size = LoadLong(first, header::kBlockSize);
    if (IsValidBlockSize(block_size)) lock_length = block_size;
  }
  int16_t lock = 0;
  const uint64_t give_up = platform::MonotonicNanoseconds() + kHeaderLockPatienceNs;
  while ((lock = DosLockRegionWait(handle, 0, lock_length, kLockShared, 0)) != 0 &&
         platform::MonotonicNanoseconds() < give_up)
    platform::PauseBriefly(2000);
  if (lock != 0) {
    DosCloseFile(handle);
    return kZvLockFailed;
  }
  int16_t status = CheckFileStructure(handle, violations, &result);
  if (std::string stale = StaleOpenCount(handle); !stale.empty()) violations.push_back(std::move(stale));
  if (cut_short != nullptr) {
    std::array<uint8_t, 4> tag{};
    int32_t got = static_cast<int32_t>(tag.size());
    *cut_short = DosReadAt(handle, static_cast<int32_t>(header::kJournalTag), tag.data(), got) == 0 &&
                 got == 4 && LoadLong(tag, 0) != 0;
  }
  DosUnlockRegion(handle, 0, lock_length);
  DosCloseFile(handle);
  return status;
}

zv::CheckedIndex Summary(const IndexSummary& index) {
  zv::CheckedIndex out;
  out.Name = index.name;
  out.DuplicatesAllowed = index.duplicates_allowed;
  out.KeyLength = index.key_length;
  for (const KeySegment& seg : index.segments)
    out.Segments.push_back(
        {seg.SegOffset, seg.SegLength, seg.SegType, seg.SegDescending != 0, seg.SegFixed != 0});
  return out;
}

void FillReport(const FileCheckResult& result, std::vector<std::string> violations, zv::FileReport& report) {
  report = zv::FileReport{};
  report.BlockSize = result.block_size;
  report.BlockCount = result.block_count;
  report.RecordLength = result.record_length;
  report.RecordCount = static_cast<int64_t>(result.records.size());
  for (const FieldSummary& f : result.fields)
    report.Fields.push_back({f.name, f.type, f.length, f.offset, f.auto_counter});
  for (const IndexSummary& x : result.indexes)
    report.Indexes.push_back(Summary(x));
  report.Violations = std::move(violations);
}

// Every index of the file through a library handle: its tree and duplicate lists, then its pairs against
// the records.
void CheckTrees(std::string_view file, const FileCheckResult& structure, zv::FileReport& report) {
  const Session s = SelectedSession();
  int16_t handle = 0;
  int16_t status = 0;
  status = OpenDatabase(file, handle, true);
  report.OpenStatus = status;
  if (status != 0) return;
  for (size_t i = 0; i < structure.indexes.size(); ++i) {
    const IndexSummary& index = structure.indexes[i];
    zv::CheckedIndex& out = report.Indexes[i];
    if (out.SelectStatus = SelectHandle(handle, index.name, false, false); out.SelectStatus != kZvOk)
      continue;
    std::vector<IndexPair> pairs;
    out.CheckStatus = CheckIndex(s, out.Violations, &pairs);
    if (out.CheckStatus != kZvOk) continue;
    std::vector<std::pair<std::vector<uint8_t>, BlockPos>> plain;
    plain.reserve(pairs.size());
    for (IndexPair& p : pairs)
      plain.emplace_back(std::move(p.key), p.record);
    CompareIndexWithRecords(index, structure.records, plain, out.Violations);
  }
  ZvClose(handle);
}

}  // namespace
}  // namespace zolva

int16_t ZvDescribeFile(std::string_view FileName, zv::FileReport& Report) {
  std::vector<std::string> violations;
  zolva::FileCheckResult structure;
  const int16_t status = zolva::ReadStructure(FileName, violations, structure);
  zolva::FillReport(structure, std::move(violations), Report);
  return status;
}

int16_t ZvCheckFile(std::string_view FileName, zv::FileReport& Report) {
  std::vector<std::string> violations;
  zolva::FileCheckResult structure;
  bool cut_short = false;
  const int16_t status = zolva::ReadStructure(FileName, violations, structure, &cut_short);
  zolva::FillReport(structure, std::move(violations), Report);
  if (status != zolva::kZvOk && Report.Violations.empty()) return status;
  // The trees need a sound header and directory; the index checker reads them through the library, with
  // read access only, which cannot roll back an operation cut short (already named as a violation).
  if (!structure.indexes.empty() && structure.block_size > 0 && !cut_short)
    zolva::CheckTrees(FileName, structure, Report);
  return status;
}

void ZvOpenReadOnly(std::string_view FileName, int16_t& Handle, int16_t& Status) {
  Status = zolva::OpenDatabase(FileName, Handle, true);
}

bool ZvLastCorruption(zv::CorruptionDetails& Details) {
  const zolva::CorruptionRecord& record = zolva::LastCorruption();
  if (record.status == 0) return false;
  Details.Status = record.status;
  Details.Block = record.block;
  Details.What = record.what;
  return true;
}

std::string ZvPositionImage(const int32_t& Pos) {
  return zolva::PositionImage(Pos);
}

int32_t ZvMakePosition(const int32_t& Block, const int32_t& Offset) {
  return zolva::MakeBlockPos(Block, Offset);
}

#include "isam/api/handles.h"

#include <cassert>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"

namespace zolva {

[[nodiscard]] int16_t SelectHandleContext(int16_t handle) {
  ForgetCorruption();
  return ReloadHandleContext(handle);
}

[[nodiscard]] int16_t ReloadHandleContext(int16_t handle) {
  LibraryState& lib = Lib();
  if (lib.InitState != kReady) return kZvNotInitialised;
  if (!lib.ValidHandle(handle) || !lib.Slot(handle).InUse()) return kZvBadHandle;
  HandleSlot& slot = lib.Slot(handle);
  std::copy_n(slot.SavedFileContext.begin(), FileContext::kSize, lib.File.bytes().begin());
  lib.Index = slot.SavedIndexContext;
  lib.CurrentHandle = handle;
  return kZvOk;
}

void RestoreHandle(int16_t handle) {
  [[maybe_unused]] const int16_t rc = ReloadHandleContext(handle);
  assert(rc == kZvOk && "the operation's own handle stays open while it runs");
}

void SaveHandle() {
  SelectedSession().SaveToHandle();
}

namespace {

// The header lock taken by a load (lock mode 2 of block 0) and released when the load ends; none when
// the caller holds it already.
class HeaderLoad {
 public:
  HeaderLoad(const Session& s, HeaderHeld held) : s_(s), held_(held == HeaderHeld::kYes) {}
  // A refused lock is -8, as from a block transfer.
  int16_t Begin() {
    if (held_) return kZvOk;
    locked_ = LockRegion(s_.Dos(), 0, s_.BlockSize(), kLockForever) == kZvOk;
    return locked_ ? kZvOk : kZvLockFailed;
  }
  ~HeaderLoad() {
    if (locked_) UnlockRegion(s_.Dos(), 0, s_.BlockSize());
  }

 private:
  const Session& s_;
  bool held_;
  bool locked_ = false;
};

[[nodiscard]] int16_t ReadIndexNames(const Session& s, int32_t dir_block, int16_t count, HeaderHeld held) {
  const FileContext& file = s.File;
  const int32_t block_size = file.FileBlockSize();
  const int64_t dir_lock = BlockFilePosition(dir_block, block_size);
  // The caller holds the header lock, which every writer of the directory holds too: the directory
  // lock would add nothing (isam/held_copies.h).
  const bool directory = held == HeaderHeld::kNo && !HoldsHeaderLock(s.Dos(), s.BlockSize());
  int16_t rc =
      directory ? LockRegion(file.DosHandle(), dir_lock, index_dir::kLockLength, kLockForever) : kZvOk;
  if (rc != kZvOk) return rc;
  // The names are copied from the directory's block copy in place (nothing else reads the file while
  // the view is in use), or from BlockBuffer when it has no copy; the view checks the block's type.
  std::span<const uint8_t> dir;
  rc = ViewDirectoryBlock(s, dir_block, dir);
  if (rc == kZvOk) {
    std::vector<std::string>& names = s.IndexNames;
    int32_t at = static_cast<int32_t>(index_dir::kEntries);
    for (int16_t i = 0; rc == kZvOk && i < count; ++i) {
      if (at + IndexEntrySize(0) > block_size) {
        rc = Corrupt(kZvListInconsistent, dir_block, "the index directory holds fewer entries than counted");
        break;
      }
      const int16_t segments = LoadWord(dir, static_cast<size_t>(at) + index_entry::kSegmentCount);
      if (segments < 0 || at + IndexEntrySize(segments) > block_size) {
        rc = Corrupt(kZvListInconsistent, dir_block,
                     "an index entry's segment count does not fit the directory");
        break;
      }
      names[static_cast<size_t>(i)] =
          LoadText(dir, static_cast<size_t>(at) + index_entry::kName, index_entry::kNameWidth);
      at += IndexEntrySize(segments);
    }
  }
  if (directory) UnlockRegion(file.DosHandle(), dir_lock, index_dir::kLockLength);
  return rc;
}

// The field cache filled again by a load: the entries of the last load are written over in place (their
// names keep their storage), and the cache ends with the fields this load set, however the load ends.
class FieldLoad {
 public:
  explicit FieldLoad(std::vector<FieldInfo>& fields) : fields_(fields) {}
  ~FieldLoad() { fields_.resize(used_); }
  FieldLoad(const FieldLoad&) = delete;
  FieldLoad& operator=(const FieldLoad&) = delete;
  int32_t Count() const { return static_cast<int32_t>(used_); }
  // Sets the next field from the entry at `at` of `block`.
  void Add(std::span<const uint8_t> block, int32_t at, int64_t entry_position, int32_t& record_offset) {
    if (used_ == fields_.size()) fields_.emplace_back();
    FieldInfo& field = fields_[used_++];
    const auto base = static_cast<size_t>(at);
    field.Name.assign(LoadText(block, base + field_entry::kName, field_entry::kNameWidth));
    field.Length = LoadLong(block, base + field_entry::kLength);
    field.Type = LoadWord(block, base + field_entry::kType);
    field.Offset = record_offset;
    const bool counter = field.Type == kFieldAutoIncrement;
    field.EntryPosition = counter ? entry_position : 0;
    field.AutoCounter = counter ? LoadLong(block, base + field_entry::kAutoCounter) : 0;
    // Capped both ways: a crafted dictionary's lengths may add up beyond a long (or below).
    record_offset = static_cast<int32_t>(std::clamp<int64_t>(int64_t{record_offset} + field.Length,
                                                             std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max()));
  }

 private:
  std::vector<FieldInfo>& fields_;
  size_t used_ = 0;
};

}  // namespace

[[nodiscard]] int16_t LoadIndexNames(const Session& s, HeaderHeld held) {
  HeaderLoad header_lock(s, held);
  int16_t rc = header_lock.Begin();
  if (rc != kZvOk) return rc;
  // Only IndexDirBlock and IndexCount of the header are needed (6 bytes, or none when they are known
  // under this header lock already).
  int32_t dir_block = 0;
  int16_t stored_count = 0;
  if ((rc = ReadDirectoryFields(s, dir_block, stored_count)) != kZvOk) return rc;
  const int16_t count = std::max<int16_t>(stored_count, 0);
  std::vector<std::string>& names = s.IndexNames;
  // The strings of the last load keep their storage.
  names.resize(static_cast<size_t>(count));
  for (std::string& name : names)
    name.clear();
  if (count == 0 || dir_block == 0) return kZvOk;
  // A block beyond the end of the file is found by its short read (-16).
  if (dir_block < 1 || dir_block > kMaxBlockNumber)
    return Corrupt(kZvBadBlock, 0,
                   "the index directory's block " + std::to_string(dir_block) + " is impossible");
  return ReadIndexNames(s, dir_block, count, held);
}

[[nodiscard]] int16_t LoadFieldDictionary(const Session& s, HeaderHeld held) {
  HeaderLoad header_lock(s, held);
  int16_t rc = header_lock.Begin();
  if (rc != kZvOk) return rc;
  const FileContext& file = s.File;
  const int32_t block_size = file.FileBlockSize();
  // The header is read in place in its block copy when there is one (the fields in it are taken before
  // anything else reads the file); otherwise into BlockBuffer. The lock is kept whatever the read gives:
  // a header that cannot be read (a file cut short) must not leave it behind.
  std::span<const uint8_t> block;
  if ((rc = ViewBlock(s, 0, block)) != kZvOk) return rc;
  const int32_t record_length = LoadLong(block, header::kRecordLength);
  const int16_t field_count = LoadWord(block, header::kFieldCount);
  const int32_t dict_blocks = LoadLong(block, header::kDictBlockCount);
  int32_t link = LoadLong(block, header::kDictBlockHead);
  FieldLoad fields(s.Fields);
  if (record_length <= 0 || field_count <= 0) return kZvOk;
  s.Fields.reserve(static_cast<size_t>(field_count));

  int32_t record_offset = 0;
  if (dict_blocks == 0) {
    const int32_t in_header = std::min<int32_t>(field_count, DictEntriesInHeader(block_size));
    for (int32_t j = 0; j < in_header; ++j) {
      fields.Add(block, DictEntryOffsetInHeader(j), DictEntryOffsetInHeader(j), record_offset);
    }
    return kZvOk;
  }
  const int32_t file_blocks = FileBlockCount(file.DosHandle(), block_size);
  std::vector<int32_t> visited;
  int32_t from = 0;  // the block whose link leads on: the header first
  // Bounded by the file's blocks too, so that a chain that loops ends.
  for (int32_t read = 0;
       read < dict_blocks && read < file_blocks && link != 0 && fields.Count() < field_count; ++read) {
    if (link < 1 || link > kMaxBlockNumber || link >= file_blocks)
      return Corrupt(kZvBadBlock, from,
                     "the dictionary list leads to block " + std::to_string(link) + " outside the file");
    if (std::find(visited.begin(), visited.end(), link) != visited.end())
      return Corrupt(kZvListLoop, from, "the dictionary list comes back to block " + std::to_string(link));
    visited.push_back(link);
    if ((rc = TransferBlock(s, link, 1, kLockWaitUnlock)) != kZvOk) return rc;
    block = s.Block();
    if (LoadWord(block, block_header::kType) != TypeCode(BlockType::kDictionary))
      return Corrupt(kZvBadBlockType, link, "a block on the dictionary list is not a dictionary block");
    const int32_t unused = std::clamp(LoadLong(block, dict_block::kUnusedBytes), 0, block_size);
    const int32_t in_block = std::max(DictEntriesInContinuation(block_size, unused), 0);
    for (int32_t j = 0; j < in_block && fields.Count() < field_count; ++j) {
      const int32_t at = DictEntryOffsetInContinuation(j);
      fields.Add(block, at, BlockFilePosition(link, block_size) + at, record_offset);
    }
    from = link;
    link = LoadLong(block, block_header::kLink);
  }
  return kZvOk;
}

}  // namespace zolva

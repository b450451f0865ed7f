#include "isam/tree/index_select.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"

namespace zolva {

namespace {

// Index names compare without regard to case (ASCII letters, as the C locale folds them) and without
// trailing blanks or NULs. `field` is an entry's name field; `wanted` is already stripped. The compare runs
// forward, so most names that differ are told apart at their first character.
char FoldChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool NameFieldMatches(std::string_view field, std::string_view wanted) {
  if (wanted.size() > field.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (FoldChar(field[i]) != FoldChar(wanted[i])) return false;
  }
  return StripTrailing(field.substr(wanted.size())).empty();
}

int64_t DirectoryLockOffset(const Session& s) {
  return BlockFilePosition(BlockOfPos(s.Current.IndexEntryPos), s.BlockSize());
}

// Fills the derived values from the entry at `at` of the directory block in `dir`.
void LoadEntry(const Session& s, std::span<const uint8_t> dir, int32_t dir_block, size_t at) {
  CurrentIndexValues& cur = s.Current;
  std::vector<KeySegment> segments = std::move(cur.CurSegments);  // keeps its storage: no allocation
  segments.clear();
  cur = CurrentIndexValues{};
  cur.CurSegments = std::move(segments);
  cur.IndexEntryPos = MakeBlockPos(dir_block, static_cast<int32_t>(at));
  cur.CurRoot = LoadLong(dir, at + index_entry::kRootNode);
  cur.CurUnique = LoadByte(dir, at + index_entry::kDupAllowed) == 0 ? -1 : 0;
  cur.CurSegmentCount = LoadWord(dir, at + index_entry::kSegmentCount);
  cur.CurKeyLength = LoadLong(dir, at + index_entry::kKeyLength);
  cur.CurInnerSplit = LoadWord(dir, at + index_entry::kInnerSplit);
  cur.CurLastBlock = LoadLong(dir, at + index_entry::kLastIndexBlock);
  cur.CurFirstBlock = LoadLong(dir, at + index_entry::kFirstIndexBlock);
  cur.CurUsers = LoadWord(dir, at + index_entry::kIndexUsers);
  cur.CurChangeCount = LoadLong(dir, at + index_entry::kIndexChangeCount);
  // A damaged key length must not divide by zero or overflow: capacities stay 0 and every tree operation
  // refuses the index (CheckIndexGeometry).
  if (cur.CurKeyLength > 0 && cur.CurKeyLength <= s.BlockSize()) cur.DeriveCapacities(s.BlockSize());
  // The caller has checked that the segments lie inside the block.
  for (int16_t seg = 0; seg < cur.CurSegmentCount; ++seg) {
    cur.CurSegments.push_back(
        DecodeKeySegment(dir, at + index_entry::kSegments + key_segment::kSize * static_cast<size_t>(seg)));
  }
}

}  // namespace

int32_t CurrentFileBlocks(const Session& s) {
  return FileBlockCount(s.Dos(), s.BlockSize());
}

bool BlockInFile(const Session& s, int32_t block) {
  return block >= 1 && block <= kMaxBlockNumber && block < CurrentFileBlocks(s);
}

namespace {

// Every writer of the directory's structure (its entries, names, key segments and IndexUsers: index
// creation, index removal and the user counts) holds the header lock, and so does every reader and writer
// of a tree. So while this program holds the header lock nobody can change the directory or a tree, and
// the directory lock and the index-entry lock, which keep them still, would add nothing; they are
// skipped then.
bool HeaderLockHeld(const Session& s) {
  return HoldsHeaderLock(s.Dos(), s.BlockSize());
}

}  // namespace

[[nodiscard]] int16_t LockHeader(const Session& s) {
  return LockRegion(s.Dos(), 0, s.BlockSize(), kLockForever);
}
void UnlockHeader(const Session& s) {
  UnlockRegion(s.Dos(), 0, s.BlockSize());
}

void ReleaseFindLocks(const Session& s) {
  UnlockRegion(s.Dos(), DirectoryLockOffset(s), index_dir::kLockLength);
  UnlockHeader(s);
}

namespace {

// The size of the directory entry at `at`, once it is known to lie inside the block (-19 otherwise).
[[nodiscard]] int16_t EntrySize(std::span<const uint8_t> dir, int32_t dir_block, size_t at, size_t& size) {
  if (at + index_entry::kFixedSize > dir.size())
    return Corrupt(kZvListInconsistent, dir_block, "the index directory holds fewer entries than counted");
  const int16_t segments = LoadWord(dir, at + index_entry::kSegmentCount);
  const int64_t bytes = IndexEntrySize(segments);
  if (segments < 0 || static_cast<int64_t>(at) + bytes > static_cast<int64_t>(dir.size()))
    return Corrupt(kZvListInconsistent, dir_block,
                   "an index entry's segment count does not fit the directory");
  size = static_cast<size_t>(bytes);
  return kZvOk;
}

bool EntryNamed(std::span<const uint8_t> dir, size_t at, std::string_view wanted) {
  return NameFieldMatches(
      std::string_view(reinterpret_cast<const char*>(dir.data() + at + index_entry::kName),
                       index_entry::kNameWidth),
      wanted);
}

// Looks `wanted` (stripped) up among the directory's first `count` entries: 0 = found, its entry at
// `at`; 1 = not found; negative for an entry that does not fit in the block.
[[nodiscard]] int16_t FindName(std::span<const uint8_t> dir, int32_t dir_block, int16_t count,
                               std::string_view wanted, size_t& at) {
  at = index_dir::kEntries;
  for (int16_t i = 0; i < count; ++i) {
    size_t size = 0;
    if (const int16_t rc = EntrySize(dir, dir_block, at, size); rc != kZvOk) return rc;
    if (EntryNamed(dir, at, wanted)) return kZvOk;
    at += size;
  }
  return 1;
}

int16_t ImpossibleDirectoryBlock(int32_t dir_block) {
  return Corrupt(kZvBadBlock, 0,
                 "the index directory's block " + std::to_string(dir_block) + " is impossible");
}

// FindIndexByName; with keep_directory_lock false the directory is read under the header lock alone
// (see HoldsHeaderLock) and only the header lock is left held on success. With held kYes the caller
// holds the header lock already and it is neither taken nor given back.
[[nodiscard]] int16_t FindEntry(const Session& s, std::string_view name, bool keep_directory_lock,
                                HeaderHeld held) {
  const std::string_view wanted = StripTrailing(name);
  if (wanted.empty() || wanted.size() > index_entry::kNameWidth) return kZvNoSuchIndex;
  const int16_t dos = s.Dos();
  const int32_t block_size = s.BlockSize();
  const bool take_header = held == HeaderHeld::kNo;

  int16_t rc = take_header ? LockHeader(s) : kZvOk;
  if (rc != kZvOk) return rc;
  auto unlock_header = [&] {
    if (take_header) UnlockHeader(s);
  };
  int32_t dir_block = 0;
  int16_t count = 0;
  rc = ReadDirectoryFields(s, dir_block, count);
  if (rc != kZvOk) {
    unlock_header();
    return rc;
  }
  if (count < 1 || dir_block == 0) {
    unlock_header();
    return kZvNoSuchIndex;
  }
  // A directory block beyond the end of the file is found by its short read (-16), without asking for
  // the file's size.
  if (dir_block < 1 || dir_block > kMaxBlockNumber) {
    unlock_header();
    return ImpossibleDirectoryBlock(dir_block);
  }
  const int64_t dir_lock = BlockFilePosition(dir_block, block_size);
  if (keep_directory_lock &&
      (rc = LockRegion(dos, dir_lock, index_dir::kLockLength, kLockForever)) != kZvOk) {
    unlock_header();
    return rc;
  }
  auto fail = [&](int16_t status) {
    if (keep_directory_lock) UnlockRegion(dos, dir_lock, index_dir::kLockLength);
    unlock_header();
    return status;
  };
  // The scan and LoadEntry make no other file access while the view is in use.
  std::span<const uint8_t> dir;
  if ((rc = ViewDirectoryBlock(s, dir_block, dir)) != kZvOk) return fail(rc);
  size_t at = 0;
  rc = FindName(dir, dir_block, count, wanted, at);
  if (rc < 0) return fail(rc);
  if (rc == 1) {
    fail(kZvOk);
    return 1;
  }
  LoadEntry(s, dir, dir_block, at);
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t FindIndexByName(const Session& s, std::string_view name) {
  return FindEntry(s, name, true, HeaderHeld::kNo);
}

[[nodiscard]] int16_t SelectIndex(const Session& s, std::string_view name, HeaderHeld held) {
  // The header lock, held from the first read of the header to the end, keeps the directory still.
  const int16_t rc = FindEntry(s, name, false, held);
  if (rc < 0) return rc;
  if (rc == 1) return kZvNoSuchIndex;
  if (held == HeaderHeld::kNo) UnlockHeader(s);
  return kZvOk;
}

[[nodiscard]] int16_t IndexWalk::Select(size_t position, std::string_view name) {
  const std::string_view wanted = StripTrailing(name);
  if (wanted.empty() || wanted.size() > index_entry::kNameWidth) return kZvNoSuchIndex;
  if (!fields_read_) {
    if (const int16_t rc = ReadDirectoryFields(s_, dir_block_, count_); rc != kZvOk) return rc;
    fields_read_ = true;
  }
  if (count_ < 1 || dir_block_ == 0) return kZvNoSuchIndex;
  if (dir_block_ < 1 || dir_block_ > kMaxBlockNumber) return ImpossibleDirectoryBlock(dir_block_);
  std::span<const uint8_t> dir;
  int16_t rc = ViewDirectoryBlock(s_, dir_block_, dir);
  if (rc != kZvOk) return rc;
  if (position < static_cast<size_t>(next_)) {
    next_ = 0;
    next_at_ = index_dir::kEntries;
  }
  // The entries before `position` are passed (and checked) once for the whole walk.
  for (; next_ < count_; ++next_) {
    size_t size = 0;
    if ((rc = EntrySize(dir, dir_block_, next_at_, size)) != kZvOk) return rc;
    if (static_cast<size_t>(next_) == position) {
      // The operation's list holds the entry's own name field, stripped: the same bytes, as a rule.
      const std::string_view field(reinterpret_cast<const char*>(dir.data() + next_at_ + index_entry::kName),
                                   index_entry::kNameWidth);
      if (StripTrailing(field) != wanted && !NameFieldMatches(field, wanted)) break;
      LoadEntry(s_, dir, dir_block_, next_at_);
      ++next_;
      next_at_ += size;
      const uint64_t bit = position < 64 ? uint64_t{1} << position : 0;
      if ((checked_ & bit) != 0) return kZvOk;
      if ((rc = CheckIndexGeometry(s_)) == kZvOk) checked_ |= bit;
      return rc;
    }
    next_at_ += size;
  }
  // Not the entry the operation expected there: the name is looked up from the first entry.
  size_t at = 0;
  rc = FindName(dir, dir_block_, count_, wanted, at);
  if (rc == 1) return kZvNoSuchIndex;
  if (rc != kZvOk) return rc;
  LoadEntry(s_, dir, dir_block_, at);
  return CheckIndexGeometry(s_);
}

[[nodiscard]] int16_t ReadDirectoryFields(const Session& s, int32_t& dir_block, int16_t& count) {
  std::array<uint8_t, 6> fields{};  // IndexDirBlock (long) and IndexCount (word)
  const int16_t rc = ReadFileBytes(s.Dos(), header::kIndexDirBlock, fields);
  if (rc != kZvOk) return rc;
  dir_block = LoadLong(fields, 0);
  count = LoadWord(fields, header::kIndexCount - header::kIndexDirBlock);
  return kZvOk;
}

[[nodiscard]] int16_t ViewDirectoryBlock(const Session& s, int32_t dir_block, std::span<const uint8_t>& dir) {
  if (const int16_t rc = ViewBlock(s, dir_block, dir); rc != kZvOk) return rc;
  if (LoadWord(dir, block_header::kType) != TypeCode(BlockType::kIndexDirectory))
    return Corrupt(kZvBadBlockType, dir_block, "the index directory's block is of another type");
  return kZvOk;
}

int64_t IndexEntryFieldPosition(const Session& s, size_t field_offset) {
  return FilePositionOf(s.Current.IndexEntryPos, s.BlockSize()) + static_cast<int64_t>(field_offset);
}

namespace {

// Reads the current index's entry again: another process may have changed the tree since the selection.
// -23 when the entry no longer describes the selected index.
[[nodiscard]] int16_t RefreshIndexEntry(const Session& s) {
  const CurrentIndexValues& cur = s.Current;
  std::array<uint8_t, index_entry::kFixedSize> entry{};
  int16_t rc = ReadFileBytes(s.Dos(), IndexEntryFieldPosition(s, 0), entry);
  if (rc == kZvOk && (LoadWord(entry, index_entry::kSegmentCount) != cur.CurSegmentCount ||
                      LoadLong(entry, index_entry::kKeyLength) != cur.CurKeyLength)) {
    rc = kZvNoSuchIndex;
  }
  if (rc != kZvOk) return rc;
  CurrentIndexValues& mut = s.Current;
  mut.CurRoot = LoadLong(entry, index_entry::kRootNode);
  mut.CurLastBlock = LoadLong(entry, index_entry::kLastIndexBlock);
  mut.CurFirstBlock = LoadLong(entry, index_entry::kFirstIndexBlock);
  mut.CurUsers = LoadWord(entry, index_entry::kIndexUsers);
  mut.CurChangeCount = LoadLong(entry, index_entry::kIndexChangeCount);
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t LockIndexEntry(const Session& s) {
  // Every reader and every writer of a tree holds the header lock (the moves, seeks and key operations
  // take it before they select their index, CheckIndex takes it itself), and the header lock excludes
  // all of them in every other process: under it the entry lock would add nothing, and it is not taken.
  // The decision is made again, the same way, by UnlockIndexEntry: no caller takes or gives back the
  // header lock between the two (the block allocations nested in between take and release it in pairs).
  if (HeaderLockHeld(s)) return RefreshIndexEntry(s);
  const CurrentIndexValues& cur = s.Current;
  const int16_t dos = s.Dos();
  int16_t rc = LockRegion(dos, DirectoryLockOffset(s), index_dir::kLockLength, kLockForever);
  if (rc != kZvOk) return rc;
  rc = LockRegion(dos, IndexEntryFieldPosition(s, 0), IndexEntrySize(cur.CurSegmentCount), kLockForever);
  UnlockRegion(dos, DirectoryLockOffset(s), index_dir::kLockLength);
  if (rc != kZvOk) return rc;
  if ((rc = RefreshIndexEntry(s)) != kZvOk) UnlockIndexEntry(s);
  return rc;
}

void UnlockIndexEntry(const Session& s) {
  if (HeaderLockHeld(s)) return;
  const CurrentIndexValues& cur = s.Current;
  const int16_t dos = s.Dos();
  // The entry lock is released even when the directory lock cannot be had: a lock left behind would
  // stop every other process at this index.
  const bool directory =
      LockRegion(dos, DirectoryLockOffset(s), index_dir::kLockLength, kLockForever) == kZvOk;
  UnlockRegion(dos, IndexEntryFieldPosition(s, 0), IndexEntrySize(cur.CurSegmentCount));
  if (directory) UnlockRegion(dos, DirectoryLockOffset(s), index_dir::kLockLength);
}

std::string IndexNameOf(int16_t handle) {
  LibraryState& lib = Lib();
  if (!lib.ValidHandle(handle) || handle > lib.MaxHandles) return {};
  return std::string(lib.Slot(handle).SavedIndexContext.CurrentIndexName());
}

[[nodiscard]] int16_t CheckIndexGeometry(const Session& s) {
  const CurrentIndexValues& cur = s.Current;
  if (cur.CurKeyLength <= 0) return kZvNoSuchIndex;
  const int32_t entry_block = BlockOfPos(cur.IndexEntryPos);
  if (cur.CurSegmentCount < 1 || static_cast<size_t>(cur.CurSegmentCount) != cur.CurSegments.size())
    return Corrupt(kZvBadBlock, entry_block, "index directory: an index without key segments");
  int64_t sum = 0;
  // Every segment lies inside the record: a key is built from the record's bytes at these offsets.
  const int64_t record_length = s.RecordLength();
  for (const KeySegment& seg : cur.CurSegments) {
    if (seg.SegLength < 0)
      return Corrupt(kZvBadBlock, entry_block, "index directory: a key segment of negative length");
    if (seg.SegOffset < 0 || int64_t{seg.SegOffset} + seg.SegLength > record_length) {
      return Corrupt(kZvBadBlock, entry_block, "index directory: a key segment lies outside the record");
    }
    sum += seg.SegLength;
  }
  if (sum != cur.CurKeyLength)
    return Corrupt(kZvBadBlock, entry_block, "index directory: the key length is not the segments' sum");
  if (cur.LeafCapacity < 4 || cur.InnerCapacity < 2)
    return Corrupt(kZvBadBlock, entry_block, "index directory: the key is too long for a node");
  if (cur.CurInnerSplit < 1 || cur.CurInnerSplit >= cur.InnerCapacity)
    return Corrupt(kZvBadBlock, entry_block, "index directory: the inner split point is outside the node");
  return kZvOk;
}

[[nodiscard]] int16_t WriteRootNode(const Session& s, int32_t root) {
  int16_t rc = WriteFileLong(s.Dos(), IndexEntryFieldPosition(s, index_entry::kRootNode), root);
  if (rc == kZvOk) s.Current.CurRoot = root;
  return rc;
}

[[nodiscard]] int16_t ReadIndexListEnds(const Session& s) {
  std::array<uint8_t, 8> ends{};
  int16_t rc = ReadFileBytes(s.Dos(), IndexEntryFieldPosition(s, index_entry::kLastIndexBlock), ends);
  if (rc != kZvOk) return rc;
  s.Current.CurLastBlock = LoadLong(ends, 0);
  s.Current.CurFirstBlock = LoadLong(ends, 4);
  return kZvOk;
}

[[nodiscard]] int16_t CountIndexChange(const Session& s) {
  // Every writer of an existing entry's IndexChangeCount holds the entry lock (this function; index
  // creation writes the count of an entry no one can lock yet), and the caller has held it since
  // LockIndexEntry read the count into CurChangeCount: the count is in hand and needs no read.
  const int64_t at = IndexEntryFieldPosition(s, index_entry::kIndexChangeCount);
  const int32_t count = NextChangeCount(s.Current.CurChangeCount);
  const int16_t rc = WriteFileLong(s.Dos(), at, count);
  if (rc == kZvOk) s.Current.CurChangeCount = count;
  return rc;
}

}  // namespace zolva

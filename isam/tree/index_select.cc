#include "isam/tree/index_select.h"
#include "isam/storage/session.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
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

int64_t DirectoryLockOffset() {
  return BlockFilePosition(BlockOfPos(Lib().Current.IndexEntryPos), CurrentBlockSize());
}

// Fills the derived values from the entry at `at` of the directory block in `dir`.
void LoadEntry(std::span<const uint8_t> dir, int32_t dir_block, size_t at) {
  CurrentIndexValues& cur = Lib().Current;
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
  if (cur.CurKeyLength > 0 && cur.CurKeyLength <= CurrentBlockSize())
    cur.DeriveCapacities(CurrentBlockSize());
  // The caller has checked that the segments lie inside the block.
  for (int16_t s = 0; s < cur.CurSegmentCount; ++s) {
    cur.CurSegments.push_back(
        DecodeKeySegment(dir, at + index_entry::kSegments + key_segment::kSize * static_cast<size_t>(s)));
  }
}

}  // namespace

int32_t CurrentFileBlocks() {
  return FileBlockCount(CurrentDos(), CurrentBlockSize());
}

bool BlockInFile(int32_t block) {
  return block >= 1 && block <= kMaxBlockNumber && block < CurrentFileBlocks();
}

namespace {

// Every writer of the directory's structure (its entries, names, key segments and IndexUsers: index
// creation, index removal and the user counts) holds the header lock, and so does every reader and writer
// of a tree. So while this program holds the header lock nobody can change the directory or a tree, and
// the directory lock and the index-entry lock, which keep them still, would add nothing; they are
// skipped then.
bool HeaderLockHeld() {
  return HoldsHeaderLock(CurrentDos(), CurrentBlockSize());
}

}  // namespace

[[nodiscard]] int16_t LockHeader() {
  return LockRegion(CurrentDos(), 0, CurrentBlockSize(), kLockForever);
}
void UnlockHeader() {
  UnlockRegion(CurrentDos(), 0, CurrentBlockSize());
}

void ReleaseFindLocks() {
  UnlockRegion(CurrentDos(), DirectoryLockOffset(), index_dir::kLockLength);
  UnlockHeader();
}

namespace {

// FindIndexByName; with keep_directory_lock false the directory is read under the header lock alone
// (see HoldsHeaderLock) and only the header lock is left held on success.
[[nodiscard]] int16_t FindEntry(std::string_view name, bool keep_directory_lock) {
  const std::string_view wanted = StripTrailing(name);
  if (wanted.empty() || wanted.size() > index_entry::kNameWidth) return kZvNoSuchIndex;
  const int16_t dos = CurrentDos();
  const int32_t block_size = CurrentBlockSize();

  int16_t rc = LockHeader();
  if (rc != kZvOk) return rc;
  int32_t dir_block = 0;
  int16_t count = 0;
  rc = ReadDirectoryFields(dir_block, count);
  if (rc != kZvOk) {
    UnlockHeader();
    return rc;
  }
  if (count < 1 || dir_block == 0) {
    UnlockHeader();
    return kZvNoSuchIndex;
  }
  // A directory block beyond the end of the file is found by its short read (-16), without asking for
  // the file's size.
  if (dir_block < 1 || dir_block > kMaxBlockNumber) {
    UnlockHeader();
    return kZvBadBlock;
  }
  const int64_t dir_lock = BlockFilePosition(dir_block, block_size);
  if (keep_directory_lock &&
      (rc = LockRegion(dos, dir_lock, index_dir::kLockLength, kLockForever)) != kZvOk) {
    UnlockHeader();
    return rc;
  }
  auto fail = [&](int16_t status) {
    if (keep_directory_lock) UnlockRegion(dos, dir_lock, index_dir::kLockLength);
    UnlockHeader();
    return status;
  };
  // The directory is scanned in place in its block copy when there is one (the scan and LoadEntry make
  // no other file access while the view is in use); otherwise it is read into BlockBuffer.
  std::span<const uint8_t> dir = CachedBlockView(dos, dir_block);
  if (dir.size() != static_cast<size_t>(block_size)) {
    rc = ReadDirectoryBlock(dir_block);
    if (rc != kZvOk) return fail(rc);
    dir = BlockBufferBytes().first(static_cast<size_t>(block_size));
  }
  if (LoadWord(dir, block_header::kType) != TypeCode(BlockType::kIndexDirectory))
    return fail(kZvBadBlockType);

  size_t at = index_dir::kEntries;
  for (int16_t i = 0; i < count; ++i) {
    if (at + index_entry::kFixedSize > dir.size()) return fail(kZvListInconsistent);
    const int16_t segments = LoadWord(dir, at + index_entry::kSegmentCount);
    const int64_t size = IndexEntrySize(segments);
    if (segments < 0 || static_cast<int64_t>(at) + size > static_cast<int64_t>(dir.size()))
      return fail(kZvListInconsistent);
    const std::string_view field(reinterpret_cast<const char*>(dir.data() + at + index_entry::kName),
                                 index_entry::kNameWidth);
    if (NameFieldMatches(field, wanted)) {
      LoadEntry(dir, dir_block, at);
      return kZvOk;
    }
    at += static_cast<size_t>(size);
  }
  fail(kZvOk);
  return 1;
}

}  // namespace

[[nodiscard]] int16_t FindIndexByName(std::string_view name) {
  return FindEntry(name, true);
}

[[nodiscard]] int16_t SelectIndex(std::string_view name) {
  // The header lock, held from the first read of the header to the end, keeps the directory still.
  const int16_t rc = FindEntry(name, false);
  if (rc < 0) return rc;
  if (rc == 1) return kZvNoSuchIndex;
  UnlockHeader();
  return kZvOk;
}

[[nodiscard]] int16_t ReadDirectoryFields(int32_t& dir_block, int16_t& count) {
  std::array<uint8_t, 6> fields{};  // IndexDirBlock (long) and IndexCount (word)
  const int16_t rc = ReadFileBytes(CurrentDos(), header::kIndexDirBlock, fields);
  if (rc != kZvOk) return rc;
  dir_block = LoadLong(fields, 0);
  count = LoadWord(fields, header::kIndexCount - header::kIndexDirBlock);
  return kZvOk;
}

[[nodiscard]] int16_t ReadDirectoryBlock(int32_t dir_block) {
  if (BlockBufferBytes().size() < static_cast<size_t>(CurrentBlockSize())) return kZvInvalid;
  return TransferBlock(SelectedSession(), dir_block, 1, kNoLock);
}

int64_t IndexEntryFieldPosition(size_t field_offset) {
  return FilePositionOf(Lib().Current.IndexEntryPos, CurrentBlockSize()) + static_cast<int64_t>(field_offset);
}

namespace {

// Reads the current index's entry again: another process may have changed the tree since the selection.
// -23 when the entry no longer describes the selected index.
[[nodiscard]] int16_t RefreshIndexEntry() {
  const CurrentIndexValues& cur = Lib().Current;
  std::array<uint8_t, index_entry::kFixedSize> entry{};
  int16_t rc = ReadFileBytes(CurrentDos(), IndexEntryFieldPosition(0), entry);
  if (rc == kZvOk && (LoadWord(entry, index_entry::kSegmentCount) != cur.CurSegmentCount ||
                      LoadLong(entry, index_entry::kKeyLength) != cur.CurKeyLength)) {
    rc = kZvNoSuchIndex;
  }
  if (rc != kZvOk) return rc;
  CurrentIndexValues& mut = Lib().Current;
  mut.CurRoot = LoadLong(entry, index_entry::kRootNode);
  mut.CurLastBlock = LoadLong(entry, index_entry::kLastIndexBlock);
  mut.CurFirstBlock = LoadLong(entry, index_entry::kFirstIndexBlock);
  mut.CurUsers = LoadWord(entry, index_entry::kIndexUsers);
  mut.CurChangeCount = LoadLong(entry, index_entry::kIndexChangeCount);
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t LockIndexEntry() {
  // Every reader and every writer of a tree holds the header lock (the moves, seeks and key operations
  // take it before they select their index, CheckIndex takes it itself), and the header lock excludes
  // all of them in every other process: under it the entry lock would add nothing, and it is not taken.
  // The decision is made again, the same way, by UnlockIndexEntry: no caller takes or gives back the
  // header lock between the two (the block allocations nested in between take and release it in pairs).
  if (HeaderLockHeld()) return RefreshIndexEntry();
  const CurrentIndexValues& cur = Lib().Current;
  const int16_t dos = CurrentDos();
  int16_t rc = LockRegion(dos, DirectoryLockOffset(), index_dir::kLockLength, kLockForever);
  if (rc != kZvOk) return rc;
  rc = LockRegion(dos, IndexEntryFieldPosition(0), IndexEntrySize(cur.CurSegmentCount), kLockForever);
  UnlockRegion(dos, DirectoryLockOffset(), index_dir::kLockLength);
  if (rc != kZvOk) return rc;
  if ((rc = RefreshIndexEntry()) != kZvOk) UnlockIndexEntry();
  return rc;
}

void UnlockIndexEntry() {
  if (HeaderLockHeld()) return;
  const CurrentIndexValues& cur = Lib().Current;
  const int16_t dos = CurrentDos();
  // The entry lock is released even when the directory lock cannot be had: a lock left behind would
  // stop every other process at this index.
  const bool directory =
      LockRegion(dos, DirectoryLockOffset(), index_dir::kLockLength, kLockForever) == kZvOk;
  UnlockRegion(dos, IndexEntryFieldPosition(0), IndexEntrySize(cur.CurSegmentCount));
  if (directory) UnlockRegion(dos, DirectoryLockOffset(), index_dir::kLockLength);
}

std::string IndexNameOf(int16_t handle) {
  LibraryState& lib = Lib();
  if (!lib.ValidHandle(handle) || handle > lib.MaxHandles) return {};
  return std::string(lib.Slot(handle).SavedIndexContext.CurrentIndexName());
}

[[nodiscard]] int16_t CheckIndexGeometry() {
  const CurrentIndexValues& cur = Lib().Current;
  if (cur.CurKeyLength <= 0) return kZvNoSuchIndex;
  if (cur.CurSegmentCount < 1 || static_cast<size_t>(cur.CurSegmentCount) != cur.CurSegments.size())
    return kZvBadBlock;
  int64_t sum = 0;
  // Every segment lies inside the record: a key is built from the record's bytes at these offsets.
  const int64_t record_length = Lib().File.FileRecordLength();
  for (const KeySegment& s : cur.CurSegments) {
    if (s.SegLength < 0) return kZvBadBlock;
    if (s.SegOffset < 0 || int64_t{s.SegOffset} + s.SegLength > record_length) {
      return Corrupt(kZvBadBlock, BlockOfPos(cur.IndexEntryPos),
                     "index directory: a key segment lies outside the record");
    }
    sum += s.SegLength;
  }
  if (sum != cur.CurKeyLength) return kZvBadBlock;
  if (cur.LeafCapacity < 4 || cur.InnerCapacity < 2) return kZvBadBlock;
  if (cur.CurInnerSplit < 1 || cur.CurInnerSplit >= cur.InnerCapacity) return kZvBadBlock;
  return kZvOk;
}

[[nodiscard]] int16_t WriteRootNode(int32_t root) {
  int16_t rc = WriteFileLong(CurrentDos(), IndexEntryFieldPosition(index_entry::kRootNode), root);
  if (rc == kZvOk) Lib().Current.CurRoot = root;
  return rc;
}

[[nodiscard]] int16_t ReadIndexListEnds() {
  std::array<uint8_t, 8> ends{};
  int16_t rc = ReadFileBytes(CurrentDos(), IndexEntryFieldPosition(index_entry::kLastIndexBlock), ends);
  if (rc != kZvOk) return rc;
  Lib().Current.CurLastBlock = LoadLong(ends, 0);
  Lib().Current.CurFirstBlock = LoadLong(ends, 4);
  return kZvOk;
}

[[nodiscard]] int16_t CountIndexChange() {
  // Every writer of an existing entry's IndexChangeCount holds the entry lock (this function; index
  // creation writes the count of an entry no one can lock yet), and the caller has held it since
  // LockIndexEntry read the count into CurChangeCount: the count is in hand and needs no read.
  const int64_t at = IndexEntryFieldPosition(index_entry::kIndexChangeCount);
  const int32_t count = NextChangeCount(Lib().Current.CurChangeCount);
  const int16_t rc = WriteFileLong(CurrentDos(), at, count);
  if (rc == kZvOk) Lib().Current.CurChangeCount = count;
  return rc;
}

}  // namespace zolva

#include "isam/api/record_keys.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string>
#include <vector>

#include "isam/api/frame.h"
#include "isam/api/handles.h"
#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_delete.h"
#include "isam/tree/tree_insert.h"

namespace zolva {

namespace {

enum class KeyChange { kAdd, kRemove };

// Makes the index at `position` of the directory (named `name` in the operation's list) the current
// index of the operation (its values only: the handle's saved state and the current file and cursor stay
// as they are) and builds the record's key of it into `key`. The walk's geometry check keeps every
// segment inside the record.
[[nodiscard]] int16_t SelectAndBuild(const Session& s, IndexWalk& walk, size_t position,
                                     const std::string& name, const uint8_t* record, std::span<uint8_t> key) {
  const int16_t rc = walk.Select(position, name);
  if (rc != kZvOk) return rc;
  const CurrentIndexValues& cur = s.Current;
  if (key.size() < static_cast<size_t>(cur.CurKeyLength)) return kZvInvalid;
  BuildKey(record, cur.CurSegments.data(), cur.CurSegmentCount, key.data());
  return kZvOk;
}

[[nodiscard]] int16_t ChangeKey(const Session& s, KeyChange change, const uint8_t* key, BlockPos record_pos) {
  return change == KeyChange::kAdd ? InsertKey(s, key, record_pos) : DeleteKey(s, key, record_pos);
}

[[nodiscard]] int16_t ChangeAllKeys(const Session& s, KeyChange change, const uint8_t* record,
                                    BlockPos record_pos) {
  assert(HoldsHeaderLock(s.Dos(), s.BlockSize()) && "a key change runs under its operation's header lock");
  // Selecting an index reloads nothing, so the name list stays as the operation loaded it.
  const std::vector<std::string>& names = s.IndexNames;
  std::span<uint8_t> key = ScratchOf(s).key_a;
  IndexWalk walk(s);
  for (size_t i = 0; i < names.size(); ++i) {
    int16_t rc = SelectAndBuild(s, walk, i, names[i], record, key);
    if (rc == kZvOk) rc = ChangeKey(s, change, key.data(), record_pos);
    if (rc != kZvOk) return rc;
  }
  return kZvOk;
}

// Marks the handle's cursor stale so that its next move searches again by its record's key.
void InvalidateCursor(const Session& s) {
  s.Index.SetSeenChangeCount(kChangeCountAfterKeyChange);
  s.SaveToHandle();
}

}  // namespace

[[nodiscard]] int16_t AddRecordKeys(const Session& s, const uint8_t* record, BlockPos record_pos) {
  return ChangeAllKeys(s, KeyChange::kAdd, record, record_pos);
}

[[nodiscard]] int16_t RemoveRecordKeys(const Session& s, const uint8_t* record, BlockPos record_pos) {
  return ChangeAllKeys(s, KeyChange::kRemove, record, record_pos);
}

[[nodiscard]] int16_t ReplaceRecordKeys(const Session& s, const uint8_t* old_record,
                                        const uint8_t* new_record, BlockPos record_pos) {
  assert(HoldsHeaderLock(s.Dos(), s.BlockSize()) && "a key change runs under its operation's header lock");
  const std::vector<std::string>& names = s.IndexNames;
  const Scratch scratch = ScratchOf(s);
  std::span<uint8_t> old_key = scratch.key_a;
  std::span<uint8_t> new_key = scratch.key_b;
  IndexWalk walk(s);
  // Builds both keys of index i; cmp is their comparison.
  auto build = [&](size_t i, const uint8_t* from, const uint8_t* to, int& cmp) -> int16_t {
    const int16_t rc = SelectAndBuild(s, walk, i, names[i], from, old_key);
    if (rc != kZvOk) return rc;
    const CurrentIndexValues& cur = s.Current;
    BuildKey(to, cur.CurSegments.data(), cur.CurSegmentCount, new_key.data());
    cmp = CompareKeys(old_key.data(), new_key.data(), cur.CurSegments.data(), cur.CurSegmentCount);
    return kZvOk;
  };

  // Check pass: nothing changes when an unchangeable segment of any index differs.
  for (size_t i = 0; i < names.size(); ++i) {
    int cmp = 0;
    const int16_t rc = build(i, old_record, new_record, cmp);
    if (rc != kZvOk) return rc;
    if (std::abs(cmp) > 1) return kZvFixedSegment;
  }

  // Change pass, over the indexes whose key differs. A failure (a unique index that holds the new key)
  // puts the indexes changed so far back to the old key, so that the record, which keeps its old bytes,
  // stays reachable through every index.
  auto move_key = [&](size_t i, const uint8_t* from, const uint8_t* to) -> int16_t {
    int cmp = 0;
    int16_t rc = build(i, from, to, cmp);
    if (rc != kZvOk || cmp == 0) return rc;
    InvalidateCursor(s);
    // One entry lock across the removal and the addition: the locks the two key changes take nest in it.
    if ((rc = LockIndexEntry(s)) != kZvOk) return rc;
    rc = ChangeKey(s, KeyChange::kRemove, old_key.data(), record_pos);
    if (rc == kZvOk) {
      rc = ChangeKey(s, KeyChange::kAdd, new_key.data(), record_pos);
      // The addition's status is the one reported; the old key goes back as best it can.
      if (rc != kZvOk) static_cast<void>(ChangeKey(s, KeyChange::kAdd, old_key.data(), record_pos));
    }
    UnlockIndexEntry(s);
    InvalidateCursor(s);
    return rc;
  };
  for (size_t i = 0; i < names.size(); ++i) {
    const int16_t rc = move_key(i, old_record, new_record);
    if (rc != kZvOk) {
      for (size_t j = 0; j < i; ++j)
        move_key(j, new_record, old_record);
      return rc;
    }
  }
  return kZvOk;
}

namespace {

// FindIndexByName with its statuses mapped: not found is -23; an index with users is -12. On success the
// header and directory locks are held (ReleaseFindLocks).
[[nodiscard]] int16_t FindUnusedIndex(const Session& s, std::string_view index_name) {
  int16_t rc = FindIndexByName(s, index_name);
  if (rc == 1) return kZvNoSuchIndex;
  if (rc != kZvOk) return rc;
  int16_t users = 0;
  rc = ReadFileWord(s.Dos(), IndexEntryFieldPosition(s, index_entry::kIndexUsers), users);
  if (rc == kZvOk && users != 0) rc = kZvLocked;
  if (rc != kZvOk) ReleaseFindLocks(s);
  return rc;
}

}  // namespace

[[nodiscard]] int16_t ClearIndex(const Session& s, std::string_view index_name) {
  int16_t rc = FindUnusedIndex(s, index_name);
  if (rc != kZvOk) return rc;
  if ((rc = LockIndexEntry(s)) == kZvOk) {
    const int16_t dos = s.Dos();
    const int32_t block_size = s.BlockSize();
    int32_t block = s.Current.CurLastBlock;
    const int32_t bound = CurrentFileBlocks(s);
    for (int32_t steps = 0; rc == kZvOk && block != 0; ++steps) {
      if (!BlockInFile(s, block))
        rc = Corrupt(kZvBadBlock, block, "a block of the index's list is outside the file");
      else if (steps > bound)
        rc = Corrupt(kZvListLoop, block, "the index's block list is longer than the file");
      if (rc != kZvOk) break;
      int32_t previous = 0;
      rc = ReadFileLong(dos, BlockFilePosition(block, block_size) + block_header::kLink, previous);
      if (rc == kZvOk) rc = ReleaseBlock(s, block);
      if (rc == kZvOk && previous == block)
        rc = Corrupt(kZvListLoop, block, "a block of the index's list links to itself");
      block = previous;
    }
    if (rc == kZvOk) rc = WriteFileLong(dos, IndexEntryFieldPosition(s, index_entry::kLastIndexBlock), 0);
    if (rc == kZvOk) rc = WriteFileLong(dos, IndexEntryFieldPosition(s, index_entry::kFirstIndexBlock), 0);
    if (rc == kZvOk) rc = WriteRootNode(s, 0);
    if (rc == kZvOk) {
      s.Current.CurLastBlock = 0;
      s.Current.CurFirstBlock = 0;
    }
    UnlockIndexEntry(s);
  }
  ReleaseFindLocks(s);
  return rc;
}

// The first element of every duplicate list keeps the position of its index's directory entry as its back
// link. When an entry moves down in the directory, the first elements of its lists follow it: every
// descriptor of the index's pool blocks whose back link is the old entry position gets the new one. The
// walk along the index's block list is bounded by the number of blocks in the file.
[[nodiscard]] int16_t RetargetFirstElements(const Session& s, int16_t dos, int32_t block_size,
                                            int32_t first_block, BlockPos old_entry, BlockPos new_entry) {
  const int32_t blocks = FileBlockCount(dos, block_size);
  const int32_t descriptors = s.File.FileDescriptors();
  if (descriptors < 0 || DescriptorOffset(descriptors) > block_size) {
    return Corrupt(
        kZvListInconsistent, 0,
        "the header's DescriptorsPerBlock " + std::to_string(descriptors) + " does not fit a block");
  }
  std::vector<uint8_t> block(static_cast<size_t>(block_size));
  int32_t at = first_block;
  for (int32_t walked = 0; at != 0; ++walked) {
    if (at < 1 || at >= blocks || walked >= blocks)
      return Corrupt(kZvListInconsistent, at, "the index's block list leaves the file or loops");
    int16_t rc = ReadFileBytes(dos, BlockFilePosition(at, block_size), block);
    if (rc != kZvOk) return rc;
    if (LoadWord(block, block_header::kType) == TypeCode(BlockType::kDupPool)) {
      for (int32_t k = 0; k < descriptors; ++k) {
        const auto back_link = static_cast<size_t>(DescriptorOffset(k)) + element::kPrev;
        if (LoadLong(block, back_link) != old_entry) continue;
        rc = WriteFileLong(dos, BlockFilePosition(at, block_size) + static_cast<int64_t>(back_link),
                           new_entry);
        if (rc != kZvOk) return rc;
      }
    }
    at = LoadLong(block, block_header::kNextLink);
  }
  return kZvOk;
}

[[nodiscard]] int16_t RemoveIndexEntry(const Session& s, std::string_view index_name) {
  int16_t rc = FindUnusedIndex(s, index_name);
  if (rc != kZvOk) return rc;
  if ((rc = LockIndexEntry(s)) == kZvOk) {
    const CurrentIndexValues& cur = s.Current;
    const int16_t dos = s.Dos();
    const int32_t dir_block = BlockOfPos(cur.IndexEntryPos);
    const int32_t entry_at = OffsetOfPos(cur.IndexEntryPos);
    const int32_t entry_size = IndexEntrySize(cur.CurSegmentCount);
    if (cur.CurLastBlock != 0 || cur.CurRoot != 0) rc = kZvInvalid;
    if (rc == kZvOk) rc = TransferBlock(s, dir_block, 1, kNoLock);
    if (rc == kZvOk) {
      std::span<uint8_t> dir = s.BlockBuffer().first(static_cast<size_t>(s.BlockSize()));
      const int32_t unused = LoadLong(dir, index_dir::kUnusedBytes);
      const auto used_end = static_cast<int32_t>(dir.size()) - std::max(unused, 0);
      if (entry_at + entry_size > used_end || used_end > static_cast<int32_t>(dir.size())) {
        rc =
            Corrupt(kZvListInconsistent, dir_block, "the index entry lies beyond the directory's used bytes");
      } else {
        // The entries behind the removed one move down by its size; note where each index's block list
        // starts and where its entry was and will be, for the back links of its duplicate lists.
        struct MovedEntry {
          int32_t first_block;
          BlockPos old_pos, new_pos;
        };
        std::vector<MovedEntry> moved;
        for (int32_t at = entry_at + entry_size;
             at + static_cast<int32_t>(index_entry::kSegments) <= used_end;) {
          const int32_t size =
              IndexEntrySize(LoadWord(dir, static_cast<size_t>(at) + index_entry::kSegmentCount));
          if (size <= 0 || at + size > used_end) break;
          moved.push_back({LoadLong(dir, static_cast<size_t>(at) + index_entry::kFirstIndexBlock),
                           MakeBlockPos(dir_block, at), MakeBlockPos(dir_block, at - entry_size)});
          at += size;
        }
        std::copy(dir.begin() + entry_at + entry_size, dir.begin() + used_end, dir.begin() + entry_at);
        std::fill(dir.begin() + used_end - entry_size, dir.begin() + used_end, uint8_t{0});
        StoreLong(dir, index_dir::kUnusedBytes, unused + entry_size);
        rc = TransferBlock(s, dir_block, 0, kNoLock);
        for (const MovedEntry& m : moved) {
          if (rc != kZvOk) break;
          rc = RetargetFirstElements(s, dos, s.BlockSize(), m.first_block, m.old_pos, m.new_pos);
        }
      }
    }
    int16_t count = 0;
    if (rc == kZvOk) rc = ReadFileWord(dos, header::kIndexCount, count);
    if (rc == kZvOk)
      rc = WriteFileWord(dos, header::kIndexCount, static_cast<int16_t>(std::max(count - 1, 0)));
    UnlockIndexEntry(s);
  }
  ReleaseFindLocks(s);
  return rc;
}

[[nodiscard]] int16_t SetInnerSplit(const Session& s, std::string_view index_name, int16_t keep) {
  int16_t rc = FindIndexByName(s, index_name);
  if (rc == 1) return kZvNoSuchIndex;
  if (rc != kZvOk) return rc;
  if ((rc = LockIndexEntry(s)) == kZvOk) {
    const CurrentIndexValues& cur = s.Current;
    if (cur.CurRoot != 0 || keep < cur.InnerCapacity / 2 || keep >= cur.InnerCapacity) {
      rc = kZvInvalid;
    } else {
      rc = WriteFileWord(s.Dos(), IndexEntryFieldPosition(s, index_entry::kInnerSplit), keep);
      if (rc == kZvOk) s.Current.CurInnerSplit = keep;
    }
    UnlockIndexEntry(s);
  }
  ReleaseFindLocks(s);
  return rc;
}

}  // namespace zolva

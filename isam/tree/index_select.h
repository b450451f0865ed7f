// Finding an index by name and making it current, the index-entry lock that serialises all work on one
// index between processes, and the small reads and writes of the index's directory entry that
// the tree operations make straight to the file.
//
// The index being worked on is described by the session's Current (CurrentIndexValues): the directory entry's
// position, root, key geometry and segments, recomputed by every selection. Everything that walks a tree
// checks that geometry first (CheckIndexGeometry), because it comes from the file and a damaged entry must
// not make a node operation read or write outside a block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// Looks the index up in the directory of the session's file. 0 = found: the derived values (segments
// included) are set and the header lock and the directory lock are left held for the caller. 1 = not found
// (both locks released). Negative: -23 for an empty or too long name or a file without indexes, -16 for a
// directory block outside the file, -11 for a directory block of another type, -19 for an entry that does not
// fit in the block; lock and DOS statuses pass through. No lock is held after a negative status.
[[nodiscard]] int16_t FindIndexByName(const Session& s, std::string_view name);

// Whether the caller already holds the header lock exclusively (a writing operation holds it from its
// start to its end). Under such a holding a nested take of the lock would only count up and down again:
// the functions that are told kYes skip it.
enum class HeaderHeld { kNo, kYes };

// FindIndexByName, then releases both locks. Not found is -23.
[[nodiscard]] int16_t SelectIndex(const Session& s, std::string_view name, HeaderHeld held = HeaderHeld::kNo);

// The indexes of the session's file selected one after the other in directory order, by an operation
// that holds the header lock exclusively across all its selections (the key changes of an insert, delete
// or update). The header lock is held by every writer of the directory's structure, so under it the
// entries cannot move: the walk reads the header's directory fields once and goes on from the entry it
// selected last instead of comparing names from the first entry each time. It lives on the operation's
// stack and keeps nothing across operations. Select(position, name) gives what SelectIndex(name) gives
// for the entry at `position` of the directory, whose name the operation loaded as `name` (the entries
// passed on the way are checked as a search by name checks them, with the same statuses); when that
// entry's name is not `name` (the operation's name list and the directory disagree) the name is looked
// up from the first entry as SelectIndex does. The block view is taken again on every selection: the
// tree operations between two selections write to the directory block. A selected entry's key geometry
// is checked too (CheckIndexGeometry), once per entry in a walk: the entries' geometry and the record
// length do not change under the header lock.
class IndexWalk {
 public:
  // The walk keeps a reference to the operation's session, which outlives it.
  explicit IndexWalk(const Session& s) : s_(s) {}
  explicit IndexWalk(const Session&& s) = delete;
  [[nodiscard]] int16_t Select(size_t position, std::string_view name);

 private:
  const Session& s_;
  bool fields_read_ = false;
  int32_t dir_block_ = 0;
  int16_t count_ = 0;
  int16_t next_ = 0;                      // the entry that begins at next_at_
  size_t next_at_ = index_dir::kEntries;  // after the entries passed so far
  uint64_t checked_ = 0;                  // entries 0..63 whose geometry was checked
};

// Releases the header and directory locks that a successful FindIndexByName left held.
void ReleaseFindLocks(const Session& s);

// The index-entry lock of the session's index (taken under the directory lock, which is released again).
// After the lock is granted the entry's root, block-list ends, user count and change count are read again
// from the file, so that a change another process made since the selection is seen; -23 when the entry at
// IndexEntryPos no longer describes the selected index (its key length or segment count differ). While
// this program holds the header lock, which every reader and writer of a tree holds, no entry lock is
// taken (the entry is still read again), and UnlockIndexEntry then gives none back.
[[nodiscard]] int16_t LockIndexEntry(const Session& s);
// Releases the index-entry lock (under the directory lock when that can be had; the entry lock goes in
// any case).
void UnlockIndexEntry(const Session& s);

// The stripped CurrentIndexName saved for the handle; empty for a handle outside 1..MaxHandles.
std::string IndexNameOf(int16_t handle);

// -23 when no index is selected (key length not positive); -16 when the entry's key geometry is
// impossible (segment lengths that do not add up to the key length, a leaf that holds fewer than 4 keys,
// an inner split value outside 1..InnerCapacity-1).
[[nodiscard]] int16_t CheckIndexGeometry(const Session& s);

// The header lock (0, BlockSize), waiting without limit; equal regions nest.
[[nodiscard]] int16_t LockHeader(const Session& s);
void UnlockHeader(const Session& s);

// Straight writes and reads of the index's directory entry.
[[nodiscard]] int16_t WriteRootNode(const Session& s, int32_t root);  // also sets CurRoot
[[nodiscard]] int16_t ReadIndexListEnds(
    const Session& s);  // LastIndexBlock / FirstIndexBlock into CurLastBlock / CurFirstBlock
// IndexChangeCount + 1 (after 2147483647 it continues at -2147483647); also sets CurChangeCount.
// The caller holds the entry lock taken by LockIndexEntry, which read the count into CurChangeCount.
[[nodiscard]] int16_t CountIndexChange(const Session& s);

// IndexDirBlock and IndexCount of the session's file (header offsets 100..105).
[[nodiscard]] int16_t ReadDirectoryFields(const Session& s, int32_t& dir_block, int16_t& count);
// The directory block dir_block in place in its block copy when there is one, otherwise read into
// BlockBuffer; -11 (reported as damage) for a block of another type. The view is valid until the next
// access to the file: the caller makes none while it uses it.
[[nodiscard]] int16_t ViewDirectoryBlock(const Session& s, int32_t dir_block, std::span<const uint8_t>& dir);

// File position of a field of the index's directory entry.
int64_t IndexEntryFieldPosition(const Session& s, size_t field_offset);

// Number of whole blocks of the session's file: every block number read from the file is checked against
// it, and every walk over links is bounded by it.
int32_t CurrentFileBlocks(const Session& s);
// True when block is 1 .. CurrentFileBlocks() - 1.
bool BlockInFile(const Session& s, int32_t block);

}  // namespace zolva

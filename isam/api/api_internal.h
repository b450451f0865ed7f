// The public operations' own building blocks, shared between their files: each public call is a thin
// wrapper that writes the status of one of these into the caller's variable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "isam/format/format.h"
#include "isam/tree/index_select.h"

namespace zolva {

struct Session;

// --- opening and closing (api_open.cc) ---
// read_only: the file is opened with read access only and must exist; its open count is left alone.
[[nodiscard]] int16_t OpenDatabase(std::string_view file_name, int16_t& handle, bool read_only = false);
// ZvClose: reports nothing; a handle whose open lock cannot be had stays open.
void CloseHandle(int16_t handle);
[[nodiscard]] int16_t SetIndex(int16_t handle, std::string_view index_name);

// --- records (api_records.cc) ---
// Reads the record at pos of the current file into record (RecordLength bytes) under the header lock and
// the record's block lock, with the lock checks and the locking of `option`.
[[nodiscard]] int16_t ReadRecordAt(const Session& s, BlockPos pos, std::span<uint8_t> record, int16_t option);
// Frees the record's slot and removes its keys from every index; -12 while the record is locked. The
// caller holds the header lock exclusively (and has loaded the index names and fields under it).
[[nodiscard]] int16_t DeleteRecordAt(const Session& s, BlockPos pos);
// The auto-increment counter of a type-3 field of the current file (found by name without regard to
// case): NextAutoValue advances it (to 0 after 2147483647) and writes it; SetAutoValue sets it.
[[nodiscard]] int16_t NextAutoValue(const Session& s, std::string_view field_name, int32_t& value);
[[nodiscard]] int16_t SetAutoValue(const Session& s, std::string_view field_name, int32_t value);
[[nodiscard]] int16_t RetrieveCurrent(int16_t handle, std::span<uint8_t> record, int16_t option);

// --- movement (api_navigate.cc) ---
enum class Move { kFirst, kLast, kNext, kPrevious };
// A move in physical order of the current state (the handle already selected), under the header lock
// (taken here unless held says the caller holds it exclusively).
[[nodiscard]] int16_t MovePhysicalOrder(const Session& s, Move move, HeaderHeld held = HeaderHeld::kNo);
// A move of the handle in its current order; selects the handle itself.
[[nodiscard]] int16_t MoveHandle(int16_t handle, Move move);
// The same move for a writing operation that holds the header lock exclusively (the delete's move to the
// next record): a read without a lock cannot begin under that holding, and the move takes no lock of
// its own.
[[nodiscard]] int16_t MoveHandleHeld(int16_t handle, Move move);

// Modes of NavigateIndex.
enum NavigateMode : int16_t {
  kNavEqual = 0,
  kNavGreaterEqual = 1,
  kNavGreater = 2,
  kNavLessEqual = 3,
  kNavLess = 4,
  kNavNext = 5,
  kNavPrevious = 6,
};
// Key-order navigation of the current handle in its current index (selected): moves the cursor and sets
// CurrentRecord, the flags and SeenChangeCount, and saves the handle. key is the search key of modes 0..4.
[[nodiscard]] int16_t NavigateIndex(const Session& s, int16_t mode, const uint8_t* key);
[[nodiscard]] int16_t SeekHandle(int16_t handle, int16_t mode, std::span<const uint8_t> key);

// --- creation (api_create.cc) ---
// Empties the named index and inserts the key of every record of the file.
[[nodiscard]] int16_t RebuildIndex(int16_t handle, std::string_view index_name);

}  // namespace zolva

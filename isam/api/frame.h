// The frame every public operation runs in: each operation makes its handle current (reloading what it
// needs from the file), works on the current state and saves it back (library.h starts and ends the
// library around the handles).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "isam/storage/context.h"
#include "isam/tree/index_select.h"

namespace zolva {

struct Session;

// The first selection of the handle in a public operation forgets the where-found report of the call
// before (ZvLastCorruption); a selection again in the same operation keeps what it has found so far.
enum class Selection { kFirst, kAgain };

// Makes the handle current (-13 unless the library is ready, -14 for a handle that is not open), then,
// in this order and stopping at the first failure: reloads the index-name list, reloads the field
// dictionary, and selects the named index (its values into the session's Current; the handle's saved
// index name is not changed by this). The operation then makes its session (SelectedSession,
// isam/storage/session.h) and passes it to everything below it.
[[nodiscard]] int16_t SelectHandle(int16_t handle, std::string_view index_name, bool reload_index_names,
                                   bool reload_fields, Selection selection = Selection::kFirst);

// For a writing operation (insert, update, delete), which holds the header lock exclusively from its start
// to its end: makes the handle current again (Selection::kAgain) and reloads the index-name list and the
// field dictionary as asked, under that holding (the loads take no lock of their own). Statuses as
// SelectHandle's.
[[nodiscard]] int16_t ReselectForWrite(int16_t handle, bool reload_index_names, bool reload_fields);

// SelectHandle with the handle's own index (no reloads): what the moves and seeks need.
// held kYes: the caller holds the header lock exclusively, and the selection does not take it again.
[[nodiscard]] int16_t SelectHandleWithIndex(int16_t handle, Selection selection = Selection::kFirst,
                                            HeaderHeld held = HeaderHeld::kNo);

// Scratch areas of the session's file inside WorkBuffer, after its first 512 bytes (the free-slot bitmap):
// two records and two keys. ZvOpen and ZvCreate size WorkBuffer for them (WorkBufferBytesFor), so no
// operation allocates memory for its records and keys.
struct Scratch {
  std::span<uint8_t> record_a;
  std::span<uint8_t> record_b;
  std::span<uint8_t> key_a;
  std::span<uint8_t> key_b;
};
int32_t WorkBufferBytesFor(int32_t block_size, int32_t record_length);
Scratch ScratchOf(const Session& s);

// A region of the session's file locked for the lifetime of the object (waiting as asked); Status() is the
// lock status, and the region is released only when it was obtained.
class RegionLock {
 public:
  // kind: kLockExclusive or kLockShared of the DOS layer.
  RegionLock(const Session& s, int64_t offset, int64_t length, int32_t timeout, int16_t kind = 0);
  ~RegionLock();
  RegionLock(const RegionLock&) = delete;
  RegionLock& operator=(const RegionLock&) = delete;
  [[nodiscard]] int16_t Status() const { return status_; }
  // Releases the region now (once).
  void Release();

 private:
  int16_t dos_handle_;
  int64_t offset_;
  int64_t length_;
  int16_t status_;
};

// Operations that only read (moves, seeks, a plain retrieve) run first without any lock: they are
// trusted when the file's change count shows that nobody wrote while they read (BeginUnlockedRead,
// isam/storage/block_cache.h). An attempt that cannot be trusted is undone (the handle's state and the
// current state as they were before it, the copies it may have made from torn reads dropped) and made
// again; the last attempt takes the shared header lock as before, which queues fairly behind writers,
// waits without limit and lets Esc end the wait.
class UnlockedRead {
 public:
  explicit UnlockedRead(int16_t handle);
  ~UnlockedRead();
  UnlockedRead(const UnlockedRead&) = delete;
  UnlockedRead& operator=(const UnlockedRead&) = delete;
  // True when an attempt without a lock has begun.
  bool Begin();
  // True when the attempt's results stand; otherwise the state is put back for the next attempt.
  bool End();

 private:
  // What an attempt that cannot be trusted puts back: the handle's saved state and the current state as
  // they were before the first attempt (Current in Lib().CurrentBeforeUnlockedRead[level_]).
  void Save();
  void Restore();
  int16_t handle_;
  FileContext slot_file_;
  IndexContext slot_index_;
  FileContext file_;
  IndexContext index_;
  int16_t current_handle_ = 0;
  int level_ = -1;  // -1 until saved
  int16_t dos_handle_ = 0;
  int32_t block_size_ = 0;
  int untrusted_ = 0;
  uint64_t until_ = 0;  // the end of the wait for a writer at work; 0 until one is met
  bool usable_ = false;
};

// Runs `operation` (which selects the handle and takes the header lock shared itself) as UnlockedRead
// describes, and returns its status.
template <typename Operation>
[[nodiscard]] int16_t RunRead(int16_t handle, Operation&& operation) {
  UnlockedRead attempt(handle);
  while (attempt.Begin()) {
    const int16_t rc = operation();
    if (attempt.End()) return rc;
  }
  return operation();
}

// The header lock (0, BlockSize) of the session's file, waiting without limit: exclusive for the
// operations that write, shared (HeaderAccess::kRead) for those that only read, which run side by side.
// Nothing is written under a shared holding (the block copies refuse it, isam/storage/block_cache.h).
enum class HeaderAccess { kWrite, kRead };
class HeaderLock : public RegionLock {
 public:
  explicit HeaderLock(const Session& s, HeaderAccess access = HeaderAccess::kWrite);
};

}  // namespace zolva

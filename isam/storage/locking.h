// Region locks with a time-out, the lock time-out setting, the per-handle lock lists and the record lock
// words stored in the file.
//
// Region locks nest in the DOS services layer (locking a region already held only raises its count), so
// an operation may lock a region that its caller holds already. A lock that is not granted at once is
// waited for in the kernel, which wakes the waiter as soon as the holder lets go; the wait is cut into
// slices of about one tick, between which the time-out and (for an unlimited wait) Esc are checked.
//
// Locks at offset 0 (the header, open and whole-file locks) are the ones every operation takes. Readers
// take the header lock shared, so any number of them run at once; writers take it exclusive. So that a
// stream of overlapping readers cannot keep a writer out for ever, a lock at offset 0 is queued through
// a turnstile, one byte far beyond any database file (kTurnstileOffset): a writer holds it exclusive
// while it waits for its lock at offset 0, a reader takes it shared and lets it go again before it asks
// for its own. Once a writer waits, new readers queue behind it, and the readers already in finish; the
// writer lets the turnstile go as soon as it holds its lock. A writer that gets its lock at the first
// attempt skips the turnstile, and so does a reader whose last look at the header found no other open
// of the file (nobody to queue behind). Writers waiting together are woken by the kernel in turn.
#pragma once

#include <cstdint>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// Time-outs of LockRegion, in BIOS ticks.
inline constexpr int32_t kLockOnce = 0;
inline constexpr int32_t kLockForever = -1;

// Locks (offset, length) of the file. timeout: 0 = one attempt, positive = wait up to that many ticks
// (lowered to 24 hours when above), negative = wait until granted or Esc. Returns 0, the lock table's -1
// or -2, the network shell's 136, -27 after the time-out or Esc, or the last lock status after a single
// attempt.
// kind: kLockExclusive or (for operations that only read) kLockShared of the DOS layer; a region this
// program holds already nests in its holding, whatever the kind asked.
[[nodiscard]] int16_t LockRegion(int16_t dos_handle, int64_t offset, int64_t length, int32_t timeout,
                                 int16_t kind = 0);

// The turnstile's byte: above every byte a database file can have (65536 blocks of at most 65024 bytes).
inline constexpr uint32_t kTurnstileOffset = 0xFFFFFFF0u;
inline constexpr int32_t kTurnstileLength = 1;

// The presence byte, beyond every file as the turnstile is: every open of a file holds it shared until
// its close (or until the kernel drops the locks of a process that died), so whether any program has the
// file open can be asked of the kernel; an open count in the header that no holder backs was left by
// programs that died.
inline constexpr uint32_t kPresenceOffset = 0xFFFFFFE0u;
inline constexpr int32_t kPresenceLength = 1;
// A failing unlock is not reported.
void UnlockRegion(int16_t dos_handle, int64_t offset, int64_t length);

int32_t ZvGetLockTimeout();
// Stores ticks clamped to 18..1572480 and returns the value stored.
int32_t ZvSetLockTimeout(int32_t ticks);

// The session's handle's lock list: -30 when the count already exceeds the last cell, 226 when no cell is
// free; 225 when no cell holds the position.
[[nodiscard]] int16_t RememberLock(const Session& s, BlockPos record_pos);
[[nodiscard]] int16_t ForgetLock(const Session& s, BlockPos record_pos);

// The invariant behind "the caller holds the header lock", for assertions of the debug and sanitizer
// builds: this program holds the header lock of the session's file, or file sharing is off (no lock is kept).
bool HeaderLockHeldOrUnshared(const Session& s);

// The record lock word of the session's file at record_pos (the caller holds the header lock and the
// record's block lock): Lock adds one to it and remembers the record in the session's handle's list,
// Unlock forgets it and takes one away. -254 for position 0.
[[nodiscard]] int16_t LockRecord(const Session& s, BlockPos record_pos);
[[nodiscard]] int16_t UnlockRecord(const Session& s, BlockPos record_pos);
// Releases every record lock of the session's handle, each under its record-word lock.
[[nodiscard]] int16_t UnlockAllRecords(const Session& s);

}  // namespace zolva

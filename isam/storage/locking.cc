#include "isam/storage/locking.h"

#include <algorithm>
#include <cassert>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "platform/clock.h"
#include "platform/console_keyboard.h"

namespace zolva {

namespace {

constexpr int16_t kShellInvalidHandle = 136;
constexpr int kEscKey = 27;

int32_t DosLength(int64_t length) {
  return static_cast<int32_t>(static_cast<uint32_t>(length));
}

}  // namespace

namespace {

// The longest a single kernel wait lasts before the time-out and the keyboard are looked at again: a
// little less than one BIOS tick.
constexpr int32_t kWaitSliceMs = 50;

// One lock request with the library's time-out rules (see LockRegion), without the turnstile.
[[nodiscard]] int16_t WaitForRegion(int16_t dos_handle, int64_t offset, int64_t length, int32_t timeout,
                                    int16_t kind, bool& started, uint32_t& start) {
  // The first request is one attempt, without a look at the clock: most locks are granted at once.
  const int16_t first = DosLockRegionWait(dos_handle, DosPosition(offset), DosLength(length), kind, 0);
  if (first == kDosOk || first < 0 || first == kShellInvalidHandle || timeout == 0) return first;
  // The deadline is measured as ticks elapsed since the first refusal, so a wait across midnight (the
  // tick count starts again near 0) still lasts the requested number of ticks.
  if (!started) {
    started = true;
    start = platform::BiosTicks();
  }
  for (;;) {
    const uint64_t before = platform::MonotonicNanoseconds();
    const int16_t rc =
        DosLockRegionWait(dos_handle, DosPosition(offset), DosLength(length), kind, kWaitSliceMs);
    if (rc == kDosOk || rc < 0 || rc == kShellInvalidHandle) return rc;
    // A clock that does not follow the host's (a virtual one) is moved on by the time the slice took.
    const uint64_t waited = platform::MonotonicNanoseconds() - before;
    if (waited < uint64_t{kWaitSliceMs} * 1'000'000 / 2) platform::PauseBriefly(kWaitSliceMs * 1000);
    if (timeout > 0) {
      if (platform::TicksBetween(start, platform::BiosTicks()) > static_cast<uint32_t>(timeout)) {
        return kZvLockTimeout;
      }
    } else if (platform::ConsoleKeyWaiting()) {
      // Any key is taken out of the keyboard buffer; only Esc ends the wait.
      if (platform::ConsoleReadKey() == kEscKey) return kZvLockTimeout;
    }
  }
}

// The lock with the turnstile in front of a first lock at offset 0 (locking.h).
[[nodiscard]] int16_t QueueAndLock(int16_t dos_handle, int64_t offset, int64_t length, int32_t timeout,
                                   int16_t kind, bool& started, uint32_t& start) {
  // A first lock at offset 0 queues through the turnstile; one nested in a holding does not. A writer
  // that gets its lock at the first attempt needs no place in the queue (nobody holds the lock, so nobody
  // is kept waiting by it); a reader always passes the turnstile, or a writer waiting there would wait
  // behind a stream of readers.
  bool queue = offset == 0 && length > 0 && DosOffsetZeroLocks(dos_handle) == 0;
  // A reader of a file that nobody else had open when it last looked has nobody to queue behind: it
  // saves the turnstile's two calls (block_cache.h, ReaderMaySkipQueue).
  // A handle with read access only is not in the count, so the count cannot tell it that it is alone.
  if (queue && kind == kLockShared && !DosHandleReadOnly(dos_handle) && ReaderMaySkipQueue(dos_handle))
    queue = false;
  if (queue && kind == kLockExclusive) {
    const int16_t rc = DosLockRegionWait(dos_handle, DosPosition(offset), DosLength(length), kind, 0);
    if (rc == kDosOk || rc < 0 || rc == kShellInvalidHandle || timeout == 0) {
      if (rc == kDosOk) OffsetZeroLockTaken(dos_handle, length);
      return rc;
    }
  }
  if (queue) {
    const int16_t rc =
        WaitForRegion(dos_handle, kTurnstileOffset, kTurnstileLength, timeout, kind, started, start);
    if (rc != kDosOk) return rc;
    // A reader only passes the turnstile: held while it waits for the header lock (behind a writer that
    // holds it), the turnstile would keep the next writer from its place in the queue.
    if (kind == kLockShared) {
      DosUnlockRegion(dos_handle, static_cast<int32_t>(kTurnstileOffset), kTurnstileLength);
      queue = false;
    }
  }
  const int16_t rc = WaitForRegion(dos_handle, offset, length, timeout, kind, started, start);
  if (queue) DosUnlockRegion(dos_handle, static_cast<int32_t>(kTurnstileOffset), kTurnstileLength);
  // A lock at offset 0 (the header, open or whole-file lock) may begin a holding in which the file's
  // block copies are checked again (isam/storage/block_cache.h).
  if (rc == kDosOk && offset == 0 && length > 0) OffsetZeroLockTaken(dos_handle, length);
  return rc;
}

// LockRegion for every lock but a nested one at offset 0: a first lock, through the
// turnstile for a first lock at offset 0, with the time-out; kept out of line so that the nested locks
// of the straight path run through no more than LockRegion's few tests.
[[gnu::noinline]] [[nodiscard]] int16_t LockRegionInFull(int16_t dos_handle, int64_t offset, int64_t length,
                                                         int32_t timeout, int16_t kind) {
  // During a read without a lock (isam/storage/block_cache.h) the locks at offset 0 are taken in name
  // only; any other lock belongs to something a reader does not do, and the attempt is not trusted.
  if (UnlockedReadActive(dos_handle)) {
    if (offset == 0) return kZvOk;
    SpoilUnlockedRead(dos_handle);
    return kZvLockFailed;
  }
  timeout = std::min(timeout, kMaxLockTimeout);
  // A file opened with read access only writes nothing, so every lock it takes is shared (which is all
  // that such a descriptor can hold); it cannot roll back an operation another program left cut short.
  const bool read_only = DosHandleReadOnly(dos_handle);
  if (read_only) kind = kLockShared;
  bool started = false;
  uint32_t start = 0;
  const bool first_shared = kind == kLockShared && offset == 0 && DosOffsetZeroLocks(dos_handle) == 0;
  int16_t rc = QueueAndLock(dos_handle, offset, length, timeout, kind, started, start);
  if (rc == kDosOk && first_shared && read_only && JournalPendingForReader(dos_handle)) {
    UnlockRegion(dos_handle, offset, length);
    return kZvLockFailed;
  }
  // A reader that finds an operation another program left cut short (its journal tag in the header)
  // cannot roll it back under a shared lock: it takes the lock exclusive once, which rolls it back
  // (isam/storage/block_cache.h), and then shares the lock again.
  for (int rounds = 0; rc == kDosOk && first_shared && rounds < 3 && JournalPendingForReader(dos_handle);
       ++rounds) {
    UnlockRegion(dos_handle, offset, length);
    rc = QueueAndLock(dos_handle, offset, length, timeout, kLockExclusive, started, start);
    if (rc != kDosOk) return rc;
    const int16_t undone = EnsureJournalChecked(dos_handle);
    UnlockRegion(dos_handle, offset, length);
    if (undone != kZvOk) return undone;
    rc = QueueAndLock(dos_handle, offset, length, timeout, kind, started, start);
  }
  return rc;
}

// UnlockRegion for every release but a nested one at offset 0.
[[gnu::noinline]] void UnlockRegionInFull(int16_t dos_handle, int64_t offset, int64_t length) {
  // A lock at offset 0 that the DOS layer holds was not taken during a read without a lock (see
  // LockRegion): only other releases need the question.
  const bool held_at_zero = offset == 0 && DosOffsetZeroLocks(dos_handle) > 0;
  if (!held_at_zero && UnlockedReadActive(dos_handle)) return;
  if (offset == 0) BeforeOffsetZeroRelease(dos_handle);
  DosUnlockRegion(dos_handle, DosPosition(offset), DosLength(length));
  if (offset == 0) OffsetZeroLockReleased(dos_handle);
}

}  // namespace

[[nodiscard]] int16_t LockRegion(int16_t dos_handle, int64_t offset, int64_t length, int32_t timeout,
                                 int16_t kind) {
  // The header lock taken again by a nested call only raises the count of the holding: no turnstile, no
  // kernel, no time-out, and the holding goes on as its first lock began it (OffsetZeroLockTaken acts on
  // that one only). A read without a lock begins only while no lock at offset 0 is held, and takes none
  // while it runs, so such a holding is never a read without a lock.
  if (offset == 0 && length > 0 && DosOffsetZeroLocks(dos_handle) > 0 &&
      DosNestHeldRegion(dos_handle, 0, DosLength(length))) {
    return kZvOk;
  }
  return LockRegionInFull(dos_handle, offset, length, timeout, kind);
}

void UnlockRegion(int16_t dos_handle, int64_t offset, int64_t length) {
  // A nested release of a lock at offset 0 leaves the holding as it is (see LockRegion's short path):
  // only its count falls.
  if (offset == 0 && length > 0 && DosOffsetZeroLocks(dos_handle) > 1 &&
      DosUnnestHeldRegion(dos_handle, 0, DosLength(length))) {
    return;
  }
  UnlockRegionInFull(dos_handle, offset, length);
}

int32_t ZvGetLockTimeout() {
  return Lib().LockTimeout;
}

int32_t ZvSetLockTimeout(int32_t ticks) {
  Lib().LockTimeout = std::clamp(ticks, kMinLockTimeout, kMaxLockTimeout);
  return Lib().LockTimeout;
}

[[nodiscard]] int16_t RememberLock(const Session& s, BlockPos record_pos) {
  HandleSlot* const selected = s.Slot();
  if (selected == nullptr) return kZvBadHandle;
  HandleSlot& slot = *selected;
  if (slot.LockListCount > kLockListLastCell) return kZvLockListOverflow;
  auto cell = std::find(slot.LockList.begin(), slot.LockList.end(), 0);
  if (cell == slot.LockList.end()) return kZvLockListFull;
  *cell = record_pos;
  ++slot.LockListCount;
  return kZvOk;
}

[[nodiscard]] int16_t ForgetLock(const Session& s, BlockPos record_pos) {
  HandleSlot* const selected = s.Slot();
  if (selected == nullptr) return kZvBadHandle;
  HandleSlot& slot = *selected;
  auto cell = std::find(slot.LockList.begin(), slot.LockList.end(), record_pos);
  if (record_pos == 0 || cell == slot.LockList.end()) return kZvNotInLockList;
  *cell = 0;
  slot.LockListCount = static_cast<int16_t>(std::max(0, slot.LockListCount - 1));
  return kZvOk;
}

namespace {

int64_t LockWordPosition(int32_t block_size, BlockPos record_pos) {
  return FilePositionOf(record_pos, block_size) + static_cast<int64_t>(slot::kLockWord);
}

// Takes one lock away from the record's lock word: a value below 1 counts as 1, the result is never
// below 0.
[[nodiscard]] int16_t DecrementLockWord(const Session& s, BlockPos record_pos) {
  const int64_t at = LockWordPosition(s.BlockSize(), record_pos);
  int16_t word = 0;
  int16_t rc = ReadFileWord(s.Dos(), at, word);
  if (rc != kZvOk) return rc;
  word = static_cast<int16_t>(std::max<int16_t>(word, 1) - 1);
  return WriteFileWord(s.Dos(), at, word);
}

}  // namespace

bool HeaderLockHeldOrUnshared(const Session& s) {
  return DosSharingMode() == kSharingNone || HoldsHeaderLock(s.Dos(), s.BlockSize());
}

[[nodiscard]] int16_t LockRecord(const Session& s, BlockPos record_pos) {
  assert(HeaderLockHeldOrUnshared(s) && "a record lock word changes under the header lock");
  if (record_pos == 0) return kZvInvalid;
  int16_t rc = RememberLock(s, record_pos);
  if (rc != kZvOk) return rc;
  const int64_t at = LockWordPosition(s.BlockSize(), record_pos);
  int16_t word = 0;
  rc = ReadFileWord(s.Dos(), at, word);
  if (rc == kZvOk) {
    // A free slot holds -1 here; it counts as unlocked.
    word = static_cast<int16_t>(std::max<int16_t>(word, 0) + 1);
    rc = WriteFileWord(s.Dos(), at, word);
  }
  // The list must not claim a lock that the file does not hold (the position was remembered just above,
  // so forgetting it cannot fail).
  if (rc != kZvOk) static_cast<void>(ForgetLock(s, record_pos));
  return rc;
}

[[nodiscard]] int16_t UnlockRecord(const Session& s, BlockPos record_pos) {
  assert(HeaderLockHeldOrUnshared(s) && "a record lock word changes under the header lock");
  if (record_pos == 0) return kZvInvalid;
  // Only a lock that this handle holds is taken away from the lock word; otherwise another handle's
  // lock would be released.
  int16_t rc = ForgetLock(s, record_pos);
  if (rc != kZvOk) return rc;
  return DecrementLockWord(s, record_pos);
}

[[nodiscard]] int16_t UnlockAllRecords(const Session& s) {
  HandleSlot* const selected = s.Slot();
  if (selected == nullptr) return kZvBadHandle;
  HandleSlot& slot = *selected;
  const int16_t dos_handle = s.Dos();
  const int32_t block_size = s.BlockSize();
  if (slot.LockListCount == 0 &&
      std::all_of(slot.LockList.begin(), slot.LockList.end(), [](int32_t cell) { return cell == 0; })) {
    return kZvOk;
  }
  // Like every write of the file, the lock words change under the header lock (isam/storage/block_cache.h);
  // it is taken before the record-word locks, in the order every operation takes them.
  int16_t rc = LockRegion(dos_handle, 0, block_size, kLockForever);
  if (rc != kZvOk) return rc;
  slot.LockListCount = 0;
  for (int32_t& cell : slot.LockList) {
    if (cell == 0) continue;
    const BlockPos record_pos = cell;
    cell = 0;
    const int64_t word_pos = LockWordPosition(block_size, record_pos);
    rc = LockRegion(dos_handle, word_pos, block_size, kLockForever);
    if (rc != kZvOk) break;
    rc = DecrementLockWord(s, record_pos);
    UnlockRegion(dos_handle, word_pos, block_size);
    if (rc != kZvOk) break;
  }
  UnlockRegion(dos_handle, 0, block_size);
  return rc;
}

}  // namespace zolva

// Region locks with nesting counts, on open-file-description locks.
//
// An OFD lock belongs to the open file, as a DOS sharing lock belongs to its handle: two handles of one
// process conflict, and closing one handle leaves the other's locks alone. The kernel merges the locks of
// one descriptor into a single set of bytes, while the table may hold several regions of one handle that
// overlap (a block lock and a record-word lock reaching into the same block). So the kernel's lock of a
// handle is kept equal to the union of that handle's table entries: releasing a region releases only the
// bytes that no other entry of the same handle still covers.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "dosio/dosio.h"
#include "dosio_state.h"
#include "host_errors.h"
#include "lock_wait.h"

namespace dosio {
namespace {

constexpr int kLockEntries = 100;

struct LockEntry {
  int16_t handle = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint8_t count = 0;    // 0 = free entry
  bool shared = false;  // held as a shared (read) lock
};

LockEntry lock_table[kLockEntries];
// Every entry at or above this index is free, so walks over the table stop here (a program holds a few
// regions at a time, and every operation of the ISAM library asks the table several times).
int lock_table_top = 0;

std::span<LockEntry> UsedEntries() {
  return {lock_table, static_cast<size_t>(lock_table_top)};
}
void LowerTop() {
  while (lock_table_top > 0 && lock_table[lock_table_top - 1].count == 0)
    --lock_table_top;
}

// Per handle (cell = handle - kFirstFileHandle): the held regions that start at offset 0, nesting
// counted, kept with the table so that asking costs no walk over it (DosOffsetZeroLocks).
int32_t offset_zero_locks[kOpenFileCells] = {};

void CountOffsetZero(int16_t handle, uint32_t start, uint32_t size, int32_t change) {
  const int cell = handle - kFirstFileHandle;
  if (start == 0 && size > 0 && cell >= 0 && cell < kOpenFileCells) offset_zero_locks[cell] += change;
}

// Per handle cell: 1 + the table index of the handle's entry at offset 0 (a handle has at most one, as
// a region is found by its handle and offset), 0 when it has none. The header lock, asked for again and
// again by the nested calls of every operation, is then found without a walk.
int8_t offset_zero_entry[kOpenFileCells] = {};
static_assert(kLockEntries < 127);

int CellOf(int16_t handle) {
  const int cell = handle - kFirstFileHandle;
  return cell >= 0 && cell < kOpenFileCells ? cell : -1;
}

// Keeps offset_zero_entry in step when the entry at index `at` begins or ends to be held.
void NoteEntryAt(int at, bool held) {
  const LockEntry& entry = lock_table[at];
  if (entry.offset != 0) return;
  if (const int cell = CellOf(entry.handle); cell >= 0) {
    offset_zero_entry[cell] = static_cast<int8_t>(held ? at + 1 : 0);
  }
}

// Sharing mode: 2 (DOS file sharing) unless the program sets 0 before its first lock.
int16_t sharing_mode = kSharingDos;
bool first_lock_taken = false;

// Takes or releases the kernel lock over [begin, end) at once. Returns 0 or errno.
int HostLock(int fd, short type, uint64_t begin, uint64_t end) {
  return HostLockWithin(fd, type, begin, end, 0);
}

uint64_t EndOf(const LockEntry& entry) {
  return uint64_t{entry.offset} + entry.length;
}

// ReleaseUncovered when other held entries of the handle overlap the region.
[[gnu::noinline]] void ReleaseAroundHeld(int16_t handle, int fd, uint64_t begin, uint64_t end,
                                         bool released_shared) {
  struct Span {
    uint64_t begin, end;
    bool shared;
  };
  Span covered[kLockEntries];
  int spans = 0;
  for (const LockEntry& entry : UsedEntries()) {
    if (entry.count == 0 || entry.handle != handle) continue;
    uint64_t b = std::max<uint64_t>(entry.offset, begin);
    uint64_t e = std::min<uint64_t>(EndOf(entry), end);
    if (b < e) covered[spans++] = {b, e, entry.shared};
  }
  std::sort(covered, covered + spans, [](const Span& a, const Span& b) { return a.begin < b.begin; });
  uint64_t cursor = begin;
  for (int i = 0; i < spans; ++i) {
    if (covered[i].begin > cursor) HostLock(fd, F_UNLCK, cursor, covered[i].begin);
    cursor = std::max(cursor, covered[i].end);
  }
  if (cursor < end) HostLock(fd, F_UNLCK, cursor, end);
  if (released_shared) return;
  for (int i = 0; i < spans; ++i) {
    if (!covered[i].shared) continue;
    bool under_exclusive = false;
    for (int j = 0; j < spans; ++j) {
      if (!covered[j].shared && covered[j].begin < covered[i].end && covered[i].begin < covered[j].end) {
        under_exclusive = true;
      }
    }
    // Turning a held exclusive lock into a shared one is never refused.
    if (!under_exclusive) HostLock(fd, F_RDLCK, covered[i].begin, covered[i].end);
  }
}

// Releases the bytes of [begin, end) that no held entry of the handle covers. When the released region
// was exclusive, bytes that only shared entries still cover go back to a shared lock (the kernel keeps
// one lock type per byte of a descriptor). Most often nothing else of the handle overlaps it (the header
// lock at the end of an operation): the whole region goes at once.
void ReleaseUncovered(int16_t handle, int fd, uint64_t begin, uint64_t end, bool released_shared) {
  for (const LockEntry& entry : UsedEntries()) {
    if (entry.count != 0 && entry.handle == handle && entry.offset < end && begin < EndOf(entry)) {
      ReleaseAroundHeld(handle, fd, begin, end, released_shared);
      return;
    }
  }
  HostLock(fd, F_UNLCK, begin, end);
}

// True when another held exclusive entry of the handle overlaps [begin, end).
bool OverlapsExclusive(int16_t handle, uint64_t begin, uint64_t end) {
  for (const LockEntry& entry : UsedEntries()) {
    if (entry.count == 0 || entry.handle != handle || entry.shared) continue;
    if (entry.offset < end && begin < EndOf(entry)) return true;
  }
  return false;
}

}  // namespace

void ForgetLocksOf(int16_t handle) {
  for (LockEntry& entry : UsedEntries()) {
    if (entry.handle == handle) entry = LockEntry{};
  }
  LowerTop();
  if (const int cell = CellOf(handle); cell >= 0) {
    offset_zero_locks[cell] = 0;
    offset_zero_entry[cell] = 0;
  }
}

void ReleaseLocksFromSignal() {
  for (const LockEntry& entry : UsedEntries()) {
    if (entry.count == 0) continue;
    int fd = DescriptorOf(entry.handle);
    if (fd >= 0) HostLock(fd, F_UNLCK, entry.offset, EndOf(entry));
  }
}

int16_t CurrentSharingMode() {
  return sharing_mode;
}

bool SetSharingModeIfAllowed(int16_t mode) {
  if (first_lock_taken || (mode != kSharingNone && mode != kSharingDos)) return false;
  sharing_mode = mode;
  return true;
}

}  // namespace dosio

using dosio::SetStatus;

int16_t DosLockRegion(int16_t handle, int32_t offset, int32_t length) {
  return DosLockRegionWait(handle, offset, length, kLockExclusive, 0);
}

int16_t DosLockRegionWait(int16_t handle, int32_t offset, int32_t length, int16_t kind, int32_t wait_ms) {
  if (!dosio::first_lock_taken) [[unlikely]] {
    dosio::first_lock_taken = true;
    dosio::RegisterUnlockAll();
  }
  if (dosio::sharing_mode == kSharingNone) return SetStatus(kDosOk);
  if (handle == 0) return SetStatus(kDosBadArgument);
  int fd = dosio::DescriptorOf(handle);
  if (fd < 0) return SetStatus(dosio::kDosErrorInvalidHandle);

  auto start = static_cast<uint32_t>(offset);
  auto size = static_cast<uint32_t>(length);
  dosio::LockEntry* free_entry = nullptr;
  for (dosio::LockEntry& entry : dosio::UsedEntries()) {
    if (entry.count == 0) {
      if (free_entry == nullptr) free_entry = &entry;
      continue;
    }
    if (entry.handle != handle || entry.offset != start) continue;
    if (entry.length != size) return SetStatus(kDosBadArgument);
    // The count is a byte; a region nested 255 deep takes no further nesting.
    if (entry.count == 255) return SetStatus(kDosTableFull);
    ++entry.count;
    dosio::CountOffsetZero(handle, start, size, +1);
    return SetStatus(kDosOk);
  }
  if (free_entry == nullptr && dosio::lock_table_top < dosio::kLockEntries) {
    free_entry = &dosio::lock_table[dosio::lock_table_top];
  }
  if (free_entry == nullptr) return SetStatus(kDosTableFull);

  // Locking bytes this descriptor already holds never conflicts with itself, and a refused request
  // changes nothing in the kernel. A shared request over bytes that this handle holds exclusive is taken
  // exclusive: a shared kernel lock there would weaken the other holding.
  const uint64_t end = uint64_t{start} + size;
  const bool shared = kind == kLockShared && !dosio::OverlapsExclusive(handle, start, end);
  int error = dosio::HostLockWithin(fd, shared ? F_RDLCK : F_WRLCK, start, end, wait_ms);
  if (error != 0) return SetStatus(dosio::HostErrorStatus(error, dosio::HostCall::kLock));
  *free_entry = dosio::LockEntry{handle, start, size, 1, shared};
  dosio::NoteEntryAt(static_cast<int>(free_entry - dosio::lock_table), true);
  dosio::lock_table_top =
      std::max(dosio::lock_table_top, static_cast<int>(free_entry - dosio::lock_table) + 1);
  dosio::CountOffsetZero(handle, start, size, +1);
  return SetStatus(kDosOk);
}

int16_t DosUnlockRegion(int16_t handle, int32_t offset, int32_t length) {
  if (dosio::sharing_mode == kSharingNone) return SetStatus(kDosOk);
  auto start = static_cast<uint32_t>(offset);
  auto size = static_cast<uint32_t>(length);
  for (dosio::LockEntry& entry : dosio::UsedEntries()) {
    if (entry.count == 0 || entry.handle != handle || entry.offset != start || entry.length != size) {
      continue;
    }
    dosio::CountOffsetZero(handle, start, size, -1);
    if (--entry.count > 0) return SetStatus(kDosOk);
    const bool was_shared = entry.shared;
    dosio::NoteEntryAt(static_cast<int>(&entry - dosio::lock_table), false);
    entry = dosio::LockEntry{};
    dosio::LowerTop();
    int fd = dosio::DescriptorOf(handle);
    if (fd >= 0) dosio::ReleaseUncovered(handle, fd, start, uint64_t{start} + size, was_shared);
    return SetStatus(kDosOk);
  }
  return SetStatus(kDosOk);  // a region not in the table is ignored
}

namespace dosio {
namespace {

// The held entry of exactly (handle, offset, length), or null.
[[gnu::always_inline]] inline LockEntry* HeldEntry(int16_t handle, uint32_t start, uint32_t size) {
  // A handle of the open-file table has its entry at offset 0 noted; the standard handles are walked for.
  if (const int cell = CellOf(handle); start == 0 && cell >= 0) {
    const int at = offset_zero_entry[cell] - 1;
    if (at < 0) return nullptr;
    LockEntry& entry = lock_table[at];
    return entry.count != 0 && entry.handle == handle && entry.offset == 0 && entry.length == size ? &entry
                                                                                                   : nullptr;
  }
  for (LockEntry& entry : UsedEntries()) {
    if (entry.count != 0 && entry.handle == handle && entry.offset == start && entry.length == size) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace dosio

bool DosNestHeldRegion(int16_t handle, int32_t offset, int32_t length) {
  const auto start = static_cast<uint32_t>(offset);
  const auto size = static_cast<uint32_t>(length);
  dosio::LockEntry* entry = dosio::HeldEntry(handle, start, size);
  if (entry == nullptr || entry->count == 255) return false;
  ++entry->count;
  dosio::CountOffsetZero(handle, start, size, +1);
  SetStatus(kDosOk);
  return true;
}

bool DosUnnestHeldRegion(int16_t handle, int32_t offset, int32_t length) {
  const auto start = static_cast<uint32_t>(offset);
  const auto size = static_cast<uint32_t>(length);
  dosio::LockEntry* entry = dosio::HeldEntry(handle, start, size);
  if (entry == nullptr || entry->count < 2) return false;
  --entry->count;
  dosio::CountOffsetZero(handle, start, size, -1);
  SetStatus(kDosOk);
  return true;
}

int32_t DosRegionLockCount(int16_t handle, int32_t offset, int32_t length) {
  const dosio::LockEntry* entry =
      dosio::HeldEntry(handle, static_cast<uint32_t>(offset), static_cast<uint32_t>(length));
  return entry == nullptr ? 0 : entry->count;
}

bool DosRegionLockShared(int16_t handle, int32_t offset, int32_t length) {
  const dosio::LockEntry* entry =
      dosio::HeldEntry(handle, static_cast<uint32_t>(offset), static_cast<uint32_t>(length));
  return entry != nullptr && entry->shared;
}

int16_t DosRegionLockedElsewhere(int16_t handle, int32_t offset, int32_t length, bool& locked) {
  locked = false;
  if (handle == 0) return SetStatus(kDosBadArgument);
  int fd = dosio::DescriptorOf(handle);
  if (fd < 0) return SetStatus(dosio::kDosErrorInvalidHandle);
  // The kernel answers for an exclusive lock whether any other open file holds a lock that conflicts;
  // the asking descriptor's own locks never do. Asking needs no write access.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(static_cast<uint32_t>(offset));
  probe.l_len = static_cast<off_t>(static_cast<uint32_t>(length));
  int rc;
  do {
    rc = fcntl(fd, F_OFD_GETLK, &probe);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return SetStatus(dosio::HostErrorStatus(errno, dosio::HostCall::kLock));
  locked = probe.l_type != F_UNLCK;
  return SetStatus(kDosOk);
}

int32_t DosOffsetZeroLocks(int16_t handle) {
  const int cell = handle - dosio::kFirstFileHandle;
  return cell >= 0 && cell < dosio::kOpenFileCells ? dosio::offset_zero_locks[cell] : 0;
}

void DosUnlockAll() {
  for (dosio::LockEntry& entry : dosio::UsedEntries()) {
    if (entry.count == 0) continue;
    dosio::LockEntry held = entry;
    entry = dosio::LockEntry{};
    int fd = dosio::DescriptorOf(held.handle);
    if (fd >= 0) dosio::ReleaseUncovered(held.handle, fd, held.offset, dosio::EndOf(held), held.shared);
  }
  dosio::LowerTop();
  std::fill(std::begin(dosio::offset_zero_locks), std::end(dosio::offset_zero_locks), 0);
  std::fill(std::begin(dosio::offset_zero_entry), std::end(dosio::offset_zero_entry), 0);
}

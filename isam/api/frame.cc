#include "isam/api/frame.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "dosio/dosio.h"
#include "isam/api/handles.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "platform/clock.h"

namespace zolva {

namespace {
[[nodiscard]] int16_t SelectContext(int16_t handle, Selection selection) {
  return selection == Selection::kFirst ? SelectHandleContext(handle) : ReloadHandleContext(handle);
}
}  // namespace

[[nodiscard]] int16_t SelectHandle(int16_t handle, std::string_view index_name, bool reload_index_names,
                                   bool reload_fields, Selection selection) {
  int16_t rc = SelectContext(handle, selection);
  if (rc != kZvOk) return rc;
  const Session s = SelectedSession();
  // Each step takes the header lock itself; holding it across all of them makes them see one state of
  // the file, and lets the later steps use what the earlier ones read under it (isam/storage/block_cache.h).
  std::optional<HeaderLock> header_lock;
  if (reload_index_names || reload_fields) {
    header_lock.emplace(s);
    // A lock refused here is left to the steps, which report it with their own statuses.
    if (header_lock->Status() != kZvOk) header_lock.reset();
  }
  if (reload_index_names && (rc = LoadIndexNames(s)) != kZvOk) return rc;
  if (reload_fields && (rc = LoadFieldDictionary(s)) != kZvOk) return rc;
  if (!StripTrailing(index_name).empty()) rc = SelectIndex(s, index_name);
  return rc;
}

[[nodiscard]] int16_t ReselectForWrite(int16_t handle, bool reload_index_names, bool reload_fields) {
  int16_t rc = ReloadHandleContext(handle);
  if (rc != kZvOk) return rc;
  const Session s = SelectedSession();
  if (reload_index_names && (rc = LoadIndexNames(s, HeaderHeld::kYes)) != kZvOk) return rc;
  if (reload_fields && (rc = LoadFieldDictionary(s, HeaderHeld::kYes)) != kZvOk) return rc;
  return kZvOk;
}

[[nodiscard]] int16_t SelectHandleWithIndex(int16_t handle, Selection selection, HeaderHeld held) {
  int16_t rc = SelectContext(handle, selection);
  const Session s = SelectedSession();
  if (rc != kZvOk || !s.Index.HasIndex()) return rc;
  // The name is copied out of the current state, which the selection must not read from while it runs.
  std::array<char, index_context::kNameWidth> name{};
  const std::string_view saved = s.Index.CurrentIndexName();
  std::copy(saved.begin(), saved.end(), name.begin());
  return SelectIndex(s, std::string_view(name.data(), saved.size()), held);
}

// --- scratch areas ---------------------------------------------------------------------------------------

namespace {
// An index key never exceeds a quarter of the block: a leaf must hold at least four keys.
int32_t KeyScratchBytes(int32_t block_size) {
  return std::max(block_size / 4, 0);
}
}  // namespace

int32_t WorkBufferBytesFor(int32_t block_size, int32_t record_length) {
  // A damaged header's record length may be near the largest long: the sum is made in 64 bits and capped,
  // so the allocation that follows fails with a status instead of the sum wrapping round.
  const int64_t bytes = int64_t{kMinBufferBytes} + 2 * int64_t{std::max(record_length, 0)} +
                        2 * int64_t{KeyScratchBytes(block_size)};
  return static_cast<int32_t>(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

Scratch ScratchOf(const Session& s) {
  const FileContext& file = s.File;
  const auto record = static_cast<size_t>(std::max(file.FileRecordLength(), 0));
  const auto key = static_cast<size_t>(KeyScratchBytes(file.FileBlockSize()));
  std::span<uint8_t> work = s.WorkBuffer();
  if (work.size() < static_cast<size_t>(WorkBufferBytesFor(file.FileBlockSize(), file.FileRecordLength()))) {
    return {};
  }
  std::span<uint8_t> rest = work.subspan(kMinBufferBytes);
  Scratch scratch;
  scratch.record_a = rest.subspan(0, record);
  scratch.record_b = rest.subspan(record, record);
  scratch.key_a = rest.subspan(2 * record, key);
  scratch.key_b = rest.subspan(2 * record + key, key);
  return scratch;
}

// --- region locks ----------------------------------------------------------------------------------------

RegionLock::RegionLock(const Session& s, int64_t offset, int64_t length, int32_t timeout, int16_t kind)
    : dos_handle_(s.Dos()), offset_(offset), length_(length) {
  status_ = LockRegion(dos_handle_, offset_, length_, timeout, kind);
}

RegionLock::~RegionLock() {
  Release();
}

void RegionLock::Release() {
  if (status_ == kZvOk) UnlockRegion(dos_handle_, offset_, length_);
  status_ = kZvLockFailed;
}

// --- reads without a lock ----------------------------------------------------------------------------

namespace {

// Attempts without a lock before the locked one: at most kUntrustedAttempts thrown away, and a writer at
// work (an odd count) waited for by looking at the count again (one read of 12 bytes, no lock, no sleep:
// its writes take microseconds) for at most kWriterPatienceNs in all. A reader that took the lock instead
// would keep the writer's next operation waiting behind it; one that found no gap between a busy
// writer's operations takes the lock, and queues fairly.
constexpr int kUntrustedAttempts = 8;
constexpr uint64_t kWriterPatienceNs = 2'000'000;

}  // namespace

UnlockedRead::UnlockedRead(int16_t handle) : handle_(handle) {
  LibraryState& lib = Lib();
  if (lib.InitState != kReady || !lib.ValidHandle(handle) || !lib.Slot(handle).InUse()) return;
  std::copy_n(lib.Slot(handle).SavedFileContext.begin(), FileContext::kSize, slot_file_.bytes().begin());
  dos_handle_ = slot_file_.DosHandle();
  block_size_ = slot_file_.FileBlockSize();
  usable_ = true;
}

UnlockedRead::~UnlockedRead() {
  if (level_ >= 0) --Lib().UnlockedReadsUnderWay;
}

void UnlockedRead::Save() {
  LibraryState& lib = Lib();
  slot_index_ = lib.Slot(handle_).SavedIndexContext;
  file_ = lib.File;
  index_ = lib.Index;
  current_handle_ = lib.CurrentHandle;
  level_ = lib.UnlockedReadsUnderWay++;
  std::vector<CurrentIndexValues>& saved = lib.CurrentBeforeUnlockedRead;
  if (saved.size() <= static_cast<size_t>(level_)) saved.resize(static_cast<size_t>(level_) + 1);
  saved[static_cast<size_t>(level_)] = lib.Current;
}

void UnlockedRead::Restore() {
  LibraryState& lib = Lib();
  HandleSlot& slot = lib.Slot(handle_);
  slot.SavedFileContext.assign(slot_file_.bytes().begin(), slot_file_.bytes().end());
  slot.SavedIndexContext = slot_index_;
  lib.File = file_;
  lib.Index = index_;
  lib.Current = lib.CurrentBeforeUnlockedRead[static_cast<size_t>(level_)];
  lib.CurrentHandle = current_handle_;
}

bool UnlockedRead::Begin() {
  while (usable_ && untrusted_ < kUntrustedAttempts) {
    const UnlockedStart start = BeginUnlockedRead(dos_handle_, block_size_);
    if (start == UnlockedStart::kStarted) {
      if (level_ < 0) Save();
      return true;
    }
    if (start == UnlockedStart::kUnavailable) break;
    // The clock is read only once a writer is met.
    if (until_ == 0) until_ = platform::MonotonicNanoseconds() + kWriterPatienceNs;
    bool even = false;
    while (!(even = CountLooksEven(dos_handle_)) && platform::MonotonicNanoseconds() < until_) {
    }
    if (!even) {
      NoteCountStuck(dos_handle_);
      break;
    }
  }
  return false;
}

bool UnlockedRead::End() {
  if (EndUnlockedRead(dos_handle_)) return true;
  ++untrusted_;
  Restore();
  return false;
}

HeaderLock::HeaderLock(const Session& s, HeaderAccess access)
    : RegionLock(s, 0, s.BlockSize(), kLockForever,
                 access == HeaderAccess::kRead ? kLockShared : kLockExclusive) {}

}  // namespace zolva

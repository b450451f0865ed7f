#include "isam/api/frame.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "dosio/dosio.h"
#include "isam/api/handles.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"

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

[[nodiscard]] int16_t SelectHandleWithIndex(int16_t handle, Selection selection) {
  int16_t rc = SelectContext(handle, selection);
  const Session s = SelectedSession();
  if (rc != kZvOk || !s.Index.HasIndex()) return rc;
  // The name is copied out of the current state, which the selection must not read from while it runs.
  std::array<char, index_context::kNameWidth> name{};
  const std::string_view saved = s.Index.CurrentIndexName();
  std::copy(saved.begin(), saved.end(), name.begin());
  return SelectIndex(s, std::string_view(name.data(), saved.size()));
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

HeaderLock::HeaderLock(const Session& s, HeaderAccess access)
    : RegionLock(s, 0, s.BlockSize(), kLockForever,
                 access == HeaderAccess::kRead ? kLockShared : kLockExclusive) {}

}  // namespace zolva

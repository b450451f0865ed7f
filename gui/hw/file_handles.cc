/*
 * Maps DOS handle numbers to host descriptors and decides whether two opens of one file may
 * coexist. An open asks SharingConflict first and then takes a slot with AddOpenFile; later calls
 * look the entry up by number. The table never closes a descriptor, which is left to its callers.
 */
#include "file_handles.h"

#include <array>
#include <optional>

#include "gui/hw/file_services.h"

namespace kova {
namespace {

// Process-wide, as DOS keeps a program's handle table.
std::array<std::optional<OpenFile>, kHandleCount> open_files;

bool Reads(int16_t access) {
  return access == kFileAccessRead || access == kFileAccessReadWrite;
}
bool Writes(int16_t access) {
  return access == kFileAccessWrite || access == kFileAccessReadWrite;
}

// Whether an open with sharing mode `share` lets another open have `access`.
bool Permits(int16_t share, int16_t access) {
  // Deny none and compatibility both reach the default, but SharingAllows settles compatibility
  // before calling here.
  switch (share) {
    case kShareDenyAll:
      return false;
    case kShareDenyWrite:
      return !Writes(access);
    case kShareDenyRead:
      return !Reads(access);
    default:
      return true;
  }
}

}  // namespace

OpenFile* FindOpenFile(int16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount) return nullptr;
  auto& slot = open_files[static_cast<size_t>(handle)];
  // The pointer refers to the table's own entry and must not be used after RemoveOpenFile.
  return slot ? &*slot : nullptr;
}

int16_t AddOpenFile(const OpenFile& file) {
  // The lowest free number is taken, from 5 to 19, so at most 15 files are open at once.
  for (int16_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    auto& slot = open_files[static_cast<size_t>(handle)];
    if (!slot) {
      slot = file;
      return handle;
    }
  }
  return -1;
}

void RemoveOpenFile(int16_t handle) {
  if (handle >= kFirstFileHandle && handle < kHandleCount) open_files[static_cast<size_t>(handle)].reset();
}

bool SharingAllows(const OpenFile& existing, int16_t access, int16_t share) {
  bool old_compat = existing.share == kShareCompatibility;
  bool new_compat = share == kShareCompatibility;
  if (old_compat || new_compat) return old_compat && new_compat;
  // Both directions must pass. If a read open denies writing, a second one like it may join, but a
  // write open may not.
  return Permits(existing.share, access) && Permits(share, existing.access);
}

bool SharingConflict(dev_t device, ino_t inode, int16_t access, int16_t share) {
  for (const auto& slot : open_files) {
    // Device and inode identify the file itself, so two different names for it still meet here.
    if (slot && slot->device == device && slot->inode == inode && !SharingAllows(*slot, access, share)) {
      return true;
    }
  }
  return false;
}

}  // namespace kova

// Opening and closing database files on handles, the choice of a handle's index, the index names, and
// the small per-handle queries; the library's settings.
#include <algorithm>
#include <cctype>
#include <string>

#include "dosio/dosio.h"
#include "isam/api/api_internal.h"
#include "isam/api/frame.h"
#include "isam/api/handles.h"
#include "isam/api/library.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"

#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "zolva/zolva.h"

namespace zolva {

namespace {

constexpr int32_t kOpenLockLength = 512;

// Writes the header of a new file: block size 512, the signature, zeros elsewhere.
[[nodiscard]] int16_t WriteNewHeader(int16_t dos_handle, std::span<uint8_t> header_bytes) {
  std::fill(header_bytes.begin(), header_bytes.end(), uint8_t{0});
  StoreLong(header_bytes, header::kBlockSize, kMinBlockSize);
  const std::string_view signature = std::string_view(Lib().SignatureText).substr(0, header::kSignatureWidth);
  StoreText(header_bytes, header::kSignature, header::kSignatureWidth, signature, '\0');
  int16_t rc = WriteFileBytes(dos_handle, 0, header_bytes);
  if (rc == kZvOk) rc = DosCommit(dos_handle);
  return rc;
}

[[nodiscard]] int16_t CheckHeader(std::span<const uint8_t> header_bytes) {
  if (LoadWord(header_bytes, header::kBlockType) != 0 || LoadLong(header_bytes, header::kBlockLink) != 0) {
    return Corrupt(kZvBadBlockType, 0, "the file's first block is not a header");
  }
  const std::string& wanted = Lib().SignatureText;
  if (wanted == " ") return kZvOk;
  const std::string_view stored = LoadText(header_bytes, header::kSignature, header::kSignatureWidth);
  return stored == std::string_view(wanted).substr(0, header::kSignatureWidth) ? kZvOk : kZvBadSignature;
}

[[nodiscard]] int16_t LowestFreeSlot() {
  LibraryState& lib = Lib();
  for (int16_t h = 1; h <= static_cast<int16_t>(lib.Handles.size()); ++h) {
    if (!lib.Slot(h).InUse()) return h;
  }
  return 0;
}

// The body of the open once the file is open and its first 512 bytes locked.
[[nodiscard]] int16_t OpenLocked(const Session& s, std::string_view file_name, bool existed, bool read_only,
                                 int16_t dos_handle, int16_t& handle) {
  LibraryState& lib = Lib();
  bool is_new = !existed;
  if (existed) {
    // A size that cannot be had (an operation cut short that cannot be rolled back, a failing read) ends
    // the open: taken for 0, it would have the file's header written anew over its contents.
    int64_t size = 0;
    if (const int16_t rc = ReadFileSize(dos_handle, size); rc != kZvOk) return rc;
    if (size == 0) is_new = true;
    if (size > 0 && size < kOpenLockLength) return kZvFileNotOpenable;
  }
  // A reader cannot give an empty file its header.
  if (is_new && read_only) return kZvFileNotOpenable;
  int16_t rc = kZvOk;
  // An earlier open of a file with an impossible block size may have left no block buffer behind.
  if (s.BlockBuffer().size() < static_cast<size_t>(kOpenLockLength) &&
      (rc = EnsureBuffer(lib.BlockBuffer, kMinBufferBytes, lib.BufferMemoryMode)) != kZvOk) {
    return rc;
  }
  if (s.BlockBuffer().size() < static_cast<size_t>(kOpenLockLength)) return kZvInvalid;
  std::span<uint8_t> header_bytes = s.BlockBuffer().first(kOpenLockLength);
  if (is_new && (rc = WriteNewHeader(dos_handle, header_bytes)) != kZvOk) return rc;
  if ((rc = ReadFileBytes(dos_handle, 0, header_bytes)) != kZvOk) return rc;
  if ((rc = CheckHeader(header_bytes)) != kZvOk) return rc;

  // A reader with read access only is not counted: it writes nothing, so it leaves nothing to undo.
  if (!read_only) {
    const int16_t open_count = LoadWord(header_bytes, header::kOpenCount);
    StoreWord(header_bytes, header::kOpenCount, static_cast<int16_t>(std::max<int>(open_count, 0) + 1));
  }
  FileContext context;
  context.FillFromHeader(dos_handle, header_bytes);
  if (!read_only && (rc = WriteFileBytes(dos_handle, 0, header_bytes)) != kZvOk) return rc;

  const int16_t slot_number = handle >= 1 ? handle : LowestFreeSlot();
  HandleSlot& slot = lib.Slot(slot_number);
  slot.Free();
  slot.SavedFileContext.assign(context.bytes().begin(), context.bytes().end());
  slot.FileNameOf = std::string(file_name);
  slot.ReadOnly = read_only;
  slot.SavedIndexContext.SetCurrentIndexName("");
  handle = slot_number;
  ++lib.OpenHandles;
  lib.File = context;
  lib.Index = slot.SavedIndexContext;
  lib.CurrentHandle = slot_number;

  rc =
      EnsureBuffer(lib.BlockBuffer, std::max(context.FileBlockSize(), kMinBufferBytes), lib.BufferMemoryMode);
  if (rc == kZvOk) {
    rc = EnsureBuffer(lib.WorkBuffer, WorkBufferBytesFor(context.FileBlockSize(), context.FileRecordLength()),
                      kMemConventionalOnly);
  }
  return rc;
}

// Undoes the handle-table part of a failed open after its open count was written.
void ForgetFailedOpen(int16_t handle, int16_t dos_handle) {
  LibraryState& lib = Lib();
  if (handle < 1 || !lib.ValidHandle(handle) || !lib.Slot(handle).InUse()) return;
  int16_t open_count = 0;
  // The open's own status is the one reported; the count is taken back as best it can be.
  if (!lib.Slot(handle).ReadOnly && ReadFileWord(dos_handle, header::kOpenCount, open_count) == kZvOk) {
    static_cast<void>(
        WriteFileWord(dos_handle, header::kOpenCount, static_cast<int16_t>(std::max(open_count - 1, 0))));
  }
  lib.Slot(handle).Free();
  --lib.OpenHandles;
  if (lib.CurrentHandle == handle) lib.CurrentHandle = 0;
}

// IndexUsers of the named index + delta (not below 0), under the header and directory locks that
// FindIndexByName holds and a lock of the entry's bytes. Not found is -23.
[[nodiscard]] int16_t ChangeIndexUsers(const Session& s, std::string_view name, int delta) {
  int16_t rc = FindIndexByName(s, name);
  if (rc == 1) return kZvNoSuchIndex;
  if (rc != kZvOk) return rc;
  const CurrentIndexValues& current = s.Current;
  const int16_t dos_handle = s.Dos();
  const int64_t entry = FilePositionOf(current.IndexEntryPos, s.BlockSize());
  const int64_t entry_bytes = IndexEntrySize(current.CurSegmentCount);
  rc = LockRegion(dos_handle, entry, entry_bytes, kLockForever);
  if (rc == kZvOk) {
    const int64_t at = IndexEntryFieldPosition(s, index_entry::kIndexUsers);
    int16_t users = 0;
    rc = ReadFileWord(dos_handle, at, users);
    if (rc == kZvOk) rc = WriteFileWord(dos_handle, at, static_cast<int16_t>(std::max(users + delta, 0)));
    UnlockRegion(dos_handle, entry, entry_bytes);
  }
  ReleaseFindLocks(s);
  return rc;
}

bool SameIndexName(std::string_view a, std::string_view b) {
  a = StripTrailing(a);
  b = StripTrailing(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The handle's saved FileContext, or nothing when the handle is not open.
const HandleSlot* OpenSlot(int16_t handle) {
  LibraryState& lib = Lib();
  if (lib.InitState != kReady || !lib.ValidHandle(handle) || !lib.Slot(handle).InUse()) return nullptr;
  return &lib.Slot(handle);
}

FileContext SavedFile(const HandleSlot& slot) {
  FileContext file;
  std::copy_n(slot.SavedFileContext.begin(), FileContext::kSize, file.bytes().begin());
  return file;
}

}  // namespace

[[nodiscard]] int16_t OpenDatabase(std::string_view file_name, int16_t& handle, bool read_only) {
  const Session s = SelectedSession();
  ForgetCorruption();
  LibraryState& lib = Lib();
  int16_t rc = kZvOk;
  if (lib.InitState == kNeverInitialised)
    rc = InitDefault();
  else if (lib.InitState == kAllClosed)
    rc = InitLibrary(lib.MaxHandles);
  if (rc != kZvOk) return rc;
  if (lib.OpenHandles >= lib.MaxHandles) return kZvNoFreeHandle;
  if (handle > lib.MaxHandles || (handle >= 1 && lib.Slot(handle).InUse())) return kZvBadHandle;

  file_name = StripTrailing(file_name);
  if (file_name.empty()) return kZvFileNotOpenable;
  const bool existed = DosFileExists(file_name) != 0;
  const int16_t share = DosSharingMode() != kSharingNone ? kShareDenyNone : kShareCompatibility;
  if (read_only && !existed) return kZvFileNotOpenable;
  int16_t dos_handle = 0;
  rc = read_only ? DosOpenFileReadOnly(file_name, dos_handle) : DosOpenFile(file_name, share, dos_handle);
  if (rc == kDosBadArgument) return kZvFileNotOpenable;
  if (rc != kDosOk) return rc;
  // The open's mark of presence, held until the close (docs/journal.md). Without it a check would take
  // this open's count for one left by a program that died; the open does not depend on it.
  static_cast<void>(
      DosLockRegionWait(dos_handle, static_cast<int32_t>(kPresenceOffset), kPresenceLength, kLockShared, 0));
  // The undo journal beside the file; an operation another program left cut short is rolled back in the
  // first holding below, before the header is read.
  NameJournal(dos_handle, file_name);

  if (LockRegion(dos_handle, 0, kOpenLockLength, kLockForever, read_only ? kLockShared : kLockExclusive) !=
      kZvOk) {
    DosCloseFile(dos_handle);
    return kZvLockFailed;
  }
  int16_t opened = handle;
  rc = OpenLocked(s, file_name, existed, read_only, dos_handle, opened);
  if (rc != kZvOk) ForgetFailedOpen(opened, dos_handle);
  UnlockRegion(dos_handle, 0, kOpenLockLength);
  if (rc != kZvOk) {
    DosCloseFile(dos_handle);
    return rc;
  }
  handle = opened;
  SaveHandle();
  return kZvOk;
}

void CloseHandle(int16_t handle) {
  const Session s = SelectedSession();
  LibraryState& lib = Lib();
  const HandleSlot* slot = OpenSlot(handle);
  if (slot == nullptr) return;
  // ZvClose reports nothing: leaving the index and the record locks and counting the open down go as far
  // as they can; the file is closed in any case, which also gives back every lock still held on it.
  const int16_t dos_handle = SavedFile(*slot).DosHandle();
  if (!slot->ReadOnly && SelectHandle(handle, "", false, false) == kZvOk) {
    static_cast<void>(SetIndex(handle, ""));
    static_cast<void>(UnlockAllRecords(s));
    if (LockRegion(dos_handle, 0, kOpenLockLength, kLockForever) == kZvOk) {
      int16_t open_count = 0;
      if (ReadFileWord(dos_handle, header::kOpenCount, open_count) == kZvOk) {
        static_cast<void>(
            WriteFileWord(dos_handle, header::kOpenCount, static_cast<int16_t>(std::max(open_count - 1, 0))));
      }
      UnlockRegion(dos_handle, 0, kOpenLockLength);
    }
  }
  DropFileCache(dos_handle);
  DosCloseFile(dos_handle);
  lib.Slot(handle).Free();
  lib.CurrentHandle = 0;
  lib.File.Clear();
  lib.Index.Clear();
  --lib.OpenHandles;
  if (lib.OpenHandles <= 0) ShutdownLibrary();
}

// The handle's index becomes index_name (empty: physical order); the user counts of the old and the new
// index follow. Without a move: callers decide where the handle then stands.
[[nodiscard]] int16_t ReplaceIndex(int16_t handle, std::string_view index_name) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandle(handle, "", false, false);
  if (rc != kZvOk) return rc;
  LibraryState& lib = Lib();
  const std::string old_name(lib.Index.CurrentIndexName());
  index_name = StripTrailing(index_name);
  const bool same = SameIndexName(old_name, index_name);
  // A read-only handle leaves the index user counts as they are: only the index's being there is asked.
  if (lib.Slot(handle).ReadOnly) {
    rc = index_name.empty() || same ? kZvOk : SelectIndex(s, index_name);
    lib.Index.SetCurrentIndexName(rc == kZvOk ? index_name : std::string_view());
    lib.Index.ClearCursor();
    lib.Index.SetSeenChangeCount(kChangeCountAfterKeyChange);
    SaveHandle();
    return rc;
  }
  if (!old_name.empty() && !same) rc = ChangeIndexUsers(s, old_name, -1);
  // The old index is released whatever happens to the new one.
  if (!old_name.empty() && !same) {
    lib.Index.SetCurrentIndexName("");
    lib.Index.ClearCursor();
  }
  int16_t select_rc = kZvOk;
  if (!index_name.empty() && !same) select_rc = ChangeIndexUsers(s, index_name, +1);
  if (rc == kZvOk) rc = select_rc;
  if (rc != kZvOk) {
    lib.Index.SetCurrentIndexName("");
  } else {
    lib.Index.SetCurrentIndexName(index_name);
  }
  lib.Index.ClearCursor();
  lib.Index.SetSeenChangeCount(kChangeCountAfterKeyChange);
  SaveHandle();
  return rc;
}

[[nodiscard]] int16_t SetIndex(int16_t handle, std::string_view index_name) {
  int16_t rc = ReplaceIndex(handle, index_name);
  if (rc != kZvOk) return rc;
  return MoveHandle(handle, Move::kFirst);
}

}  // namespace zolva

using namespace zolva;

FieldDesc FieldDesc::Make(std::string_view name, int16_t type, int32_t length) {
  FieldDesc field;
  field.Name.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), field.Name.size()), field.Name.begin());
  field.FieldType = type;
  field.FieldLen = length;
  return field;
}

int16_t ZvInitLibrary(const int16_t& MaxHandles) {
  // Handles still open are closed first; closing the last one shuts the library down.
  ZvCloseAll();
  return InitLibrary(std::max<int16_t>(MaxHandles, 1));
}

int16_t ZvSetSignature(std::string_view Text) {
  std::string& signature = Lib().SignatureText;
  if (!signature.empty()) return -1;
  signature = std::string(Text.substr(0, kSignatureMaxLength));
  return 0;
}

int32_t ZvGetLockTimeout() {
  return zolva::ZvGetLockTimeout();
}

int32_t ZvSetLockTimeout(const int32_t& Ticks) {
  return zolva::ZvSetLockTimeout(Ticks);
}

void ZvOpen(std::string_view FileName, int16_t& Handle, int16_t& Status) {
  Status = OpenDatabase(FileName, Handle);
}

void ZvClose(const int16_t& Handle) {
  CloseHandle(Handle);
}

void ZvCloseAll() {
  LibraryState& lib = Lib();
  for (int16_t h = 1; lib.InitState == kReady && h <= static_cast<int16_t>(lib.Handles.size()); ++h) {
    if (lib.OpenHandles <= 0) break;
    if (lib.Slot(h).InUse()) CloseHandle(h);
  }
}

void ZvSetIndex(const int16_t& Handle, std::string_view IndexName, int16_t& Status) {
  Status = SetIndex(Handle, IndexName);
}

int16_t ZvGetKey(std::vector<std::string>& IndexNames) {
  LibraryState& lib = Lib();
  if (lib.InitState != kReady) return kZvNotInitialised;
  int16_t rc = SelectHandle(lib.CurrentHandle, "", true, false);
  if (rc != kZvOk) return rc;
  if (IndexNames.size() < lib.IndexNames.size()) IndexNames.resize(lib.IndexNames.size());
  std::copy(lib.IndexNames.begin(), lib.IndexNames.end(), IndexNames.begin());
  return kZvOk;
}

int16_t ZvEof(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? -1 : SavedFile(*slot).AtEof();
}

int16_t ZvBof(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? -1 : SavedFile(*slot).AtBof();
}

int32_t ZvRecordCount(const int16_t& Handle) {
  const Session s = SelectedSession();
  if (SelectHandle(Handle, "", false, false) != kZvOk) return 0;
  HeaderLock lock(s);
  if (lock.Status() != kZvOk) return 0;
  int32_t count = 0;
  if (ReadFileLong(s.Dos(), header::kRecordCount, count) != kZvOk) return 0;
  return count;
}

int16_t ZvDosHandle(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? -1 : SavedFile(*slot).DosHandle();
}

int32_t ZvBlockSize(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  if (slot == nullptr) return -1;
  const int32_t size = SavedFile(*slot).FileBlockSize();
  return IsValidBlockSize(size) ? size : 0;
}

int32_t ZvRecordLength(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? -1 : SavedFile(*slot).FileRecordLength();
}

int16_t ZvVarFieldFlag(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? 0 : SavedFile(*slot).FileVarField();
}

int32_t ZvCurrentPosition(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? 0 : SavedFile(*slot).CurrentRecord();
}

int32_t ZvCurrentCrc(const int16_t& Handle) {
  const HandleSlot* slot = OpenSlot(Handle);
  return slot == nullptr ? 0 : SavedFile(*slot).CurrentCrc();
}

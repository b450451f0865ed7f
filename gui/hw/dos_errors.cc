/*
 * Holds the shared FileServiceError value and translates DOS codes and host errno values into its
 * numbers. A call clears the value with BeginFileCall, and later steps overwrite it through Fail,
 * so the caller sees the last failure recorded. CopyName reports through the same value when it
 * rejects a name.
 */
#include "dos_errors.h"

#include <cerrno>

#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"

namespace kova {

// One value serves the whole process, so the next call that runs BeginFileCall erases it; read it
// before making another call.
int16_t FileServiceError = 0;

namespace {
constexpr size_t kMaxNameChars = 64;
}  // namespace

int16_t ErrorForDosCode(int dos_code) {
  switch (dos_code) {
    case 0:
      return file_error::kNone;
    case 2:
    // 18 is the DOS code for "no more files", the end of a search, and is treated like a missing
    // file.
    case 18:
      return file_error::kFileNotFound;
    case 3:
      return file_error::kPathNotFound;
    case 4:
      return file_error::kTooManyHandles;
    case 5:
    case 16:
      return file_error::kAccessDenied;
    case 6:
      return file_error::kBadFileNumber;
    case 15:
      return file_error::kInvalidDrive;
    case 17:
      return file_error::kRenameAcrossDisks;
    case 32:
      return file_error::kSharingConflict;
    case 33:
      return file_error::kLockingConflict;
    default:
      return file_error::kUndefined;
  }
}

int16_t ErrorForErrno(int error) {
  switch (error) {
    case 0:
      return file_error::kNone;
    case ENOENT:
      return file_error::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return file_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return file_error::kAccessDenied;
    case EROFS:
      return file_error::kWriteProtect;
    case EIO:
      return file_error::kDeviceIoError;
    case ENOSPC:
    // An exceeded quota and a file over the size limit also count as a full disk.
    case EDQUOT:
    case EFBIG:
      return file_error::kDiskFull;
    case EMFILE:
    case ENFILE:
      return file_error::kTooManyHandles;
    case EBADF:
      return file_error::kBadFileNumber;
    case EEXIST:
      return file_error::kFileAlreadyExists;
    case ENAMETOOLONG:
      return file_error::kBadFilename;
    case ENXIO:
    case ENODEV:
      return file_error::kDeviceUnavailable;
    case EXDEV:
      return file_error::kRenameAcrossDisks;
    case EINVAL:
      return file_error::kInvalidParameter;
    case ENOMEM:
      return file_error::kOutOfMemory;
    case EAGAIN:
      return file_error::kLockingConflict;
    case EBUSY:
    case ETXTBSY:
      return file_error::kSharingConflict;
    default:
      return file_error::kUndefined;
  }
}

void BeginFileCall() {
  FileServiceError = file_error::kNone;
}

// Overwrites any error already recorded. Void callers ignore the result and still have to return
// themselves.
bool Fail(int16_t error) {
  FileServiceError = error;
  return false;
}

bool CopyName(std::string_view name, std::string& copy) {
  // The limit applies to the whole view, so 70 characters are refused even with a NUL at index 3.
  if (name.empty() || name.size() > kMaxNameChars) return Fail(file_error::kBadFilename);
  // Without a NUL, find gives npos and substr keeps the whole name.
  copy = std::string(name.substr(0, name.find('\0')));
  return true;
}

}  // namespace kova

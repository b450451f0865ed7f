/*
 * Translates an errno value into a status in two steps: it is looked up among the DOS errors
 * first, and one without an entry there falls through to the critical-error codes. The kind of
 * call settles ambiguous errors and whether 100 is added. Nothing is stored here; the callers in
 * files.cc hand the result to SetStatus.
 */
#include "host_errors.h"

#include <sys/stat.h>

#include <cerrno>

namespace dosio {
namespace {

// Cuts the path at its last slash: "/x/y.dat" checks "/x", "/y.dat" checks "/", and a bare "y.dat"
// checks the current directory.
bool DirectoryOfExists(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The DOS error of a host error, 0 when it is a critical error instead.
int16_t DosErrorOf(int error, HostCall call, const std::string& path) {
  switch (error) {
    case ENOENT:
      // Opening creates missing files, so a missing name there is always a missing directory.
      if (call == HostCall::kOpen) return kDosErrorPathNotFound;
      return DirectoryOfExists(path) ? kDosErrorFileNotFound : kDosErrorPathNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kDosErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return kDosErrorAccessDenied;
    case EBADF:
      return kDosErrorInvalidHandle;
    case EINVAL:
      return call == HostCall::kSeek ? kDosErrorSeek : kDosErrorInvalidFunction;
    case ENOMEM:
      return kDosErrorInsufficientMemory;
    case EAGAIN:
    case EDEADLK:
      return kDosErrorLockViolation;
    case ENOLCK:
      return kDosErrorSharingBufferExceeded;
    default:
      return 0;
  }
}

// Sees only errors DosErrorOf answered with 0, so a new case there hides the same errno here.
int16_t CriticalErrorOf(int error, HostCall call) {
  switch (error) {
    case EROFS:
      return 0;  // write protect: reported as the fail answer, 183
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return kCriticalDriveNotReady;
    case EIO:
      if (call == HostCall::kRead) return kCriticalReadFault;
      if (call == HostCall::kWrite || call == HostCall::kCommit) return kCriticalWriteFault;
      return kCriticalGeneralFailure;
    default:
      return kCriticalGeneralFailure;
  }
}

}  // namespace

int16_t HostErrorStatus(int error, HostCall call, const std::string& path) {
  int16_t dos_error = DosErrorOf(error, call, path);
  // EAGAIN from a lock stays 33, while EACCES from an open becomes 105.
  bool raw = call == HostCall::kSeek || call == HostCall::kLock;
  if (dos_error != 0) return raw ? dos_error : DosErrorStatus(dos_error);
  int16_t critical = CriticalErrorOf(error, call);
  // The 100 is added here even for seeks and locks, so EROFS gives 183 for every call.
  if (critical == 0) return DosErrorStatus(kDosErrorFailOnCritical);
  return critical;
}

}  // namespace dosio

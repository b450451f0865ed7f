/*
 * Takes the file calls from a DOS name to a host path and carries out transfers that may need
 * several system calls. ResolveFileName records its own failures in FileServiceError. The transfer
 * loops record nothing and leave errno for the caller to translate.
 */
#include "file_access.h"

#include <unistd.h>

#include <cerrno>

#include "dos_errors.h"
#include "platform/drives.h"

namespace kova {

bool ResolveFileName(std::string_view name, std::string& host_path, bool& exists) {
  std::string copy;
  if (!CopyName(name, copy)) return false;
  int16_t status = platform::ResolvePath(copy, host_path);
  // A missing file is let through because SaveMemoryImage needs the host path to create it.
  if (status != platform::dos_error::kNone && status != platform::dos_error::kFileNotFound) {
    return Fail(ErrorForDosCode(status));
  }
  exists = status == platform::dos_error::kNone;
  return true;
}

uint8_t AttributesOf(const std::string& host_path) {
  uint8_t attributes = 0;
  // With 0, the callers' directory and read-only tests pass, and their later open or unlink
  // reports the failure.
  return platform::HostAttributes(host_path, attributes) ? attributes : 0;
}

ssize_t ReadFully(int descriptor, void* data, size_t count) {
  auto* bytes = static_cast<char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(descriptor, bytes + done, count - done);
    // An interrupted call moved nothing, so it is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    // An error after 300 of 512 bytes returns 300, just as the end of the file would.
    if (got < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

ssize_t WriteFully(int descriptor, const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t put = write(descriptor, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    // Without this, a write that moves nothing would repeat forever.
    if (put == 0) break;
    done += static_cast<size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace kova

/*
 * Stores and fetches single memory-image files by host path. Writing clears a stale file out of
 * the way and creates a fresh one; reading checks the opened descriptor before it takes data. Both
 * use loops that turn partial transfers into all-or-nothing results, and writing, reading and
 * removal share one ownership test.
 */
#include "screen_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "gui/hw/file_services.h"

namespace kova::stack_files {
namespace {

bool OwnRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // A signal that interrupts the call before a byte has moved is no failure; the same span is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file: fewer bytes were there than asked for, so the read fails.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteImage(const std::string& host_path, uint16_t segment, uint16_t offset,
                const std::vector<uint8_t>& bytes) {
  // The header holds the count in two bytes, so 65535 is the most it can describe.
  if (bytes.size() > 0xFFFF) return false;
  struct stat st {};
  if (::lstat(host_path.c_str(), &st) == 0) {
    if (!OwnRegularFile(st)) return false;
    if (::unlink(host_path.c_str()) != 0) return false;
  }
  // Should something reappear at the path after the unlink, O_EXCL makes the open fail instead of
  // writing into it.
  const int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  uint8_t header[kMemoryImageHeaderBytes] = {
      kMemoryImageSignature,
      static_cast<uint8_t>(segment & 0xFF),
      static_cast<uint8_t>(segment >> 8),
      static_cast<uint8_t>(offset & 0xFF),
      static_cast<uint8_t>(offset >> 8),
      static_cast<uint8_t>(bytes.size() & 0xFF),
      static_cast<uint8_t>(bytes.size() >> 8),
  };
  const bool written = WriteAll(fd, header, sizeof header) && WriteAll(fd, bytes.data(), bytes.size());
  // close can report a delayed write error, so its result counts as well.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(host_path.c_str());
    return false;
  }
  return true;
}

bool ReadImage(const std::string& host_path, size_t count, std::vector<uint8_t>& bytes) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Tested on the descriptor, not the path, so the file examined is the file read. For a count of
  // 24000 the size must be 24007.
  bool ok = ::fstat(fd, &st) == 0 && OwnRegularFile(st) &&
            static_cast<size_t>(st.st_size) == kMemoryImageHeaderBytes + count;
  uint8_t header[kMemoryImageHeaderBytes];
  bytes.assign(count, 0);
  ok = ok && ReadAll(fd, header, sizeof header) && ReadAll(fd, bytes.data(), count);
  ::close(fd);
  return ok;
}

void Remove(const std::string& host_path) {
  struct stat st {};
  if (::lstat(host_path.c_str(), &st) == 0 && OwnRegularFile(st)) ::unlink(host_path.c_str());
}

}  // namespace kova::stack_files

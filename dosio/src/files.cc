// Files by handle on host descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

#include "dosio/dosio.h"
#include "dosio_state.h"
#include "host_errors.h"
#include "platform/drives.h"

namespace dosio {
namespace {

// Open-file table: the host descriptor of each cell, -1 = free.
int open_files[kOpenFileCells] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// A number given to each open of the table, never 0 and never given twice in one run (0 = a free cell), so
// that what a caller remembers about a handle can be told apart from a later open that reuses it.
uint32_t open_serials[kOpenFileCells] = {};
uint32_t last_open_serial = 0;

int CellOf(int16_t handle) {
  int cell = handle - kFirstFileHandle;
  if (cell < 0 || cell >= kOpenFileCells || open_files[cell] < 0) return -1;
  return cell;
}

// DOS names end at the first NUL.
std::string_view UpToNul(std::string_view name) {
  std::string_view::size_type nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

// Keeps the layer's files off descriptors 0 .. 2, so that nothing written to standard output ever lands in
// a database when the program was started with a standard descriptor closed.
int AwayFromStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int saved_errno = errno;
  close(fd);
  errno = saved_errno;
  return moved;
}

// Moves count bytes with one host call per piece (a regular file gives them all in one), for read, write,
// pread and pwrite alike. Sets count to the bytes moved.
template <typename Transfer>
int16_t TransferAll(int32_t& count, HostCall call, Transfer transfer) {
  if (count < 0) {
    count = 0;
    return SetStatus(kDosBadArgument);
  }
  int64_t wanted = count;
  int64_t done = 0;
  while (done < wanted) {
    ssize_t moved = transfer(done, static_cast<size_t>(wanted - done));
    if (moved < 0) {
      if (errno == EINTR) continue;
      count = static_cast<int32_t>(done);
      // A full disk is a short write, as DOS reports it.
      if (call == HostCall::kWrite && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return SetStatus(kDosShortTransfer);
      }
      return SetStatus(HostErrorStatus(errno, call));
    }
    if (moved == 0) break;
    done += moved;
  }
  count = static_cast<int32_t>(done);
  return SetStatus(done < wanted ? kDosShortTransfer : kDosOk);
}

int64_t FreeBytesOf(const char* path) {
  struct statvfs info {};
  if (statvfs(path, &info) != 0) return -1;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

}  // namespace

std::string HostPathOf(std::string_view name) {
  // A name that starts with a drive letter goes through the drive table; any other name is a host path.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    std::string host;
    const int16_t rc = platform::ResolvePath(name, host);
    if (rc == platform::dos_error::kNone || rc == platform::dos_error::kFileNotFound) return host;
    return std::string();  // no such drive or directory: nothing can be opened or created there
  }
  return std::string(name);
}

int DescriptorOf(int16_t handle) {
  if (handle == 1 || handle == 2) return handle;
  int cell = CellOf(handle);
  return cell < 0 ? -1 : open_files[cell];
}

void CloseAllFiles() {
  for (int cell = 0; cell < kOpenFileCells; ++cell) {
    if (open_files[cell] >= 0) DosCloseFile(static_cast<int16_t>(kFirstFileHandle + cell));
  }
}

void CloseFilesFromSignal() {
  for (int& fd : open_files) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace dosio

using dosio::HostCall;
using dosio::SetStatus;

int16_t DosFileExists(std::string_view name) {
  name = dosio::UpToNul(name);
  if (name.empty()) {
    SetStatus(kDosBadArgument);
    return 0;
  }
  struct stat info {};
  std::string path = dosio::HostPathOf(name);
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? -1 : 0;
}

// Per cell of the open-file table: opened with read access only.
static bool open_read_only[dosio::kOpenFileCells] = {};

// Opens the host file with the given flags into the first free cell of the open-file table.
static int16_t OpenIntoTable(std::string_view name, int flags, int16_t& handle) {
  handle = 0;
  name = dosio::UpToNul(name);
  if (name.empty()) return SetStatus(kDosBadArgument);
  int cell = 0;
  while (cell < dosio::kOpenFileCells && dosio::open_files[cell] >= 0)
    ++cell;
  if (cell == dosio::kOpenFileCells) return SetStatus(kDosTableFull);

  std::string path = dosio::HostPathOf(name);
  // DOS keeps no access time, and the host's costs every read a look at the clock and, after each change
  // of the file, an update of the inode: readers beside a writer would make both pay. Only the file's
  // owner may ask for O_NOATIME, so anyone else opens without it.
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NOATIME, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EPERM) {
    do {
      fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd >= 0) fd = dosio::AwayFromStandardDescriptors(fd);
  if (fd < 0) return SetStatus(dosio::HostErrorStatus(errno, HostCall::kOpen, path));

  dosio::open_files[cell] = fd;
  dosio::open_serials[cell] = ++dosio::last_open_serial;
  open_read_only[cell] = (flags & O_ACCMODE) == O_RDONLY;
  dosio::RegisterCloseFiles();
  handle = static_cast<int16_t>(dosio::kFirstFileHandle + cell);
  return SetStatus(kDosOk);
}

bool DosHandleReadOnly(int16_t handle) {
  const int cell = dosio::CellOf(handle);
  return cell >= 0 && dosio::open_files[cell] >= 0 && open_read_only[cell];
}

int16_t DosOpenFile(std::string_view name, int16_t share_flags, int16_t& handle) {
  // Sharing flags ask DOS to refuse other openers; the host has no such refusal, and programs that share a
  // file keep apart through the region locks alone.
  (void)share_flags;
  // A missing file is created (read-write for everyone the umask allows), then opened for reading and
  // writing; one call does both without a window in which another program could create it first.
  return OpenIntoTable(name, O_RDWR | O_CREAT, handle);
}

int16_t DosOpenFileReadOnly(std::string_view name, int16_t& handle) {
  return OpenIntoTable(name, O_RDONLY, handle);
}

void DosCloseFile(int16_t handle) {
  int cell = dosio::CellOf(handle);
  if (cell < 0) return;  // only handles of the open-file table are closed
  dosio::ForgetLocksOf(handle);
  int fd = dosio::open_files[cell];
  dosio::open_files[cell] = -1;
  dosio::open_serials[cell] = 0;
  // The descriptor is gone after close even when it reports an error (Linux does not retry on EINTR).
  SetStatus(close(fd) == 0 || errno == EINTR ? kDosOk : dosio::HostErrorStatus(errno, HostCall::kClose));
}

// The descriptor behind a handle for a read or write: handle 0 is a bad argument, an unknown handle an
// invalid one; either way nothing moves and count becomes 0.
static int16_t DescriptorForTransfer(int16_t handle, int32_t& count, int& fd) {
  if (handle == 0) {
    count = 0;
    return SetStatus(kDosBadArgument);
  }
  fd = dosio::DescriptorOf(handle);
  if (fd < 0) {
    count = 0;
    return SetStatus(dosio::DosErrorStatus(dosio::kDosErrorInvalidHandle));
  }
  return kDosOk;
}

int16_t DosRead(int16_t handle, void* buffer, int32_t& count) {
  int fd = -1;
  if (int16_t refused = DescriptorForTransfer(handle, count, fd); refused != kDosOk) return refused;
  auto* bytes = static_cast<char*>(buffer);
  return dosio::TransferAll(count, HostCall::kRead,
                            [&](int64_t done, size_t size) { return read(fd, bytes + done, size); });
}

int16_t DosWrite(int16_t handle, const void* buffer, int32_t& count) {
  int fd = -1;
  if (int16_t refused = DescriptorForTransfer(handle, count, fd); refused != kDosOk) return refused;
  const auto* bytes = static_cast<const char*>(buffer);
  return dosio::TransferAll(count, HostCall::kWrite,
                            [&](int64_t done, size_t size) { return write(fd, bytes + done, size); });
}

uint32_t DosOpenSerial(int16_t handle) {
  int cell = dosio::CellOf(handle);
  return cell < 0 ? 0 : dosio::open_serials[cell];
}

int16_t DosReadAt(int16_t handle, int32_t position, void* buffer, int32_t& count) {
  int fd = -1;
  if (int16_t refused = DescriptorForTransfer(handle, count, fd); refused != kDosOk) return refused;
  auto* bytes = static_cast<char*>(buffer);
  auto start = static_cast<off_t>(static_cast<uint32_t>(position));
  return dosio::TransferAll(count, HostCall::kRead, [&](int64_t done, size_t size) {
    return pread(fd, bytes + done, size, start + done);
  });
}

int16_t DosWriteAt(int16_t handle, int32_t position, const void* buffer, int32_t& count) {
  int fd = -1;
  if (int16_t refused = DescriptorForTransfer(handle, count, fd); refused != kDosOk) return refused;
  const auto* bytes = static_cast<const char*>(buffer);
  auto start = static_cast<off_t>(static_cast<uint32_t>(position));
  return dosio::TransferAll(count, HostCall::kWrite, [&](int64_t done, size_t size) {
    return pwrite(fd, bytes + done, size, start + done);
  });
}

int16_t DosSeek(int16_t handle, int32_t position) {
  if (handle <= 0) return SetStatus(kDosBadArgument);
  int fd = dosio::DescriptorOf(handle);
  if (fd < 0) return SetStatus(dosio::kDosErrorInvalidHandle);
  // The position is the unsigned 32-bit value of CX:DX.
  if (lseek(fd, static_cast<off_t>(static_cast<uint32_t>(position)), SEEK_SET) < 0) {
    return SetStatus(dosio::HostErrorStatus(errno, HostCall::kSeek));
  }
  return SetStatus(kDosOk);
}

int32_t DosFileSize(int16_t handle) {
  if (handle == 0) {
    SetStatus(kDosBadArgument);
    return -1;
  }
  int fd = dosio::DescriptorOf(handle);
  if (fd < 0) {
    SetStatus(dosio::kDosErrorInvalidHandle);
    return -1;
  }
  // statx leaves the file position alone. Only the size is asked for: a query of the change times makes
  // the kernel give the file's next write a fine-grained time stamp, which dirties the inode (a journal
  // transaction on ext4) on that write. Readers that ask for the size beside a busy writer would make
  // every one of its operations pay for that.
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_SIZE, &info) == 0 && (info.stx_mask & STATX_SIZE) != 0) {
    SetStatus(kDosOk);
    return static_cast<int32_t>(static_cast<uint32_t>(info.stx_size));
  }
  // A kernel or file system without statx's size answers fstat.
  struct stat whole {};
  if (fstat(fd, &whole) != 0) {
    SetStatus(dosio::HostErrorStatus(errno, HostCall::kSeek));
    return -1;
  }
  SetStatus(kDosOk);
  return static_cast<int32_t>(static_cast<uint32_t>(whole.st_size));
}

int16_t DosSetFileSize(int16_t handle, int32_t size) {
  int fd = handle == 0 ? -1 : dosio::DescriptorOf(handle);
  if (fd < 0) return SetStatus(dosio::DosErrorStatus(dosio::kDosErrorInvalidHandle));
  const auto bytes = static_cast<off_t>(static_cast<uint32_t>(size));
  int rc;
  do {
    rc = ftruncate(fd, bytes);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return SetStatus(dosio::HostErrorStatus(errno, HostCall::kWrite));
  return SetStatus(kDosOk);
}

int16_t DosCommit(int16_t handle) {
  int fd = handle == 0 ? -1 : dosio::DescriptorOf(handle);
  if (fd < 0) return SetStatus(dosio::DosErrorStatus(dosio::kDosErrorInvalidHandle));
  if (fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    // EINVAL / EROFS: a descriptor (a terminal, a pipe) that has nothing to flush.
    return SetStatus(dosio::HostErrorStatus(errno, HostCall::kCommit));
  }
  return SetStatus(kDosOk);
}

int16_t DosDeleteFile(std::string_view name) {
  name = dosio::UpToNul(name);
  if (name.empty()) return SetStatus(kDosBadArgument);
  std::string path = dosio::HostPathOf(name);
  if (unlink(path.c_str()) != 0) return SetStatus(dosio::HostErrorStatus(errno, HostCall::kDelete, path));
  return SetStatus(kDosOk);
}

int32_t DosDiskFree(int16_t drive) {
  // Drive 0 is the current drive, whose current directory is the host's; C: is the host's root.
  const char* path = drive == 0 ? "." : drive == 3 ? "/" : nullptr;
  if (path == nullptr) return -1;
  int64_t free_bytes = dosio::FreeBytesOf(path);
  if (free_bytes < 0) return -1;
  // The DOS call cannot count beyond 2 GB.
  return free_bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(free_bytes);
}

int64_t DosDiskFreeAt(std::string_view path) {
  path = dosio::UpToNul(path);
  if (path.empty()) return -1;
  return dosio::FreeBytesOf(dosio::HostPathOf(path).c_str());
}

std::string_view DosTrimRight(std::string_view text) {
  text = text.substr(0, 128);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
    text.remove_suffix(1);
  return text;
}

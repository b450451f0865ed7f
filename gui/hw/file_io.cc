// Files by DOS handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "dos_errors.h"
#include "file_access.h"
#include "file_handles.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "gui/hw/file_services.h"
#include "platform/drives.h"

namespace kova {
namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;
constexpr char kCtrlZ = 0x1A;
constexpr char kLineEnds[] = {kCarriageReturn, kLineFeed};

// The open file of a handle, or nullptr with 52 recorded.
OpenFile* HandleOrFail(int16_t handle) {
  OpenFile* file = FindOpenFile(handle);
  if (file == nullptr) Fail(file_error::kBadFileNumber);
  return file;
}

// Testing for "not write" is enough because FileOpen admits only access values from 0 to 2.
bool CanRead(const OpenFile& file) {
  return file.access != kFileAccessWrite;
}
bool CanWrite(const OpenFile& file) {
  return file.access != kFileAccessRead;
}

}  // namespace

// The checks on name, modes and attributes come before the host open, so they have nothing to
// undo. Once a descriptor exists, each failure has to close it. The handle stays -1 unless every
// step succeeds.
void FileOpen(std::string_view name, int16_t access, int16_t share, int16_t& handle) {
  BeginFileCall();
  handle = -1;
  std::string host;
  bool exists = false;
  if (!ResolveFileName(name, host, exists)) return;
  // The unsigned casts let one comparison cover both ends of each range: -1 becomes 65535 and is
  // refused.
  if (static_cast<uint16_t>(access) > kFileAccessReadWrite || static_cast<uint16_t>(share) > kShareDenyNone) {
    Fail(file_error::kInvalidParameter);
    return;
  }
  if (!exists) {
    Fail(file_error::kFileNotFound);
    return;
  }
  uint8_t attributes = AttributesOf(host);
  // A directory is refused for any access, a read-only file only when writing is requested.
  if ((attributes & platform::dos_attr::kDirectory) != 0 ||
      (access != kFileAccessRead && (attributes & platform::dos_attr::kReadOnly) != 0)) {
    Fail(file_error::kAccessDenied);
    return;
  }
  int flags = access == kFileAccessRead ? O_RDONLY : access == kFileAccessWrite ? O_WRONLY : O_RDWR;
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
  int descriptor = open(host.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) {
    Fail(ErrorForErrno(errno));
    return;
  }
  struct stat info {};
  // Taking the identity from the descriptor, not the name, ties the sharing check to the very file
  // that was opened.
  if (fstat(descriptor, &info) != 0) {
    // Recorded before close, which may change errno.
    Fail(ErrorForErrno(errno));
    close(descriptor);
    return;
  }
  if (SharingConflict(info.st_dev, info.st_ino, access, share)) {
    Fail(file_error::kSharingConflict);
    close(descriptor);
    return;
  }
  OpenFile file{descriptor, access, share, info.st_dev, info.st_ino};
  int16_t number = AddOpenFile(file);
  // The table is full; without the close below, the descriptor would have no owner.
  if (number < 0) {
    Fail(file_error::kTooManyHandles);
    close(descriptor);
    return;
  }
  handle = number;
}

void FileClose(int16_t handle) {
  BeginFileCall();
  OpenFile* file = HandleOrFail(handle);
  if (file == nullptr) return;
  // Copied out first, because RemoveOpenFile destroys the entry that file points to.
  int descriptor = file->descriptor;
  RemoveOpenFile(handle);
  // The slot is already free at this point, so the handle is gone even when close reports an
  // error.
  if (close(descriptor) != 0) Fail(ErrorForErrno(errno));
}

// The buffer's current length is the number of bytes requested, and it does not change: a
// 128-character string asks for 128 bytes.
void FileGet(int16_t handle, std::string& buffer) {
  BeginFileCall();
  if (buffer.empty()) {
    Fail(file_error::kBufferTooSmall);
    return;
  }
  OpenFile* file = HandleOrFail(handle);
  if (file == nullptr) return;
  if (!CanRead(*file)) {
    Fail(file_error::kAccessDenied);
    return;
  }
  ssize_t got = ReadFully(file->descriptor, buffer.data(), buffer.size());
  if (got < 0) {
    Fail(ErrorForErrno(errno));
  } else if (static_cast<size_t>(got) < buffer.size()) {
    // With 100 bytes left and a buffer of 128, the first 100 are replaced and the other 28 keep
    // their old contents.
    Fail(file_error::kInputPastEnd);
  }
}

// The open file of a far read or write, after the checks both share (a count of 0, no address, an unknown
// handle, a file not opened for that direction); nullptr with the error set when one fails.
static OpenFile* FarTransferFile(int16_t handle, const void* address, uint16_t count, bool writing) {
  // Clears the error for both far calls, which therefore do not call BeginFileCall themselves.
  BeginFileCall();
  if (count == 0) {
    Fail(file_error::kBufferTooSmall);
    return nullptr;
  }
  if (address == nullptr) {
    Fail(file_error::kInvalidParameter);
    return nullptr;
  }
  OpenFile* file = HandleOrFail(handle);
  if (file == nullptr) return nullptr;
  if (!(writing ? CanWrite(*file) : CanRead(*file))) {
    Fail(file_error::kAccessDenied);
    return nullptr;
  }
  return file;
}

// The caller must provide room for count bytes at address, since only null can be detected. The
// 16-bit count limits one call to 65535 bytes.
void FileGetFar(int16_t handle, void* address, uint16_t count) {
  OpenFile* file = FarTransferFile(handle, address, count, false);
  if (file == nullptr) return;
  ssize_t got = ReadFully(file->descriptor, address, count);
  if (got < 0) {
    Fail(ErrorForErrno(errno));
  } else if (got < count) {
    Fail(file_error::kInputPastEnd);
  }
}

void FilePutFar(int16_t handle, const void* address, uint16_t count) {
  OpenFile* file = FarTransferFile(handle, address, count, true);
  if (file == nullptr) return;
  ssize_t put = WriteFully(file->descriptor, address, count);
  if (put < 0) {
    Fail(ErrorForErrno(errno));
  } else if (put < count) {
    // A write that stops partway is reported as a full disk; the bytes already written stay in the
    // file.
    Fail(file_error::kDiskFull);
  }
}

void FileSeek(int16_t handle, int32_t position) {
  BeginFileCall();
  OpenFile* file = HandleOrFail(handle);
  if (file == nullptr) return;
  // Going through uint32_t makes the position unsigned: with a 64-bit off_t, -1 seeks to
  // 4294967295, so offsets above 2 GB can be reached. lseek also accepts positions beyond the end
  // of the file.
  if (lseek(file->descriptor, static_cast<off_t>(static_cast<uint32_t>(position)), SEEK_SET) < 0) {
    Fail(ErrorForErrno(errno));
  }
}

int32_t FileLength(int16_t handle) {
  BeginFileCall();
  OpenFile* file = HandleOrFail(handle);
  // -1 marks a failure, because 0 is the length of an empty file.
  if (file == nullptr) return -1;
  struct stat info {};
  if (fstat(file->descriptor, &info) != 0) {
    Fail(ErrorForErrno(errno));
    return -1;
  }
  // Longer files report 2147483647, the largest value the result can hold.
  constexpr off_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(info.st_size < kMax ? info.st_size : kMax);
}

int16_t FileEof(int16_t handle) {
  BeginFileCall();
  OpenFile* file = HandleOrFail(handle);
  // A failure gives the same -1 as the end of the file, so a loop that reads until the end still
  // stops; FileServiceError tells the two apart.
  if (file == nullptr) return -1;
  struct stat info {};
  off_t position = lseek(file->descriptor, 0, SEEK_CUR);
  if (position < 0 || fstat(file->descriptor, &info) != 0) {
    Fail(ErrorForErrno(errno));
    return -1;
  }
  // An earlier seek may have gone past the end, so a position beyond the size counts as the end
  // too.
  return position >= info.st_size ? -1 : 0;
}

// Reads up to a buffer of bytes, cuts the first line out and seeks back to just behind its line
// end. The file must therefore be seekable, and the buffer is left holding raw bytes that may
// belong to later lines.
std::string FileLineInput(int16_t handle, std::string& buffer) {
  BeginFileCall();
  if (buffer.empty()) {
    Fail(file_error::kBufferTooSmall);
    return "";
  }
  OpenFile* file = HandleOrFail(handle);
  if (file == nullptr) return "";
  if (!CanRead(*file)) {
    Fail(file_error::kAccessDenied);
    return "";
  }
  // The read usually runs past the line, so the start is kept to compute where the next one
  // begins.
  off_t start = lseek(file->descriptor, 0, SEEK_CUR);
  // If lseek failed, the read is skipped and errno still describes the seek.
  ssize_t got = start < 0 ? -1 : ReadFully(file->descriptor, buffer.data(), buffer.size());
  if (got < 0) {
    Fail(ErrorForErrno(errno));
    return "";
  }
  if (got == 0) {
    Fail(file_error::kInputPastEnd);
    return "";
  }
  // Limits the search to the bytes just read, leaving out old contents further along in the
  // buffer.
  std::string_view bytes(buffer.data(), static_cast<size_t>(got));
  // kLineEnds has no terminating NUL, so its length has to be given.
  size_t end = bytes.find_first_of(std::string_view(kLineEnds, sizeof kLineEnds));
  std::string line;
  if (end != std::string_view::npos) {
    // Starting at 100 with "AB", CR, LF, "CD", end is 2: the line is "AB" and reading resumes at
    // 100 + 2 + 2 = 104, on "CD".
    line = std::string(bytes.substr(0, end));
    // After a CR the next byte is skipped unseen (the LF of the pair); a lone LF ends the line by itself.
    off_t resume = start + static_cast<off_t>(end) + (bytes[end] == kCarriageReturn ? 2 : 1);
    if (lseek(file->descriptor, resume, SEEK_SET) < 0) Fail(ErrorForErrno(errno));
  } else {
    line = std::string(bytes);
    // A full buffer without a line end counts as a line that is too long. The piece read is still
    // returned, and the next call continues after it. A shorter piece is the file's last line and
    // is no error.
    if (bytes.size() == buffer.size()) Fail(file_error::kBufferTooSmall);
  }
  // DOS text files may end with Ctrl-Z. Only one at the end of the line is removed; others stay.
  if (!line.empty() && line.back() == kCtrlZ) line.pop_back();
  return line;
}

void FileDelete(std::string_view name) {
  BeginFileCall();
  std::string host;
  bool exists = false;
  if (!ResolveFileName(name, host, exists)) return;
  if (!exists) {
    Fail(file_error::kFileNotFound);
    return;
  }
  uint8_t attributes = AttributesOf(host);
  // On the host, unlink depends on the directory's permissions, not the file's, so the read-only
  // rule has to be applied here.
  if ((attributes & (platform::dos_attr::kDirectory | platform::dos_attr::kReadOnly)) != 0) {
    Fail(file_error::kAccessDenied);
    return;
  }
  if (unlink(host.c_str()) != 0) Fail(ErrorForErrno(errno));
}

}  // namespace kova

// Memory-image files: a block of memory with a 7-byte header.
//
//   offset  size  field
//   0       1     signature FDh
//   1       2     segment of the saved block (a label; the bytes come from a host pointer)
//   3       2     offset of the saved block
//   5       2     byte count
//   7       n     the bytes
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "dos_errors.h"
#include "file_access.h"
#include "file_handles.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "gui/hw/file_services.h"
#include "platform/drives.h"

namespace kova {
namespace {

constexpr size_t kSignatureOffset = 0;
constexpr size_t kSegmentOffset = 1;
constexpr size_t kOffsetOffset = 3;
constexpr size_t kCountOffset = 5;
constexpr size_t kLargestImage = 65535;

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34h, 12h.
void PutWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Closes a descriptor when the call ends, recording a failed close unless an error is already recorded.
class ClosingDescriptor {
 public:
  // Takes ownership: the descriptor must be open, and nothing else may close it.
  explicit ClosingDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~ClosingDescriptor() {
    // Without the second test, a failed close would replace the error that ended the call.
    if (close(descriptor_) != 0 && FileServiceError == file_error::kNone) Fail(ErrorForErrno(errno));
  }
  // A copy would close the same descriptor a second time.
  ClosingDescriptor(const ClosingDescriptor&) = delete;
  ClosingDescriptor& operator=(const ClosingDescriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// True when an open of the existing host file with access and share would conflict with the handles open.
bool ConflictsWithOpenHandles(const std::string& host, int16_t access) {
  // Compatibility mode goes together only with itself, so a handle opened on this file in any
  // other sharing mode conflicts, whatever the access. A failed stat counts as no conflict and
  // leaves the error to the open that follows.
  struct stat info {};
  return stat(host.c_str(), &info) == 0 &&
         SharingConflict(info.st_dev, info.st_ino, access, kShareCompatibility);
}

}  // namespace

// Builds header and data in one buffer and writes them together. The checks must stay ahead of the
// open, because O_TRUNC empties an existing file at once.
void SaveMemoryImage(std::string_view name, uint16_t segment, uint16_t offset, const void* bytes,
                     uint16_t count) {
  BeginFileCall();
  std::string host;
  bool exists = false;
  if (!ResolveFileName(name, host, exists)) return;
  // A null pointer is accepted with a count of 0, which saves the header alone.
  if (bytes == nullptr && count > 0) {
    Fail(file_error::kInvalidParameter);
    return;
  }
  if (exists) {
    uint8_t attributes = AttributesOf(host);
    if ((attributes & platform::dos_attr::kDirectory) != 0) {
      Fail(file_error::kAccessDenied);
      return;
    }
    if ((attributes & platform::dos_attr::kReadOnly) != 0) {
      Fail(file_error::kReadOnlyConflict);
      return;
    }
    if (ConflictsWithOpenHandles(host, kFileAccessWrite)) {
      Fail(file_error::kSharingConflict);
      return;
    }
  }
  int descriptor = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    bool denied = errno == EACCES || errno == EPERM;
    // When permission is refused, an existing file is itself not writable, while a new one could
    // not be added to its directory; the latter is reported as kDirectoryFull.
    Fail(denied ? (exists ? file_error::kAccessDenied : file_error::kDirectoryFull) : ErrorForErrno(errno));
    return;
  }
  // From here on, every return closes the descriptor.
  ClosingDescriptor file(descriptor);
  // At most 7 + 65535 = 65542 bytes, since count is a 16-bit value.
  std::vector<uint8_t> image(kMemoryImageHeaderBytes + count);
  image[kSignatureOffset] = kMemoryImageSignature;
  PutWord(&image[kSegmentOffset], segment);
  PutWord(&image[kOffsetOffset], offset);
  PutWord(&image[kCountOffset], count);
  if (count > 0) {
    const auto* source = static_cast<const uint8_t*>(bytes);
    std::copy(source, source + count, image.begin() + kMemoryImageHeaderBytes);
  }
  ssize_t put = WriteFully(file.get(), image.data(), image.size());
  if (put < 0) {
    Fail(errno == ENOSPC ? file_error::kDiskFull : ErrorForErrno(errno));
  } else if (static_cast<size_t>(put) < image.size()) {
    // The part already written remains on disk.
    Fail(file_error::kDiskFull);
  }
}

// Returns the number of bytes placed at address, without the header. The amount follows from the
// file's size, not from the count word in the header. An image without data and a failure can both
// give 0, so FileServiceError has to be checked.
int32_t LoadMemoryImage(std::string_view name, void* address, size_t capacity) {
  BeginFileCall();
  std::string host;
  bool exists = false;
  if (!ResolveFileName(name, host, exists)) return 0;
  if (!exists) {
    Fail(file_error::kFileNotFound);
    return 0;
  }
  if ((AttributesOf(host) & platform::dos_attr::kDirectory) != 0) {
    Fail(file_error::kAccessDenied);
    return 0;
  }
  if (ConflictsWithOpenHandles(host, kFileAccessRead)) {
    Fail(file_error::kSharingConflict);
    return 0;
  }
  int descriptor = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    Fail(ErrorForErrno(errno));
    return 0;
  }
  ClosingDescriptor file(descriptor);
  std::array<uint8_t, kMemoryImageHeaderBytes> header{};
  // Reading the header also moves the position to byte 7, where the data begins.
  ssize_t got = ReadFully(file.get(), header.data(), header.size());
  if (got < 0) {
    Fail(ErrorForErrno(errno));
    return 0;
  }
  if (static_cast<size_t>(got) < header.size()) {
    Fail(file_error::kInputPastEnd);
    return 0;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    Fail(ErrorForErrno(errno));
    return 0;
  }
  // The comparison keeps the unsigned subtraction from wrapping for a file no longer than its
  // header; a file of 107 bytes gives 107 - 7 = 100.
  size_t rest = info.st_size > static_cast<off_t>(kMemoryImageHeaderBytes)
                    ? static_cast<size_t>(info.st_size) - kMemoryImageHeaderBytes
                    : 0;
  // Data beyond the largest 16-bit count is ignored.
  if (rest > kLargestImage) rest = kLargestImage;
  // Decided before any data is stored, so the caller's memory is untouched on this error. With no
  // data to load, a null address is acceptable, because ReadFully then never uses it.
  if (rest > capacity || (rest > 0 && address == nullptr)) {
    Fail(file_error::kBufferTooSmall);
    return 0;
  }
  got = ReadFully(file.get(), address, rest);
  if (got < 0) {
    Fail(ErrorForErrno(errno));
    return 0;
  }
  // The read can fall short if the file shrank after fstat or an error came partway; the bytes
  // that did arrive are still counted in the result.
  if (static_cast<size_t>(got) < rest) Fail(file_error::kInputPastEnd);
  return static_cast<int32_t>(got);
}

}  // namespace kova

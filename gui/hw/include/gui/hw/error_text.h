// The toolkit's error numbers and their messages. `FileServiceError` (dos_services.h) holds one of these
// numbers after every file, directory and drive operation; the kernel's error box shows the text.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

namespace file_error {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kOutOfMemory = 7;
inline constexpr int16_t kDeviceFault = 25;
inline constexpr int16_t kOutOfPaper = 27;
inline constexpr int16_t kBadFileNumber = 52;
inline constexpr int16_t kFileNotFound = 53;
inline constexpr int16_t kDeviceIoError = 57;
inline constexpr int16_t kFileAlreadyExists = 58;
inline constexpr int16_t kDiskFull = 61;
inline constexpr int16_t kInputPastEnd = 62;
inline constexpr int16_t kBadFilename = 64;
inline constexpr int16_t kDirectoryFull = 67;
inline constexpr int16_t kDeviceUnavailable = 68;
inline constexpr int16_t kWriteProtect = 70;
inline constexpr int16_t kDriveNotReady = 71;
inline constexpr int16_t kDiskMediaError = 72;
inline constexpr int16_t kRenameAcrossDisks = 74;
inline constexpr int16_t kAccessDenied = 75;
inline constexpr int16_t kPathNotFound = 76;
inline constexpr int16_t kInvalidDrive = 77;
inline constexpr int16_t kTooManyHandles = 78;
inline constexpr int16_t kInvalidParameter = 82;
inline constexpr int16_t kBufferTooSmall = 83;
inline constexpr int16_t kLockingConflict = 85;
inline constexpr int16_t kSharingConflict = 86;
inline constexpr int16_t kReadOnlyConflict = 87;
inline constexpr int16_t kInsufficientElements = 100;
inline constexpr int16_t kUndefined = 127;
}  // namespace file_error

// The message of an error number, taken as unsigned 16-bit (numbers of 128 and above count as 127);
// "Undefined error" for a number without a message.
std::string DosErrorText(int16_t number);

}  // namespace kova

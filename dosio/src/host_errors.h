// Host (errno) failures as status codes of the layer.
#pragma once

#include <cstdint>
#include <string>

namespace dosio {

// What was being done, because a few host errors mean different DOS answers for different calls (an I/O
// error is a read fault while reading and a write fault while writing).
enum class HostCall { kOpen, kRead, kWrite, kClose, kCommit, kDelete, kSeek, kLock };

// The status of a failed host call: 100 + the DOS error, a critical-error code 1 .. 12, or for seeks and
// locks the raw DOS error. ENOENT is told apart by whether the directory exists: 102 file not found or
// 103 path not found.
int16_t HostErrorStatus(int error, HostCall call, const std::string& path = {});

// DOS error numbers.
inline constexpr int16_t kDosErrorInvalidFunction = 1;
inline constexpr int16_t kDosErrorFileNotFound = 2;
inline constexpr int16_t kDosErrorPathNotFound = 3;
inline constexpr int16_t kDosErrorTooManyOpenFiles = 4;
inline constexpr int16_t kDosErrorAccessDenied = 5;
inline constexpr int16_t kDosErrorInvalidHandle = 6;
inline constexpr int16_t kDosErrorInsufficientMemory = 8;
inline constexpr int16_t kDosErrorSeek = 25;
inline constexpr int16_t kDosErrorLockViolation = 33;
inline constexpr int16_t kDosErrorSharingBufferExceeded = 36;
inline constexpr int16_t kDosErrorFailOnCritical = 83;  // 100 + 83 = 183: the answer to a write protect

// Critical-error codes (the low byte of the error's DI value).
inline constexpr int16_t kCriticalDriveNotReady = 2;
inline constexpr int16_t kCriticalWriteFault = 10;
inline constexpr int16_t kCriticalReadFault = 11;
inline constexpr int16_t kCriticalGeneralFailure = 12;

inline constexpr int16_t DosErrorStatus(int16_t dos_error) {
  return static_cast<int16_t>(100 + dos_error);
}

}  // namespace dosio

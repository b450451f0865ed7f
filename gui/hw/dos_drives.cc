/*
 * Answers drive and directory queries by turning the first character of a drive string into a
 * zero-based number for the platform layer. The public calls start by clearing FileServiceError.
 * The directory and free-space calls record a failure there, while the validity check answers only
 * through its result.
 */
#include <cstdint>
#include <limits>

#include "dos_errors.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "platform/drives.h"

namespace kova {
namespace {

// The drive number of the first character of `drive` (the current drive for ""), or -1 when it is no
// drive letter.
int DriveNumberOf(std::string_view drive) {
  if (drive.empty()) return platform::CurrentDrive();
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  // Later characters are ignored: "c:" gives 2, and "1:" gives -1.
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

}  // namespace

int16_t CurrentDrive() {
  FileServiceError = file_error::kNone;
  return static_cast<int16_t>('A' + platform::CurrentDrive());
}

int16_t DriveValid(std::string_view drive) {
  FileServiceError = file_error::kNone;
  // An empty string is not valid here, although DriveNumberOf would take it as the current drive.
  if (drive.empty()) return 0;
  return platform::DriveValid(DriveNumberOf(drive)) ? -1 : 0;
}

std::string CurrentDirectory(std::string_view drive) {
  BeginFileCall();
  std::string directory;
  int16_t status = platform::CurrentDirectory(DriveNumberOf(drive), directory);
  if (status != platform::dos_error::kNone) {
    Fail(ErrorForDosCode(status));
    return "";
  }
  return "\\" + directory;
}

int32_t DriveFreeSpace(std::string_view drive) {
  BeginFileCall();
  uint64_t bytes = 0;
  if (platform::DriveFreeBytes(DriveNumberOf(drive), bytes) != platform::dos_error::kNone) {
    Fail(file_error::kInvalidDrive);
    return 0;
  }
  // Free space above 2147483647 bytes is reported as that value, so the cast cannot turn it
  // negative.
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(bytes < kMax ? bytes : kMax);
}

}  // namespace kova

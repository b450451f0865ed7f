// DOS drives and paths on the host file system.
//
// Drive C: is the host's root directory and its current directory is the process's working directory.
// Any other letter X becomes a drive when the environment variable KOVA_DRIVE_X names an existing host
// directory; such a drive starts with its root as current directory. Only C: and mapped drives are valid.
// Paths take "\" or "/" as separators and may be absolute ("\GUI"), drive-relative ("D:DATA"), relative,
// and contain "." and "..", which never climb above a drive's root. Names are matched without regard to
// case; a host name that does not fit the 8.3 form is reached (and listed) through an alias such as
// "LONGNA~1.PCX". The rules in full are in docs/drives.md.
//
// Drive numbers are 0 for A: to 25 for Z:. Results are DOS error codes (dos_error below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace dos_error {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kFileNotFound = 2;
inline constexpr int16_t kPathNotFound = 3;
inline constexpr int16_t kAccessDenied = 5;
inline constexpr int16_t kInvalidDrive = 15;
inline constexpr int16_t kNoMoreFiles = 18;
}  // namespace dos_error

// Directory entry attributes, as in a DOS directory entry and the attribute set of a search.
namespace dos_attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace dos_attr

inline constexpr int kDriveCount = 26;
inline constexpr int kDriveC = 2;

// Reads the drive mapping from the environment again and makes C: the current drive. The mapping is read
// once, on first use, unless this is called.
void ReloadDriveMap();

int CurrentDrive();
bool DriveValid(int drive);
// Makes the drive current: 0, or kInvalidDrive.
int16_t SetCurrentDrive(int drive);

// The current directory of a drive without leading or trailing backslash ("" for the root, "GUI\DATA"),
// in DOS names (aliases for long host names). kInvalidDrive for a drive that is not valid; kPathNotFound
// when the host's working directory no longer exists (relative paths on C: then fail the same way).
int16_t CurrentDirectory(int drive, std::string& directory);

// Changes the current directory of the drive the path names (or of the current drive); does not change
// the current drive. kPathNotFound when the path is not an existing directory.
int16_t ChangeDirectory(std::string_view dos_path);

// Bytes available to the program on the file system that holds the drive's current directory.
int16_t DriveFreeBytes(int drive, uint64_t& bytes);

// Resolves a DOS path to a host path. Results:
//   0               every component exists; host_path names it
//   kFileNotFound   all but the last component exist; host_path names where the last one would be
//                   created (the parent's host path, "/", the last component as written)
//   kPathNotFound   a directory component is missing or is not a directory (also: an empty path, or
//                   wildcards in it); host_path is cleared
//   kInvalidDrive   the drive letter names no valid drive; host_path is cleared
int16_t ResolvePath(std::string_view dos_path, std::string& host_path);

// The DOS attributes of an existing host file or directory, by the rules of the listings (docs/drives.md):
// directory, hidden for a name beginning with ".", read-only when the owner may not write it or the program
// cannot, archive for a file. False when the path does not name a file or directory.
bool HostAttributes(const std::string& host_path, uint8_t& attributes);

// One entry found by a directory search.
struct FoundEntry {
  std::string name;       // the DOS name: 8.3, upper case, or the alias; "." and ".." as they are
  std::string host_path;  // the entry on the host
  uint8_t attributes = 0;
  uint64_t size_bytes = 0;
  int64_t modified_unix_seconds = 0;
};

// Find-first / find-next. First() takes a snapshot of the matching entries of the directory: "." and ".."
// first (in a directory below a drive's root, when the attribute set includes directories), then the other
// entries in the order of their DOS names. Entries with the hidden, system or directory attribute are
// found only when the attribute set includes it; read-only and archive entries are always found. A name
// part without wildcards also finds the entry with that host name (up to case), as ResolvePath does.
class FileSearch {
 public:
  // 0 and the first entry; kFileNotFound when nothing matches; kPathNotFound, kInvalidDrive for the
  // directory part of the pattern.
  int16_t First(std::string_view dos_pattern, uint8_t attributes);
  // 0 and the next entry, or kNoMoreFiles.
  int16_t Next();
  const FoundEntry& entry() const { return entries_[position_]; }

 private:
  std::vector<FoundEntry> entries_;
  size_t position_ = 0;
};

// True when the DOS name matches the pattern under the DOS rules: the name and the extension are matched
// separately as blank-padded fields of 8 and 3 characters, "?" matches any character (a blank too), "*"
// fills the rest of its field with "?", case does not matter. "*" alone matches only names without an
// extension; "*.*" matches every name.
bool MatchesDosPattern(std::string_view pattern, std::string_view dos_name);

}  // namespace platform

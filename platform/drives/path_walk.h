// Parsing a DOS path and walking it through the host directories: shared by path resolution, directory
// changes and searches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ParsedPath {
  int drive = 0;
  bool has_drive = false;          // began with "X:"
  bool absolute = false;           // began with a separator after the optional drive
  std::vector<std::string> parts;  // the components between separators, trailing blanks dropped
};

// Splits "X:\A\B" or "A/B" into its drive and components. kInvalidDrive when the drive is not valid.
int16_t ParseDosPath(std::string_view dos_path, ParsedPath& parsed);

struct WalkedPath {
  int drive = 0;
  std::vector<std::string> host_components;  // below the drive's root, host names
  std::string host_path;                     // the root joined with the components (and a missing last)
  bool is_directory = false;                 // of the final component, when it exists
};

// Walks the components from the drive's root or current directory: 0, kFileNotFound (only the last part
// is missing; host_path ends in it as written), or kPathNotFound.
int16_t WalkPath(const ParsedPath& parsed, WalkedPath& walked);

// The host root of a valid drive.
const std::string& DriveRoot(int drive);

}  // namespace platform

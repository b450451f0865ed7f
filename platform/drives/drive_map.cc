// The drive table (which letters are valid, their host roots and current directories) and the walk of a
// DOS path through the host directories.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "directory_listing.h"
#include "dos_names.h"
#include "path_walk.h"
#include "platform/drives.h"

namespace platform {
namespace {

constexpr std::string_view kDriveVariablePrefix = "KOVA_DRIVE_";

struct DriveState {
  bool valid = false;
  std::string root;                  // host directory, absolute, without a trailing "/" (except "/")
  std::vector<std::string> current;  // mapped drives: current directory below the root, host names
};

// Process-wide, as DOS keeps the current drive and the current directory of each drive.
struct DriveMap {
  bool loaded = false;
  std::array<DriveState, kDriveCount> drives;
  int current_drive = kDriveC;
};

DriveMap map_state;

// Starts from a fresh DriveMap, so a reload also forgets the current directories of mapped drives
// and returns to C:. The working directory of the process, which serves as C:'s current directory,
// is not touched.
void Load(DriveMap& map) {
  map = DriveMap{};
  map.loaded = true;
  map.drives[kDriveC].valid = true;
  map.drives[kDriveC].root = "/";
  for (int drive = 0; drive < kDriveCount; ++drive) {
    // C: stays at "/"; a KOVA_DRIVE_C variable is never looked up.
    if (drive == kDriveC) continue;
    std::string variable(kDriveVariablePrefix);
    variable.push_back(static_cast<char>('A' + drive));
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr || *value == '\0') continue;
    char resolved[PATH_MAX];
    struct stat info {};
    // realpath yields an absolute path with links resolved and no trailing slash, the form
    // DriveState::root requires. A value that fails here leaves its letter invalid without
    // reporting an error.
    if (realpath(value, resolved) == nullptr || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode))
      continue;
    map.drives[drive].valid = true;
    map.drives[drive].root = resolved;
  }
}

DriveMap& Map() {
  if (!map_state.loaded) Load(map_state);
  return map_state;
}

std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // "/home//user/" gives "home" and "user": empty pieces are skipped, and "/" gives no components
  // at all. The loop ends because start passes the size after the final piece.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The current directory of a drive as host names below its root; false when C:'s working directory is
// gone (removed, or too long to be named), so that nothing relative to it lands elsewhere.
bool CurrentComponents(int drive, std::vector<std::string>& components) {
  if (drive != kDriveC) {
    components = Map().drives[drive].current;
    return true;
  }
  // Asked of the host each time, so a chdir made anywhere in the process counts at once.
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return false;
  components = SplitHostPath(buffer);
  return true;
}

std::string JoinComponents(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& component : components)
    path = JoinHostPath(path, component);
  return path;
}

bool HasWildcard(std::string_view part) {
  return part.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

// Indexes without a range check, so callers test DriveValid first. The reference points into the
// table, and ReloadDriveMap rewrites what it refers to.
const std::string& DriveRoot(int drive) {
  return Map().drives[drive].root;
}

void ReloadDriveMap() {
  Load(map_state);
}

int CurrentDrive() {
  return Map().current_drive;
}

bool DriveValid(int drive) {
  return drive >= 0 && drive < kDriveCount && Map().drives[drive].valid;
}

int16_t SetCurrentDrive(int drive) {
  if (!DriveValid(drive)) return dos_error::kInvalidDrive;
  Map().current_drive = drive;
  return dos_error::kNone;
}

// "d:DATA\\X" gives drive 3, has_drive set, absolute false and the parts "DATA" and "X"; the
// doubled separator adds nothing. Parts keep the case they were written in, because WalkPath uses
// a missing last part as a host name.
int16_t ParseDosPath(std::string_view dos_path, ParsedPath& parsed) {
  parsed = ParsedPath{};
  parsed.drive = CurrentDrive();
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    char letter = UpperAscii(dos_path.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') return dos_error::kInvalidDrive;
    parsed.drive = letter - 'A';
    parsed.has_drive = true;
    dos_path.remove_prefix(2);
  }
  if (!DriveValid(parsed.drive)) return dos_error::kInvalidDrive;
  parsed.absolute = !dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/');
  size_t start = 0;
  while (start <= dos_path.size()) {
    size_t end = dos_path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = dos_path.size();
    std::string_view part = dos_path.substr(start, end - start);
    while (!part.empty() && part.back() == ' ')
      part.remove_suffix(1);
    if (!part.empty()) parsed.parts.emplace_back(part);
    start = end + 1;
  }
  return dos_error::kNone;
}

// Goes one component at a time: it lists the directory reached so far and appends the host name of
// the entry found, so "GUI\longna~1.pcx" can end as "gui/longname.pcx". host_path is filled in
// only for kNone and kFileNotFound.
int16_t WalkPath(const ParsedPath& parsed, WalkedPath& walked) {
  walked = WalkedPath{};
  walked.drive = parsed.drive;
  const std::string& root = DriveRoot(parsed.drive);
  if (!parsed.absolute && !CurrentComponents(parsed.drive, walked.host_components)) {
    return dos_error::kPathNotFound;
  }
  walked.is_directory = true;
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    const std::string& part = parsed.parts[i];
    bool last = i + 1 == parsed.parts.size();
    if (part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to remove, so ".." stays there. Only the last name is
      // removed: after a symbolic link this returns to the directory that holds the link, not to
      // the parent of its target.
      if (!walked.host_components.empty()) walked.host_components.pop_back();
      walked.is_directory = true;
      continue;
    }
    if (HasWildcard(part)) return dos_error::kPathNotFound;
    std::string directory = JoinComponents(root, walked.host_components);
    auto entries = ListDirectory(directory, NameFilter(part));
    if (!entries) return dos_error::kPathNotFound;
    const ListedEntry* entry = FindEntry(*entries, part);
    if (entry == nullptr) {
      // Only a missing final component may still be created. A trailing "." counts as a component,
      // so a missing NEW in "NEW\." gives kPathNotFound.
      if (!last) return dos_error::kPathNotFound;
      walked.host_path = JoinHostPath(directory, part);
      walked.is_directory = false;
      return dos_error::kFileNotFound;
    }
    walked.is_directory = (entry->attributes & dos_attr::kDirectory) != 0;
    if (!last && !walked.is_directory) return dos_error::kPathNotFound;
    walked.host_components.push_back(entry->host_name);
  }
  walked.host_path = JoinComponents(root, walked.host_components);
  return dos_error::kNone;
}

int16_t ResolvePath(std::string_view dos_path, std::string& host_path) {
  host_path.clear();
  ParsedPath parsed;
  int16_t status = ParseDosPath(dos_path, parsed);
  if (status != dos_error::kNone) return status;
  // An empty path is refused, but "D:" passes and names the current directory of D:.
  if (parsed.parts.empty() && !parsed.absolute && !parsed.has_drive) return dos_error::kPathNotFound;
  WalkedPath walked;
  status = WalkPath(parsed, walked);
  if (status != dos_error::kPathNotFound) host_path = walked.host_path;
  return status;
}

int16_t CurrentDirectory(int drive, std::string& directory) {
  directory.clear();
  if (!DriveValid(drive)) return dos_error::kInvalidDrive;
  std::string host = DriveRoot(drive);
  std::vector<std::string> components;
  if (!CurrentComponents(drive, components)) return dos_error::kPathNotFound;
  for (const std::string& component : components) {
    // The upper-cased host name stands in when the directory cannot be listed or the entry is gone
    // from it.
    std::string name = UpperAscii(component);
    // Compared by exact host name, since names that differ only in case have different DOS names.
    if (auto entries =
            ListDirectory(host, [&component](const ListedEntry& e) { return e.host_name == component; })) {
      for (const ListedEntry& entry : *entries) {
        if (entry.host_name == component) name = entry.dos_name;
      }
    }
    if (!directory.empty()) directory.push_back('\\');
    directory += name;
    host = JoinHostPath(host, component);
  }
  return dos_error::kNone;
}

int16_t ChangeDirectory(std::string_view dos_path) {
  ParsedPath parsed;
  int16_t status = ParseDosPath(dos_path, parsed);
  if (status != dos_error::kNone) return status;
  if (parsed.parts.empty() && !parsed.absolute && !parsed.has_drive) return dos_error::kPathNotFound;
  WalkedPath walked;
  if (WalkPath(parsed, walked) != dos_error::kNone || !walked.is_directory) return dos_error::kPathNotFound;
  // C:'s current directory is the process's own, so it has to change through chdir; a mapped drive
  // only has its host names recorded.
  if (parsed.drive == kDriveC) {
    if (chdir(walked.host_path.c_str()) != 0) return dos_error::kPathNotFound;
  } else {
    Map().drives[parsed.drive].current = walked.host_components;
  }
  return dos_error::kNone;
}

int16_t DriveFreeBytes(int drive, uint64_t& bytes) {
  bytes = 0;
  if (!DriveValid(drive)) return dos_error::kInvalidDrive;
  struct statvfs info {};
  std::vector<std::string> components;
  std::string here = DriveRoot(drive);
  if (CurrentComponents(drive, components)) here = JoinComponents(here, components);
  // The root is asked only when the first call fails, for instance because the current directory
  // was removed.
  if (statvfs(here.c_str(), &info) != 0 && statvfs(DriveRoot(drive).c_str(), &info) != 0) {
    return dos_error::kInvalidDrive;
  }
  // f_bavail counts units of f_frsize bytes: 1000 units of 4096 give 4096000. Widening first makes
  // the product 64-bit.
  bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return dos_error::kNone;
}

}  // namespace platform

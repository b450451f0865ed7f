/*
 * Runs a DOS directory search as a snapshot. First splits the pattern, has ParseDosPath and
 * WalkPath find the host directory, then filters its listing by name and attributes into entries_.
 * Next only moves position_ through that vector and does not read the directory again. First must
 * have returned kNone before entry() is used, since entry() indexes the vector without a check.
 */
#include <algorithm>

#include "directory_listing.h"
#include "dos_names.h"
#include "path_walk.h"
#include "platform/drives.h"

namespace platform {
namespace {

// Attributes an entry must be asked for to be found.
constexpr uint8_t kExclusiveAttributes = dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory;

// The directory part of a pattern (with its drive and final separator) and the name part.
void SplitPattern(std::string_view pattern, std::string_view& directory, std::string_view& name) {
  size_t split = pattern.find_last_of("\\/");
  if (split == std::string_view::npos) {
    // Without a separator the drive prefix alone is the directory part: "D:*.TXT" gives "D:" and
    // "*.TXT", which searches the current directory of D:.
    split = (pattern.size() >= 2 && pattern[1] == ':') ? 2 : 0;
  } else {
    // Keeps the separator in the directory part, so that "\*.*" leaves "\", which parses as the
    // root rather than as the current directory.
    ++split;
  }
  directory = pattern.substr(0, split);
  name = pattern.substr(split);
  while (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
}

// A name without wildcards also finds the entry of that host name (up to case), as paths do, so that a
// search agrees with an open of the same name.
bool Matches(std::string_view name_part, const ListedEntry& item) {
  if (MatchesDosPattern(name_part, item.dos_name)) return true;
  return name_part.find_first_of("*?") == std::string_view::npos &&
         UpperAscii(item.host_name) == UpperAscii(name_part);
}

}  // namespace

int16_t FileSearch::First(std::string_view dos_pattern, uint8_t attributes) {
  entries_.clear();
  position_ = 0;
  std::string_view directory_part, name_part;
  SplitPattern(dos_pattern, directory_part, name_part);
  ParsedPath parsed;
  int16_t status = ParseDosPath(directory_part, parsed);
  if (status != dos_error::kNone) return status;
  WalkedPath walked;
  if (WalkPath(parsed, walked) != dos_error::kNone || !walked.is_directory) return dos_error::kPathNotFound;
  if (name_part.empty()) return dos_error::kFileNotFound;
  auto listed = ListDirectory(walked.host_path,
                              [name_part](const ListedEntry& item) { return Matches(name_part, item); });
  if (!listed) return dos_error::kPathNotFound;

  if (!walked.host_components.empty() && (attributes & dos_attr::kDirectory) != 0) {
    for (std::string_view dots : {".", ".."}) {
      if (!MatchesDosPattern(name_part, dots)) continue;
      FoundEntry entry;
      entry.name = std::string(dots);
      entry.host_path = JoinHostPath(walked.host_path, dots);
      entry.attributes = dos_attr::kDirectory;
      entries_.push_back(std::move(entry));
    }
  }
  // Marks where the sort begins, so that "." and ".." stay in front.
  size_t dots = entries_.size();
  for (const ListedEntry& item : *listed) {
    // An entry passes only if all its exclusive bits were asked for: a hidden directory (12h)
    // searched with 10h leaves 02h and is skipped.
    if ((item.attributes & kExclusiveAttributes & ~attributes) != 0) continue;
    if (!Matches(name_part, item)) continue;
    FoundEntry entry;
    entry.name = item.dos_name;
    entry.host_path = JoinHostPath(walked.host_path, item.host_name);
    entry.attributes = item.attributes;
    entry.size_bytes = item.size_bytes;
    entry.modified_unix_seconds = item.modified_unix_seconds;
    entries_.push_back(std::move(entry));
  }
  std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(dots), entries_.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return entries_.empty() ? dos_error::kFileNotFound : dos_error::kNone;
}

int16_t FileSearch::Next() {
  if (position_ + 1 >= entries_.size()) {
    // Stays on the last entry, so entry() still has one to return and further calls give
    // kNoMoreFiles again.
    position_ = entries_.empty() ? 0 : entries_.size() - 1;
    return dos_error::kNoMoreFiles;
  }
  ++position_;
  return dos_error::kNone;
}

}  // namespace platform

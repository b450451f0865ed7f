// One host directory as DOS sees it: every regular file and subdirectory with its DOS name and attributes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ListedEntry {
  std::string host_name;
  std::string dos_name;  // upper-case 8.3 name, or the alias
  uint8_t attributes = 0;
  uint64_t size_bytes = 0;
  int64_t modified_unix_seconds = 0;
};

// The entries of the host directory, sorted by host name (byte order). "." and "..", entries that cannot
// be examined and entries that are neither regular files nor directories (devices, sockets, broken links)
// are left out; symbolic links count as what they point to.
//
// DOS names: a name that fits 8.3 is its upper-case form; when several such names differ only in case, the
// first in byte order keeps it. Every other name gets an alias STEM~N.EXT, N counting from 1 through the
// names with the same stem in byte order and skipping any alias already taken in the directory, so the
// aliases depend only on the directory's contents. Attributes: directory; hidden for a name beginning with
// "."; read-only when the owner may not write it or the program cannot; archive for every file.
// nullopt (errno set) when the directory cannot be read.
//
// With `wanted`, only the entries it accepts are examined and returned: it sees host_name and dos_name
// (the other fields are not filled in yet). The DOS names are still worked out over the whole directory,
// so they are the same as in a full listing; only the names cost, not a stat of every entry.
using EntryFilter = std::function<bool(const ListedEntry&)>;
std::optional<std::vector<ListedEntry>> ListDirectory(const std::string& host_directory,
                                                      const EntryFilter& wanted = {});

// The entry whose DOS name is `dos_name` (any case, a trailing dot ignored), or else whose host name equals
// it up to case, so that long host names in host-style paths work too. nullptr when there is none.
const ListedEntry* FindEntry(const std::vector<ListedEntry>& entries, std::string_view dos_name);

// The entries FindEntry(entries, dos_name) could answer: those whose DOS name or host name matches.
class NameFilter {
 public:
  explicit NameFilter(std::string_view dos_name);
  bool operator()(const ListedEntry& entry) const;

 private:
  std::string wanted_;         // as a DOS name: upper case, a trailing dot dropped
  std::string_view dos_name_;  // as given, for the host names
};

// "/" joins, without doubling the root's slash.
std::string JoinHostPath(const std::string& directory, std::string_view name);

}  // namespace platform

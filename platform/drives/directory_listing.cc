#include "directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>

#include "dos_names.h"
#include "platform/drives.h"

namespace platform {
namespace {

// Bounds the search for a free alias number; a directory never holds this many names with one stem.
constexpr int kMaxAliasNumber = 999999;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::optional<ListedEntry> Examine(const std::string& directory, const char* name) {
  std::string path = JoinHostPath(directory, name);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  ListedEntry entry;
  entry.host_name = name;
  entry.size_bytes = 0;
  if (S_ISDIR(info.st_mode)) {
    entry.attributes = dos_attr::kDirectory;
  } else if (S_ISREG(info.st_mode)) {
    entry.attributes = dos_attr::kArchive;
    entry.size_bytes = static_cast<uint64_t>(info.st_size);
  } else {
    return std::nullopt;
  }
  if (name[0] == '.') entry.attributes |= dos_attr::kHidden;
  // The owner's write bit decides even for a program run as root, which access() would always let write.
  if ((info.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0) {
    entry.attributes |= dos_attr::kReadOnly;
  }
  entry.modified_unix_seconds = static_cast<int64_t>(info.st_mtime);
  return entry;
}

}  // namespace

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::optional<std::vector<ListedEntry>> ListDirectory(const std::string& host_directory) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(host_directory.c_str()));
  if (!dir) return std::nullopt;
  std::vector<ListedEntry> entries;
  errno = 0;
  while (const dirent* item = readdir(dir.get())) {
    std::string_view name = item->d_name;
    if (name != "." && name != "..") {
      if (auto entry = Examine(host_directory, item->d_name)) entries.push_back(std::move(*entry));
    }
    errno = 0;
  }
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.host_name < b.host_name; });

  std::set<std::string> taken;
  std::vector<ListedEntry*> needs_alias;
  for (ListedEntry& entry : entries) {
    std::string upper = UpperAscii(entry.host_name);
    if (FitsShortName(entry.host_name) && taken.insert(upper).second) {
      entry.dos_name = std::move(upper);
    } else {
      needs_alias.push_back(&entry);
    }
  }
  std::map<std::string, int> next_number;  // per stem
  for (ListedEntry* entry : needs_alias) {
    AliasParts parts = AliasPartsOf(entry->host_name);
    int& number = next_number.try_emplace(parts.stem, 1).first->second;
    for (; number <= kMaxAliasNumber; ++number) {
      std::string alias = MakeAlias(parts, number);
      if (taken.insert(alias).second) {
        entry->dos_name = std::move(alias);
        ++number;
        break;
      }
    }
  }
  // A name left without alias (only past kMaxAliasNumber) cannot be reached from DOS.
  std::erase_if(entries, [](const ListedEntry& entry) { return entry.dos_name.empty(); });
  return entries;
}

const ListedEntry* FindEntry(const std::vector<ListedEntry>& entries, std::string_view dos_name) {
  std::string wanted = UpperAscii(dos_name);
  if (wanted.size() > 1 && wanted.back() == '.' && wanted != "..") wanted.pop_back();
  for (const ListedEntry& entry : entries) {
    if (entry.dos_name == wanted) return &entry;
  }
  std::string long_name = UpperAscii(dos_name);
  for (const ListedEntry& entry : entries) {
    if (UpperAscii(entry.host_name) == long_name) return &entry;
  }
  return nullptr;
}

}  // namespace platform

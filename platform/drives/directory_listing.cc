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

// The attributes of an examined host entry; false for anything but a regular file or a directory.
bool AttributesOf(const std::string& path, std::string_view name, const struct stat& info,
                  uint8_t& attributes) {
  if (S_ISDIR(info.st_mode)) {
    attributes = dos_attr::kDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes = dos_attr::kArchive;
  } else {
    return false;
  }
  if (!name.empty() && name[0] == '.') attributes |= dos_attr::kHidden;
  // The owner's write bit decides even for a program run as root, which access() would always let write.
  if ((info.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0) attributes |= dos_attr::kReadOnly;
  return true;
}

// What readdir's type says of an entry, before any stat.
enum class Kind { kListed, kLeftOut, kNeedsStat };

Kind KindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
    case DT_DIR:
      return Kind::kListed;
    case DT_LNK:      // counts as what it points to
    case DT_UNKNOWN:  // the file system does not say
      return Kind::kNeedsStat;
    default:  // devices, pipes, sockets
      return Kind::kLeftOut;
  }
}

// Fills in the attributes, size and time of an entry whose host name is set; false when it cannot be
// examined or is neither a regular file nor a directory.
bool Examine(const std::string& directory, ListedEntry& entry) {
  std::string path = JoinHostPath(directory, entry.host_name);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !AttributesOf(path, entry.host_name, info, entry.attributes)) {
    return false;
  }
  if (S_ISREG(info.st_mode)) entry.size_bytes = static_cast<uint64_t>(info.st_size);
  entry.modified_unix_seconds = static_cast<int64_t>(info.st_mtime);
  return true;
}

// True when the host entry is a regular file or a directory (following links).
bool IsFileOrDirectory(const std::string& directory, const std::string& name) {
  struct stat info {};
  return stat(JoinHostPath(directory, name).c_str(), &info) == 0 &&
         (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

}  // namespace

bool HostAttributes(const std::string& host_path, uint8_t& attributes) {
  attributes = 0;
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0) return false;
  size_t slash = host_path.find_last_of('/');
  std::string_view name = slash == std::string::npos ? std::string_view(host_path)
                                                     : std::string_view(host_path).substr(slash + 1);
  return AttributesOf(host_path, name, info, attributes);
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::optional<std::vector<ListedEntry>> ListDirectory(const std::string& host_directory,
                                                      const EntryFilter& wanted) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(host_directory.c_str()));
  if (!dir) return std::nullopt;
  // The names first: which entries take part in the DOS names needs a stat only where readdir does not
  // tell the type (links, some file systems).
  std::vector<ListedEntry> entries;
  errno = 0;
  while (const dirent* item = readdir(dir.get())) {
    std::string_view name = item->d_name;
    if (name != "." && name != "..") {
      Kind kind = KindOf(item->d_type);
      if (kind == Kind::kListed ||
          (kind == Kind::kNeedsStat && IsFileOrDirectory(host_directory, item->d_name))) {
        entries.emplace_back().host_name = name;
      }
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
  // A name left without alias (only past kMaxAliasNumber) cannot be reached from DOS. Only the wanted
  // entries are examined; one that vanished or changed its kind since readdir is left out.
  std::erase_if(entries, [&](ListedEntry& entry) {
    if (entry.dos_name.empty() || (wanted && !wanted(entry))) return true;
    return !Examine(host_directory, entry);
  });
  return entries;
}

namespace {

// The name FindEntry looks for among the DOS names: upper case, a trailing dot dropped.
std::string WantedDosName(std::string_view dos_name) {
  std::string wanted = UpperAscii(dos_name);
  if (wanted.size() > 1 && wanted.back() == '.' && wanted != "..") wanted.pop_back();
  return wanted;
}

bool EqualUpToCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

NameFilter::NameFilter(std::string_view dos_name) : wanted_(WantedDosName(dos_name)), dos_name_(dos_name) {}

bool NameFilter::operator()(const ListedEntry& entry) const {
  return entry.dos_name == wanted_ || EqualUpToCase(entry.host_name, dos_name_);
}

const ListedEntry* FindEntry(const std::vector<ListedEntry>& entries, std::string_view dos_name) {
  std::string wanted = WantedDosName(dos_name);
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

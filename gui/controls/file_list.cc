// FileList and DirList: the names of the files or directories matching a pattern, read into an item
// array for a list box.
#include <string>
#include <vector>

#include "gui/controls/list_box.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/string_arrays.h"

namespace kova {
namespace {

constexpr size_t kNameLength = 12;

std::string Padded(std::string text) {
  text.resize(std::max(text.size(), kNameLength), ' ');
  return text;
}

// items := the pattern and `n` blank names of 12 characters, filled by `read`; sorted when asked.
void ReadNames(std::vector<std::string>& items, const std::string& pattern, int16_t n,
               void (*read)(std::vector<std::string>&), int16_t sort) {
  std::vector<std::string> names(static_cast<size_t>(n) + 1, std::string(kNameLength, ' '));
  names[0] = pattern;
  read(names);
  if (sort == -1 || sort == -2) SortStrings(names, 1, n, sort == -1 ? 0 : 1);
  items.swap(names);
}

std::string TrimmedPattern(const std::string& pattern) {
  std::string trimmed = TrimSpaces(pattern);
  return trimmed.empty() ? "*.*" : trimmed;
}

}  // namespace

int16_t FileList(std::vector<std::string>& items, std::string& pattern, int16_t sort) {
  pattern = TrimmedPattern(pattern);
  int16_t n = FileCount(pattern);
  const int16_t error = FileServiceError;
  int16_t result = 0;
  if (n > kMaxFileItems) {
    n = kMaxFileItems;
    result = kListTruncated;
  }
  if (n == 0) {
    items.assign({pattern, kNoFilesItem});
    return error;
  }
  ReadNames(items, pattern, n, ReadFileNames, sort);
  return result;
}

int16_t DirList(std::vector<std::string>& items, std::string& pattern, int16_t sort) {
  pattern = TrimmedPattern(pattern);
  int16_t n = DirCount(pattern);
  const int16_t error = FileServiceError;
  int16_t result = error;
  if (n > kMaxDirItems) {
    n = kMaxDirItems;
    result = kListTruncated;
  }
  if (n > 0) {
    ReadNames(items, pattern, n, ReadDirNames, sort);
  } else {
    items.assign({pattern});
  }
  // ".." first below the root of the current drive.
  const std::string drive(1, static_cast<char>(CurrentDrive()));
  if (CurrentDirectory(drive).size() > 1) items.insert(items.begin() + 1, Padded(".."));
  if (items.size() == 1) items.push_back(kNoDirectoryItem);
  int16_t floppies = 0, printers = 0, serial = 0;
  EquipmentInfo(floppies, printers, serial);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'B' && floppies < 2) continue;
    if (DriveValid(std::string(1, letter)) == -1) items.push_back(Padded(std::string(1, letter) + ":"));
  }
  return result;
}

}  // namespace kova

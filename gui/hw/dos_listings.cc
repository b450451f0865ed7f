// Directory searches into counts and string arrays.
#include <limits>

#include "dos_errors.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "platform/drives.h"

namespace kova {
namespace {

constexpr uint8_t kFileAttributes = 0x27;       // archive, system, hidden, read-only
// 0x10 + 0x02 + 0x01, where 0x10 is the directory bit that the file mask leaves out.
constexpr uint8_t kDirectoryAttributes = 0x13;  // directories, hidden, read-only
// Room for a full 8.3 name: 8 + 1 + 3 characters.
constexpr size_t kShortestElement = 12;

enum class Kind { kFiles, kDirectories };

bool Counts(const platform::FoundEntry& entry, Kind kind) {
  // A DOS search that asks for directories returns ordinary files as well, so the attribute bit
  // has to be tested. The name test drops "." and "..", along with any other directory whose name
  // starts with a dot.
  if (kind == Kind::kFiles) return true;
  return (entry.attributes & platform::dos_attr::kDirectory) != 0 && entry.name[0] != '.';
}

// Runs a search; calls `visit` for every counted entry until it returns false. Returns false (with the
// error recorded) when the search could not be made; no match at all is not an error here.
template <typename Visit>
bool Search(std::string_view pattern, Kind kind, Visit visit) {
  std::string copy;
  if (!CopyName(pattern, copy)) return false;
  platform::FileSearch search;
  int16_t status = search.First(copy, kind == Kind::kFiles ? kFileAttributes : kDirectoryAttributes);
  if (status == platform::dos_error::kFileNotFound || status == platform::dos_error::kNoMoreFiles)
    return true;
  if (status != platform::dos_error::kNone) return Fail(ErrorForDosCode(status));
  for (; status == platform::dos_error::kNone; status = search.Next()) {
    // When visit stops the loop, Search still returns true; an error that visit recorded stays in
    // FileServiceError.
    if (Counts(search.entry(), kind) && !visit(search.entry())) break;
  }
  return true;
}

int16_t Count(std::string_view pattern, Kind kind) {
  BeginFileCall();
  int16_t count = 0;
  if (!Search(pattern, kind, [&](const platform::FoundEntry&) {
        // Stops at 32767, because one more increment would not fit the result.
        if (count == std::numeric_limits<int16_t>::max()) return false;
        ++count;
        return true;
      })) {
    return 0;
  }
  return count;
}

// Element 0 supplies the pattern and is left unchanged; names go into items[1] onward in search
// order. A full vector ends the search without an error, and elements after the last match keep
// their old contents.
void Fill(std::vector<std::string>& items, Kind kind) {
  BeginFileCall();
  if (items.empty()) {
    Fail(file_error::kInsufficientElements);
    return;
  }
  std::string pattern = items[0];
  bool matched = false;
  size_t next = 1;
  if (!Search(pattern, kind, [&](const platform::FoundEntry& entry) {
        // Set before the room check, so a vector holding only the pattern does not report
        // kFileNotFound when something matched.
        matched = true;
        if (next >= items.size()) return false;
        std::string& element = items[next];
        // Ends the search at the first element that is too short; names stored before it remain.
        if (element.size() < kShortestElement) return Fail(file_error::kBufferTooSmall);
        // The element keeps its length: with 12 characters, "A.TXT" is followed by seven spaces,
        // and a longer name is cut.
        for (size_t i = 0; i < element.size(); ++i)
          element[i] = i < entry.name.size() ? entry.name[i] : ' ';
        ++next;
        return true;
      })) {
    return;
  }
  if (!matched) Fail(file_error::kFileNotFound);
}

}  // namespace

int16_t FileExists(std::string_view pattern) {
  BeginFileCall();
  bool found = false;
  // The first match settles the answer, so the visitor stops at once. Search's result can be
  // ignored: on failure found stays false and the error is already recorded.
  Search(pattern, Kind::kFiles, [&](const platform::FoundEntry&) {
    found = true;
    return false;
  });
  return found ? -1 : 0;
}

int16_t FileCount(std::string_view pattern) {
  return Count(pattern, Kind::kFiles);
}

int16_t DirCount(std::string_view pattern) {
  return Count(pattern, Kind::kDirectories);
}

void ReadFileNames(std::vector<std::string>& items) {
  Fill(items, Kind::kFiles);
}

void ReadDirNames(std::vector<std::string>& items) {
  Fill(items, Kind::kDirectories);
}

}  // namespace kova

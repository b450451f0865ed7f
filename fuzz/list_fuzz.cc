// The list file of a file-backed list box: any file's header is read and windows of its records are
// loaded (from the start, from the middle, past the end), or the file is refused as damaged.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gui/controls/list_file.h"
#include "platform/pc/host_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::ResetMachine();
  const std::string path = zv_fuzz::WriteInput("FUZZ.LST", data, size);
  // Drive C: is the host's root: the file by its DOS name.
  std::string name = "C:" + path;
  for (char& c : name)
    if (c == '/') c = '\\';
  kova::lists::ListFileHeader header;
  if (kova::lists::ReadListFileHeader(name, header) != 0) return 0;
  for (const int32_t start : {1, header.record_count / 2, header.record_count, header.record_count + 7}) {
    std::vector<std::string> items;
    int32_t first = start;
    static_cast<void>(kova::lists::LoadListWindow(name, first, 40, items, header));
  }
  return 0;
}

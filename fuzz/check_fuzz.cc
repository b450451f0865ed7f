// zvtool check's work on any file: the structure check and every index against the records. It reports
// violations; it never crashes, loops or writes the file.
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "zolva/check.h"
#include "zolva/zolva.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = zv_fuzz::WriteInput("check.dat", data, size);
  std::filesystem::remove(path + ".journal");
  zv::FileReport report;
  static_cast<void>(ZvCheckFile(path, report));
  ZvCloseAll();
  return 0;
}

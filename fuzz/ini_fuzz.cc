// The INI file: any file is read into the configuration block, then the palette and colour copies are
// taken from it as at start-up.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/screen_reset.h"
#include "gui/config/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv_fuzz::ResetScreen();
  const std::string path = zv_fuzz::WriteInput("KOVA.INI", data, size);
  kova::SetConfigDefaults();
  static_cast<void>(kova::ReadIniValues(path, [](int16_t) {}));
  kova::TakeIniCopies();
  return 0;
}

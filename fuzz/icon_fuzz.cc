// Both icon formats (the toolkit's own "kvIH" icons and ICO files): any file is drawn at a corner and in
// the middle of the screen, in every combining mode, or refused with a result.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/screen_reset.h"
#include "gui/graphics/icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv_fuzz::ResetScreen();
  const std::string path = zv_fuzz::WriteInput("fuzz.icn", data, size);
  const int16_t mode_seed = size > 0 ? static_cast<int16_t>(data[0] % 5) : 0;
  for (const int16_t at : {int16_t{0}, int16_t{300}, int16_t{630}}) {
    std::string file = path;
    int16_t x = at, y = at, mode = mode_seed;
    static_cast<void>(kova::DrawIcon(file, x, y, mode));
  }
  return 0;
}

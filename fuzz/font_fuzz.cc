// The font file KVSYS.FNT: any file is loaded (or left unloaded) and every font drawn from it.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/screen_reset.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv_fuzz::ResetScreen();
  zv_fuzz::WriteInput("KVSYS.FNT", data, size);
  std::string dir = zv_fuzz::ScratchDir() + "/";
  kova::LoadFontFile(dir);
  for (int16_t font = 0; font <= 6; ++font)
    kova::SelectFont(font);
  return 0;
}

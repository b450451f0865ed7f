// The picture reader: any file is opened and drawn (or refused) without reading or writing outside its
// buffers or the video planes.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/screen_reset.h"
#include "gui/hw/pcx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv_fuzz::ResetScreen();
  const std::string path = zv_fuzz::WriteInput("fuzz.pcx", data, size);
  std::string header(kova::kPcxCallerBufferSize, ' ');
  if (kova::PcxOpen(path, header) != 0) static_cast<void>(kova::PcxShow(1, 1, 639, 479, 0));
  return 0;
}

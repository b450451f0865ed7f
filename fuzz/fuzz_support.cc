/*
 * Gives each harness process a directory of its own and writes inputs there, creating it at the
 * first write and aborting if any step fails.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zv_fuzz {

const std::string& ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/zv_fuzz_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    std::string path = made;
    // The exit handler cannot capture, so it needs a static copy. This one is complete before
    // atexit is called and therefore outlives the handler; dir would be destroyed before it runs.
    static const std::string removed = path;
    std::atexit([] { std::filesystem::remove_all(removed); });
    return path;
  }();
  return dir;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace zv_fuzz

// kvview FILE...: shows PCX pictures of 16 colours on the stand-in PC's 640 x 480 screen.
#include <cstdio>
#include <string>
#include <vector>

#include "picture_viewer.h"
#include "platform/host/session.h"

namespace {

constexpr const char* kUsage =
    "usage: kvview [options] FILE...\n"
    "Shows 16-colour PCX pictures (1 bit per pixel, 1 to 4 planes) one at a time on a 640 x 480 screen,\n"
    "each at the origin its header gives.\n"
    "Keys: Space or Right shows the next picture, Left the previous one, Esc quits.\n"
    "A file that cannot be shown gets a one-line message on the screen and on the standard error.";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = host::Start(argc, argv, {"kvview", kUsage}); status != host::kRun) return status;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--" && files.empty()) continue;
    files.push_back(arg);
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s\n", kUsage);
    host::Finish();
    return 2;
  }
  const int status = kvview::RunViewer(files);
  host::Finish();
  return status;
}

// kvview FILE...: shows PCX pictures and icon files of 16 colours on the stand-in PC's 640 x 480 screen;
// kvview --fonts [DIR]: the toolkit's test screen from the data files in DIR.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picture_viewer.h"
#include "platform/host/session.h"
#include "test_screen.h"

namespace {

// Goes to host::Start and is also printed by main when the number of operands does not suit the
// mode.
constexpr const char* kUsage =
    "usage: kvview [options] FILE...\n"
    "       kvview [options] --fonts [DIR]\n"
    "Shows 16-colour PCX pictures (1 bit per pixel, 1 to 4 planes) one at a time on a 640 x 480 screen,\n"
    "each at the origin its header gives, and icon files (*.icn, *.ico: \"kvIH\" block images and\n"
    "16-colour ICO icons) at (16, 16) with a copy four times enlarged beside them.\n"
    "--fonts shows the test screen: the fonts of DIR/KVSYS.FNT and the ROM fonts, every icon of DIR,\n"
    "gauges, 3-D panels and the pointer shapes (DIR defaults to the data directory of the build,\n"
    "share/kova beside the program's bin directory).\n"
    "Keys: Space or Right shows the next file, Left the previous one, Esc quits.\n"
    "A file that cannot be shown gets a one-line message on the screen and on the standard error.\n"
    "Options end at \"--\": the arguments after it are file names, even when they begin with \"-\".\n"
    "The status is 1 when none of the files could be shown or DIR is not a directory.";

// share/kova beside the directory the program lies in (build/bin/kvview -> build/share/kova).
std::string DefaultDataDirectory() {
  std::vector<char> buffer(4096);
  // readlink adds no terminating zero, so the string is built from the returned length. On failure
  // the result falls back to a path relative to the current directory.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "share/kova";
  std::string exe(buffer.data(), static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  // The ".." stays in the path: /build/bin/kvview gives /build/bin/../share/kova.
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/../share/kova";
}

}  // namespace

int main(int argc, char** argv) {
  // Any value other than kRun is the exit status itself. Once kRun is returned, each way out of
  // main calls host::Finish first.
  if (const int status =
          host::Start(argc, argv, {"kvview", kUsage, /*takes_operands=*/true, /*own_options=*/"--fonts"});
      status != host::kRun)
    return status;
  // host::Start has refused every other option: what is left is --fonts, "--" and operands.
  std::vector<std::string> files;
  bool fonts = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only the first "--" is dropped; a second one, or a "--fonts" after it, is taken as a file
    // name.
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg == "--fonts") {
      fonts = true;
    } else {
      files.push_back(arg);
    }
  }
  // Viewing needs at least one file, while --fonts takes at most one operand, its directory.
  if ((!fonts && files.empty()) || (fonts && files.size() > 1)) {
    std::fprintf(stderr, "%s\n", kUsage);
    host::Finish();
    return 2;
  }
  int status;
  if (fonts) {
    const std::string dir = files.empty() ? DefaultDataDirectory() : files[0];
    std::error_code ec;
    // With the error_code overload a missing path gives false instead of an exception.
    if (!std::filesystem::is_directory(dir, ec)) {
      std::fprintf(stderr, "kvview: %s: not a directory\n", dir.c_str());
      host::Finish();
      return 1;
    }
    std::string message;
    // A failure here is only reported: the program still waits for Esc, and the status comes from
    // WaitForEsc.
    if (!kvview::ShowTestScreen(dir, message)) std::fprintf(stderr, "kvview: %s\n", message.c_str());
    status = kvview::WaitForEsc();
  } else {
    // A nonzero status means that no file was shown before Esc; a single success is enough for 0.
    status = kvview::RunViewer(files);
    if (status != 0) std::fprintf(stderr, "kvview: none of the files could be shown\n");
  }
  host::Finish();
  return status;
}

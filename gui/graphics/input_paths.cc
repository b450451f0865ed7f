#include "gui/graphics/input_paths.h"

#include "gui/hw/dos_services.h"
#include "gui/hw/keyboard_services.h"

namespace kova {
namespace {

constexpr int16_t kCrowdedBuffer = 12;

PathState g_path;

}  // namespace

int16_t PollKey() {
  if (KbCount() > kCrowdedBuffer) KbFlush();
  if (KbPeek() == 0) {
    if (KbAltDown() == 0) return 0;
    // Alt held: a menu accelerator may follow, or Alt alone is released (which opens the menu bar).
    while (KbPeek() == 0) {
      if (KbAltDown() == 0) return -1;
    }
  }
  return KbPeek();
}

void FlushKeys() {
  while (KbPeek() != 0)
    KbTake();
}

PathState& CurrentPathState() {
  return g_path;
}

void CurrentPath(std::string& path) {
  const int16_t drive = CurrentDrive();
  g_path.DriveLetter = std::string(1, static_cast<char>(drive));
  g_path.Directory = CurrentDirectory(g_path.DriveLetter);
  path = g_path.DriveLetter + ":" + g_path.Directory;
  if (g_path.Directory.size() > 1) path += '\\';
}

}  // namespace kova

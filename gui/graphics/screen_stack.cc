/*
 * Keeps a stack of saved screen rectangles and puts the newest one back on demand. Saving widens
 * the rectangle to whole byte columns, splits it into one or two halves of four planes, and tries
 * expanded memory, then conventional memory, then files. A half passes through a staging area in
 * video memory on its way out and back, and one plane of one half is a part. The level list and
 * the depth are shared state; restoring and clearing work from the top and free what a level
 * holds.
 */
#include "gui/graphics/screen_stack.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "gui/config/kernel_config.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/hw/vga_block.h"
#include "plane_access.h"
#include "platform/drives.h"
#include "platform/pc/bus.h"
#include "screen_files.h"

namespace kova {
namespace {

// 0xAA00 lies 0xA00 paragraphs above 0xA000, and 0xA00 * 16 = 40960; up to the end of the 64 KB
// window 65536 - 40960 = 24576 bytes remain. A 640 x 480 picture needs 80 * 480 = 38400 bytes a
// plane, so the area starts past it.
constexpr uint16_t kStagingSegment = 0xAA00;  // plane offset 40960, 24576 bytes a plane
// Kept below the 24576 bytes of the staging area, since a whole part must fit there at once.
constexpr int kSinglePartLimit = 24000;
constexpr int kMinimumBytes = 64;
constexpr int32_t kConventionalReserve = 20000;
constexpr int64_t kFileReserve = 65536;
constexpr int32_t kEmsPageBytes = 16384;
constexpr int kPlanes = 4;

struct Level {
  int column = 0;         // c1
  int row = 0;            // r1
  int width_bytes = 0;    // W
  int rows_per_part = 0;  // H / parts per plane
  int halves = 1;         // parts per plane
  int part_bytes = 0;     // S
  int data_bytes = 0;     // D
  StackStorage storage = StackStorage::kConventional;
  std::vector<int16_t> blocks;  // one memory block a part
  std::string dos_directory;    // files: the DOS directory, ending in "\"
  std::string host_directory;

  int parts() const { return kPlanes * halves; }
};

std::vector<Level> g_levels;  // index 0 = level 1
int16_t g_depth = 0;

// Under the default rounding mode 11.5 gives 12 and 12.5 gives 12 as well.
int Nearest(double v) {
  return static_cast<int>(std::nearbyint(v));  // halves to the even neighbour
}

std::string PartName(int level, int part) {
  return "~S" + std::to_string(level) + "-" + std::to_string(part) + ".SCR";
}

std::string HostFile(const Level& level, int number, int part) {
  return level.host_directory + "/" + PartName(number, part);
}

// Graphics register 4 is the VGA's read map select. It picks the plane that processor reads see,
// so one staging address yields four different parts.
void SelectReadPlane(int plane) {
  gfx::SetGraphicsRegister(4, static_cast<uint8_t>(plane));
}

// One 16-bit write sets the register index in the low byte and its data in the high byte: mask 4,
// for plane 2, goes out as 0x0402.
void SetMapMask(uint8_t planes) {
  pc::PortOut16(pc::kSequencerIndex, static_cast<uint16_t>(0x02 | (planes << 8)));
}

// Also used on a level that was saved only in part. The number must be the one given at saving,
// because the file names are built from it.
void ReleaseStorage(Level& level, int number) {
  for (const int16_t block : level.blocks)
    MemFree(block);
  level.blocks.clear();
  if (level.storage == StackStorage::kFiles) {
    for (int part = 1; part <= level.parts(); ++part)
      stack_files::Remove(HostFile(level, number, part));
  }
}

// One block of part_bytes for every part, or none at all.
bool AllocateBlocks(Level& level, int16_t mode) {
  for (int part = 0; part < level.parts(); ++part) {
    // MemAlloc gets a local copy, so this call cannot alter the level's own size.
    int32_t size = level.part_bytes;
    const int16_t block = MemAlloc(size, mode);
    if (block == 0) {
      for (const int16_t b : level.blocks)
        MemFree(b);
      level.blocks.clear();
      return false;
    }
    level.blocks.push_back(block);
  }
  return true;
}

bool ExpandedHasRoom(const Level& level) {
  int16_t version = 0, total = 0, free_pages = 0;
  void* frame = nullptr;
  if (EmsInfo(version, total, free_pages, frame) != 0) return false;
  // Rounded up, as a part takes whole pages: 19200 bytes need (19200 + 16383) / 16384 = 2 pages,
  // and eight such parts need 16.
  const int32_t pages_per_part = (level.part_bytes + kEmsPageBytes - 1) / kEmsPageBytes;
  return free_pages >= level.parts() * pages_per_part;
}

// The candidate directories for temporary files: RAMDISK, TEMP, TMP, then the current directory, each
// ending in "\" and with a drive letter.
std::vector<std::string> FileDirectories() {
  const std::string drive(1, static_cast<char>(CurrentDrive()));
  std::vector<std::string> dirs;
  for (const char* name : {"RAMDISK", "TEMP", "TMP"}) {
    const char* value = std::getenv(name);
    std::string dir = TrimSpaces(value != nullptr ? value : "");
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    if (dir.size() < 2 || dir[1] != ':') dir = drive + ":" + dir;
    dirs.push_back(dir);
  }
  dirs.push_back(drive + ":.\\");
  return dirs;
}

bool IsDirectory(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Free bytes where the files go: the file system of the directory itself.
int64_t FreeBytes(const std::string& dos_directory, const std::string& host_directory) {
  // A negative result means the directory's own figure is not available; the drive letter is asked
  // instead.
  const int64_t bytes = DosDiskFreeAt(host_directory);
  if (bytes >= 0) return bytes;
  return DriveFreeSpace(dos_directory.substr(0, 1));
}

// Copies one half of the rectangle into the staging area and from there into the level's storage.
bool SaveHalf(Level& level, int number, int half) {
  // The last argument 0 copies from the screen to the staging area; RestoreHalf passes 1 for the
  // way back. With row 0 and 240 rows a part, half 1 starts at row 240.
  VgaSaveRestoreRect(
      static_cast<int16_t>(level.column), static_cast<int16_t>(level.row + half * level.rows_per_part),
      static_cast<int16_t>(level.width_bytes), static_cast<int16_t>(level.rows_per_part), kStagingSegment, 0);
  bool ok = true;
  for (int plane = 0; plane < kPlanes && ok; ++plane) {
    SelectReadPlane(plane);
    // Parts run plane by plane within a half: half 1, plane 2 is index 6, and its file carries the
    // number 7.
    const int part = half * kPlanes + plane;  // 0-based
    if (level.storage == StackStorage::kFiles) {
      std::vector<uint8_t> bytes(static_cast<size_t>(level.data_bytes));
      pc::MemReadBytes(kStagingSegment, 0, bytes.data(), bytes.size());
      ok = stack_files::WriteImage(HostFile(level, number, part + 1), kStagingSegment, 0, bytes);
    } else {
      auto* block = static_cast<uint8_t*>(MemMap(level.blocks[static_cast<size_t>(part)]));
      if (block == nullptr) {
        ok = false;
      } else {
        pc::MemReadBytes(kStagingSegment, 0, block, static_cast<size_t>(level.part_bytes));
      }
    }
  }
  // Reached after a failed part too, so the read plane is back at 0 either way.
  SelectReadPlane(0);
  return ok;
}

bool SaveAll(Level& level, int number) {
  for (int half = 0; half < level.halves; ++half) {
    if (!SaveHalf(level, number, half)) return false;
  }
  return true;
}

// Copies the parts of one half back through the staging area to the screen; false (the half left as it
// is on the screen) when a part cannot be read back.
bool RestoreHalf(const Level& level, int number, int half) {
  // The loop goes on after a failed part, but the screen copy below needs all four planes; a half
  // with mixed old and new planes would show wrong colours.
  bool ok = true;
  for (int plane = 0; plane < kPlanes; ++plane) {
    const int part = half * kPlanes + plane;
    SetMapMask(static_cast<uint8_t>(1 << plane));
    if (level.storage == StackStorage::kFiles) {
      std::vector<uint8_t> bytes;
      if (stack_files::ReadImage(HostFile(level, number, part + 1), static_cast<size_t>(level.data_bytes),
                                 bytes)) {
        pc::MemWriteBytes(kStagingSegment, 0, bytes.data(), bytes.size());
      } else {
        ok = false;
      }
    } else {
      const auto* block = static_cast<const uint8_t*>(MemMap(level.blocks[static_cast<size_t>(part)]));
      if (block != nullptr) {
        pc::MemWriteBytes(kStagingSegment, 0, block, static_cast<size_t>(level.part_bytes));
      } else {
        ok = false;
      }
    }
  }
  // The loop ends with just plane 3 open to writes; this opens the four planes again.
  SetMapMask(0x0F);
  if (ok) {
    VgaSaveRestoreRect(static_cast<int16_t>(level.column),
                       static_cast<int16_t>(level.row + half * level.rows_per_part),
                       static_cast<int16_t>(level.width_bytes), static_cast<int16_t>(level.rows_per_part),
                       kStagingSegment, 1);
  }
  return ok;
}

int16_t Save(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t max_levels) {
  if (g_depth >= max_levels) return kStackNoFreeLevel;
  const int screen_rows = Screen().ScreenMaxY + 1;
  Level level;
  // Coordinates become byte columns of 8 pixels with a margin. For x1 = 100 and x2 = 200 the first
  // column is 11.5 rounded to 12, the last (exclusive) is 26, so 14 bytes cover pixels 96 to 207.
  level.column = std::max(Nearest(x1 / 8.0 - 1), 0);
  level.row = std::max<int>(y1, 0);
  const int last_column = std::min(Nearest(x2 / 8.0 + 1), 80);
  level.width_bytes = std::min(last_column - level.column, 80);
  const int bottom = std::min(y2 + 2, screen_rows);
  int height = bottom - level.row;
  // An even height splits into two equal halves. Rows 50 to 61 give bottom 63 and height 13, which
  // becomes 14.
  if (height % 2 != 0) ++height;
  height = std::min(height, screen_rows);
  if (level.width_bytes <= 0 || height <= 0) return kStackTooSmall;
  int bytes = level.width_bytes * height;
  const int bytes8 = 8 * Nearest(bytes / 8.0);
  // A size whose nearest multiple of 8 lies below it grows by the character height: 180 gives 176,
  // then 192 with a 16-row font. A size of 182 rounds up to 184 and stays 182.
  if (bytes8 < bytes) bytes = bytes8 + Fonts().CharHeight;
  if (bytes <= kMinimumBytes) return kStackTooSmall;
  // A full 80 x 480 screen has 38400 bytes a plane, so it takes two halves of 240 rows and 19200
  // bytes.
  level.halves = bytes <= kSinglePartLimit ? 1 : 2;
  level.part_bytes = bytes / level.halves;
  level.rows_per_part = height / level.halves;
  level.data_bytes = level.width_bytes * level.rows_per_part;
  const int number = g_depth + 1;

  HideMouse();
  bool saved = false;
  if (ExpandedHasRoom(level) && AllocateBlocks(level, kMemExpandedOnly)) {
    level.storage = StackStorage::kExpanded;
    saved = SaveAll(level, number);
    if (!saved) ReleaseStorage(level, number);
  }
  // The size is for one plane, hence the factor 4. A full screen needs 153600 bytes plus the
  // reserve, so more than 173600 must be free.
  if (!saved && 4 * static_cast<int64_t>(bytes) < int64_t{MemFreeConventional()} - kConventionalReserve &&
      AllocateBlocks(level, kMemConventionalOnly)) {
    level.storage = StackStorage::kConventional;
    saved = SaveAll(level, number);
    if (!saved) ReleaseStorage(level, number);
  }
  if (!saved) {
    level.storage = StackStorage::kFiles;
    // The first directory that takes the whole set of parts wins. Resolving, the directory test
    // and the space test come first, so nothing is written to an unsuitable place.
    for (const std::string& dir : FileDirectories()) {
      std::string host;
      if (platform::ResolvePath(dir, host) != platform::dos_error::kNone || !IsDirectory(host)) continue;
      if (FreeBytes(dir, host) < 4 * static_cast<int64_t>(bytes) + kFileReserve) continue;
      level.dos_directory = dir;
      level.host_directory = host;
      saved = SaveAll(level, number);
      if (saved) break;
      ReleaseStorage(level, number);  // only our own files are removed; try the next directory
    }
  }
  ShowMouse();
  if (!saved) return kStackNoStorage;
  // The list was sized by an earlier max_levels; a later call with a larger limit can go beyond
  // it.
  if (g_levels.size() < static_cast<size_t>(number)) g_levels.resize(static_cast<size_t>(number));
  g_levels[static_cast<size_t>(number - 1)] = std::move(level);
  g_depth = static_cast<int16_t>(number);
  return 0;
}

int16_t Restore() {
  if (g_depth <= 0) return kStackEmpty;
  const int number = g_depth;
  Level& level = g_levels[static_cast<size_t>(number - 1)];
  HideMouse();
  bool complete = true;
  // RestoreHalf stands before the && so that the second half is still tried after the first has
  // failed.
  for (int half = 0; half < level.halves; ++half)
    complete = RestoreHalf(level, number, half) && complete;
  ShowMouse();
  // The level is popped even when its picture came back incomplete, so the next restore takes the
  // level below.
  ReleaseStorage(level, number);
  level = Level{};
  g_depth = static_cast<int16_t>(number - 1);
  // A part that vanished or was replaced (a temporary file deleted by someone else) is reported.
  return complete ? 0 : kStackEmpty;
}

}  // namespace

// A mode other than save or restore returns 0 and leaves the depth as it is.
int16_t ScreenStack(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& max_levels, int16_t& mode) {
  if (g_levels.empty() && max_levels > 0) g_levels.resize(static_cast<size_t>(max_levels));
  if (mode == kStackSave) return Save(x1, y1, x2, y2, max_levels);
  if (mode == kStackRestore) return Restore();
  return 0;
}

int16_t ScreenStackDepth() {
  return g_depth;
}

// Levels count from 1 at the bottom of the stack. On false, info is left untouched.
bool ScreenStackLevel(int level, StackLevelInfo& info) {
  if (level < 1 || level > g_depth) return false;
  const Level& l = g_levels[static_cast<size_t>(level - 1)];
  info = {l.storage, l.parts(), l.part_bytes, l.data_bytes, l.dos_directory};
  return true;
}

// Drops the saved levels without drawing them. The list keeps its length, so later saves reuse the
// slots.
void ScreenStackClear() {
  for (int number = g_depth; number >= 1; --number) {
    ReleaseStorage(g_levels[static_cast<size_t>(number - 1)], number);
    g_levels[static_cast<size_t>(number - 1)] = Level{};
  }
  g_depth = 0;
}

}  // namespace kova

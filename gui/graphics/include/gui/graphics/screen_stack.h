// The screen save and restore stack: rectangles of the screen saved level by level (last in, first out)
// through the off-screen staging area of the video memory (segment AA00h, plane offset 40960, 24576 bytes
// a plane), kept in expanded memory, conventional memory or temporary files, in that order of preference.
//
// A save of (x1, y1)-(x2, y2) covers byte columns c1 = round(x1 / 8 - 1) (at least 0) to c2 = round(x2 / 8
// + 1) (at most 80), W = c2 - c1 bytes, and rows r1 = max(y1, 0) to r2 = min(y2 + 2, ScreenMaxY + 1), H =
// r2 - r1 made even. B = W * H bytes a plane (rounded up by CharHeight when not a multiple of 8); one part
// a plane when B <= 24000, else two (the upper and the lower half); part size S = B / parts; the rows of a
// part are D = W * (H / parts) bytes of the staging area.
//
// Temporary files are "~S" + level + "-" + part + ".SCR" (parts 1-4: planes 0-3 of the upper half, 5-8 of
// the lower) in the first of RAMDISK, TEMP, TMP and the current directory whose drive has room, in the
// memory-image layout: FDh, segment AA00h, offset 0, count D (16-bit little-endian each), then the D bytes.
// They are created exclusively and owner-only, never through a symbolic link; a stale file of the same name
// is removed only when it is a regular file of this user, otherwise that directory is passed over.
#pragma once

#include <cstdint>
#include <string_view>

namespace kova {

inline constexpr int16_t kStackNoFreeLevel = 67;
inline constexpr int16_t kStackTooSmall = 7;  // 64 bytes a plane or less
inline constexpr int16_t kStackNoStorage = 61;
inline constexpr int16_t kStackEmpty = 53;

inline constexpr int16_t kStackSave = 0;
inline constexpr int16_t kStackRestore = -1;

// mode 0 saves the rectangle as a new level, -1 restores the newest level and frees it, any other mode does
// nothing (0). Results: 0, 67 all maxLevels levels in use, 7 a rectangle too small, 61 no storage with
// room, 53 a restore with no level saved. A failed save leaves the screen and the depth as they were.
int16_t ScreenStack(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& max_levels, int16_t& mode);

// Where the parts of a level are kept.
enum class StackStorage { kExpanded, kConventional, kFiles };

struct StackLevelInfo {
  StackStorage storage;
  int parts;                   // 4 or 8
  int part_bytes;              // S
  int data_bytes;              // D
  std::string_view directory;  // the DOS directory of the files (kFiles)
};

// Levels in use, and a description of level 1..depth (for tests and diagnostics); false for another number.
int16_t ScreenStackDepth();
bool ScreenStackLevel(int level, StackLevelInfo& info);

// Frees every level without restoring it (tests, and a program that starts over).
void ScreenStackClear();

}  // namespace kova

// Keyboard polling for the controls, and the current path.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// The next key without taking it (the character code, or minus the scan code of an extended key); 0 when
// none waits and Alt is up. A buffer with more than 12 keys is emptied first. While Alt is held without a
// key, waits: the key when one arrives, -1 when Alt is released without one.
int16_t PollKey();

// Reads keys until none is left.
void FlushKeys();

// The drive letter and directory that CurrentPath found last.
struct PathState {
  std::string DriveLetter;  // "C"
  std::string Directory;    // "\" or "\GUI\DATA"
};
PathState& CurrentPathState();

// path := drive letter, ":" and the current directory of that drive, with "\" appended below the root
// ("C:\", "C:\GUI\DATA\").
void CurrentPath(std::string& path);

}  // namespace kova

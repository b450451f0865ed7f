// The input scripts of the hosts: one command a line, "#" starts a comment.
//
//   wait N                  let N clock ticks pass with no input
//   mouse X Y               move the pointer (screen pixels)
//   down left|right         press a button;  up left|right  releases it
//   click X Y [left|right]  move, press, hold for 2 ticks, release
//   dblclick X Y            two such clicks 2 ticks apart
//   key NAME                press and release one key (see KeyFromName)
//   type TEXT               one key per character of TEXT (the rest of the line, taken as written)
//   alt down|up             hold or release Alt
//   snap FILE.png           write the visible screen (without the pointer) as a PNG
//   expect-pixel X Y C      stop with status 4 unless the pixel's attribute is C (0-15)
//   quit                    end the program as closing the window would
//
// A script is parsed completely before the program starts, into a flat list of actions (a click becomes
// move, press, wait, release), so that an error is reported with its line number at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_names.h"

namespace host {

inline constexpr int kLeftButton = 1;   // bit 0 of the mouse driver's button state
inline constexpr int kRightButton = 2;  // bit 1

enum class ActionKind {
  kMouse,        // x, y
  kButtonDown,   // button
  kButtonUp,     // button
  kKey,          // key
  kAlt,          // down
  kWait,         // ticks
  kSnap,         // path
  kExpectPixel,  // x, y, attribute
  kQuit,
};

struct ScriptAction {
  ActionKind kind = ActionKind::kQuit;
  int line = 0;  // 1-based line of the command in the script
  int x = 0, y = 0;
  int button = 0;
  bool down = false;
  KeyStroke key;
  uint32_t ticks = 0;
  int attribute = 0;
  std::string path;
};

// Parses a whole script. On an error returns false with "SOURCE:LINE: message" in error.
bool ParseScript(std::string_view text, std::string_view source_name, std::vector<ScriptAction>& actions,
                 std::string& error);

// Reads and parses the file at path (errors as above, or "cannot read script FILE: reason").
bool LoadScript(const std::string& path, std::vector<ScriptAction>& actions, std::string& error);

}  // namespace host

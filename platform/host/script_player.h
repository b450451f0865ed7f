// Plays a parsed script into the machine, one step per poll of the program: each poll delivers at most
// one input (a pointer move, a button change, a key, Alt), after carrying out the snapshots and pixel
// checks that precede it; a wait lets its ticks pass on the given clock before anything further happens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script.h"

namespace host {

// What a script drives: the machine's input and its visible screen.
class ScriptTarget {
 public:
  virtual ~ScriptTarget() = default;
  virtual void MouseMotion(int x, int y) = 0;
  virtual void MouseButtons(int buttons) = 0;
  virtual void KeyboardPress(uint8_t scan_code, uint8_t character) = 0;
  virtual void KeyboardSetAlt(bool down) = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual uint8_t PixelAttribute(int x, int y) = 0;
  virtual void RenderScreen(std::vector<uint32_t>& rgb) = 0;
};

// Exit statuses of a scripted run.
inline constexpr int kExitScriptError = 2;      // a bad script, or a snapshot that cannot be written
inline constexpr int kExitScriptExhausted = 3;  // the program kept waiting after the script ended
inline constexpr int kExitPixelMismatch = 4;    // an expect-pixel found another attribute

struct StepResult {
  bool input = false;  // an input was delivered in this step
  bool stop = false;   // the program must end now with exit_status
  int exit_status = 0;
  std::string message;  // why, for the standard error (empty for quit)
};

class ScriptPlayer {
 public:
  ScriptPlayer(std::vector<ScriptAction> actions, ScriptTarget& target);

  // One poll at time now_ns (monotonic nanoseconds of the clock the waits are measured on).
  StepResult Step(uint64_t now_ns);

  // Every action has been carried out.
  bool Exhausted() const { return next_ >= actions_.size(); }

 private:
  bool Snap(const ScriptAction& action, StepResult& result);
  bool ExpectPixel(const ScriptAction& action, StepResult& result);

  std::vector<ScriptAction> actions_;
  ScriptTarget& target_;
  size_t next_ = 0;
  bool waiting_ = false;
  uint64_t wait_until_ns_ = 0;
  int buttons_ = 0;
  bool alt_ = false;
};

// Nanoseconds of n BIOS ticks.
uint64_t TicksToNanoseconds(uint32_t ticks);

}  // namespace host

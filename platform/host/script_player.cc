#include "script_player.h"

#include "platform/clock.h"
#include "png_writer.h"

namespace host {

uint64_t TicksToNanoseconds(uint32_t ticks) {
  return static_cast<uint64_t>(static_cast<double>(ticks) * 1e9 / platform::kTicksPerSecond + 0.5);
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> actions, ScriptTarget& target)
    : actions_(std::move(actions)), target_(target) {}

StepResult ScriptPlayer::Step(uint64_t now_ns) {
  StepResult result;
  while (next_ < actions_.size()) {
    const ScriptAction& action = actions_[next_];
    switch (action.kind) {
      case ActionKind::kWait:
        if (!waiting_) {
          waiting_ = true;
          wait_until_ns_ = now_ns + TicksToNanoseconds(action.ticks);
        }
        if (now_ns < wait_until_ns_) return result;
        waiting_ = false;
        ++next_;
        continue;
      case ActionKind::kSnap:
        ++next_;
        if (!Snap(action, result)) return result;
        continue;
      case ActionKind::kExpectPixel:
        ++next_;
        if (!ExpectPixel(action, result)) return result;
        continue;
      case ActionKind::kQuit:
        ++next_;
        result.stop = true;
        result.exit_status = 0;
        return result;
      case ActionKind::kMouse:
        target_.MouseMotion(action.x, action.y);
        break;
      case ActionKind::kButtonDown:
        buttons_ |= action.button;
        target_.MouseButtons(buttons_);
        break;
      case ActionKind::kButtonUp:
        buttons_ &= ~action.button;
        target_.MouseButtons(buttons_);
        break;
      case ActionKind::kKey: {
        const KeyStroke key = alt_ ? WithAlt(action.key) : action.key;
        target_.KeyboardPress(key.scan_code, key.character);
        break;
      }
      case ActionKind::kAlt:
        alt_ = action.down;
        target_.KeyboardSetAlt(alt_);
        break;
    }
    ++next_;
    result.input = true;
    return result;
  }
  return result;
}

bool ScriptPlayer::Snap(const ScriptAction& action, StepResult& result) {
  std::vector<uint32_t> rgb;
  target_.RenderScreen(rgb);
  std::string error;
  if (WritePng(action.path, target_.ScreenWidth(), target_.ScreenHeight(), rgb, error)) return true;
  result.stop = true;
  result.exit_status = kExitScriptError;
  result.message = "script line " + std::to_string(action.line) + ": snap: " + error;
  return false;
}

bool ScriptPlayer::ExpectPixel(const ScriptAction& action, StepResult& result) {
  const int width = target_.ScreenWidth();
  const int height = target_.ScreenHeight();
  const std::string where = "script line " + std::to_string(action.line) + ": expect-pixel: pixel (" +
                            std::to_string(action.x) + ", " + std::to_string(action.y) + ")";
  if (action.x >= width || action.y >= height) {
    result.message = where + " is outside the " + std::to_string(width) + " x " + std::to_string(height) +
                     " screen, expected attribute " + std::to_string(action.attribute);
  } else {
    const int found = target_.PixelAttribute(action.x, action.y);
    if (found == action.attribute) return true;
    result.message = where + ": expected attribute " + std::to_string(action.attribute) + ", found " +
                     std::to_string(found);
  }
  result.stop = true;
  result.exit_status = kExitPixelMismatch;
  return false;
}

}  // namespace host

// The host that shows the stand-in PC in an SDL2 window: the visible screen through the palette, scaled
// by a whole factor, with the mouse driver's pointer drawn over it; the window's keys and mouse feed the
// BIOS keyboard buffer and the mouse driver; the sound player's notes are played as square waves.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless_host.h"
#include "platform/pc/host_link.h"
#include "pointer_overlay.h"
#include "script_player.h"

namespace host {

struct WindowOptions {
  std::string title;
  int scale = 2;
  bool fullscreen = false;
};

class WindowHost final : public pc::HostLink {
 public:
  // At most this many presents a second.
  static constexpr uint64_t kMinPresentIntervalNs = 1'000'000'000ull / 60;

  // Opens the window (and, on the first note, the audio device). script: the actions of --script.
  static std::unique_ptr<WindowHost> Open(const WindowOptions& options, std::vector<ScriptAction> script,
                                          std::string& error, StopFunction stop = StopProgram);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void Poll() override;
  void PlayNotes(std::string_view notes) override;

  // Called by Xlib's I/O error handler when the display connection broke: ends the program with status
  // 1 and a message; nothing of SDL is called again.
  void DisplayLost();

 private:
  WindowHost(const WindowOptions& options, std::vector<ScriptAction> script, StopFunction stop);

  // Handles one event; true when it was input for the program.
  bool HandleEvent(const SDL_Event& event);
  void UpdateModifiers(Uint16 mod);
  void PresentIfDue();
  bool Present();
  void Layout();
  // Moves the window of this size to the middle of its screen, or to its top left corner when larger.
  void PlaceWholeOnScreen(int width, int height);
  void Stop(int status, const std::string& message);
  void OpenAudio();

  WindowOptions options_;
  ScriptPlayer player_;
  StopFunction stop_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  SDL_Rect target_{};  // where the screen lands in the window
  int shown_scale_ = 1;
  std::vector<uint32_t> frame_;

  uint64_t shown_generation_ = 0;
  std::optional<pc::PointerView> shown_pointer_;
  bool redraw_ = true;
  uint64_t last_present_ns_ = 0;

  int buttons_ = 0;
  bool alt_ = false, shift_ = false, ctrl_ = false;
  bool stopped_ = false;
  bool display_lost_ = false;
  bool handlers_installed_ = false;

  bool audio_tried_ = false;
  SDL_AudioDeviceID audio_ = 0;
  int audio_rate_ = 0;
};

}  // namespace host

#include "window_host.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine_target.h"
#include "platform/clock.h"
#include "platform/pc/sound.h"
#include "sdl_keys.h"
#include "square_wave.h"

namespace host {
namespace {

bool SamePointer(const pc::PointerView& a, const pc::PointerView& b) {
  return a.visible == b.visible && a.x == b.x && a.y == b.y && a.hot_x == b.hot_x && a.hot_y == b.hot_y &&
         std::equal(a.screen_mask, a.screen_mask + 16, b.screen_mask) &&
         std::equal(a.cursor_mask, a.cursor_mask + 16, b.cursor_mask);
}

int ButtonBit(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

constexpr int kAudioRate = 22050;

// How the window host ends when the system asks it to, or when its display goes away.
//
// SIGTERM and SIGINT count as closing the window: the handler only notes the signal, and the next poll
// ends the program through the normal exit path. A program that does not poll again within
// kEndWithinSeconds (busy elsewhere, or stuck in its clean-up) is ended at once by SIGALRM, as is one
// that gets the signal a second time. When the X server's connection breaks, Xlib calls the I/O error
// handler from inside the call that found it broken: the host reports it and leaves with status 1,
// and its own clean-up then skips every SDL call (each would wait on the dead connection).
//
// Process-wide, because signal handlers and the Xlib callback can reach nothing else; one window host
// exists at a time.
constexpr unsigned kEndWithinSeconds = 3;
volatile std::sig_atomic_t stop_signal = 0;  // the signal that asked the program to end, 0 = none
WindowHost* current_host = nullptr;          // the host of the I/O error handler
struct sigaction previous_term {
}, previous_int{}, previous_alarm{};
XIOErrorHandler previous_io_handler = nullptr;
char message_prefix[96] = "";  // "PROGRAM: ", set before the handlers are installed

// Only write(2) here: the callers are signal handlers.
void WriteToStderr(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, message_prefix, std::strlen(message_prefix));
  ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void OnEndTimeout(int) {
  WriteToStderr("the program did not end within 3 seconds of being asked to: ended without clean-up\n");
  _exit(1);
}

void OnStopSignal(int signal_number) {
  if (stop_signal != 0) {
    WriteToStderr("asked again to end: ended without clean-up\n");
    _exit(1);
  }
  stop_signal = signal_number;
  alarm(kEndWithinSeconds);
}

int OnDisplayLost(Display*) {
  if (current_host != nullptr) current_host->DisplayLost();
  // Only reached when the stop function returns (in tests): Xlib ends the process after this returns.
  return 0;
}

void InstallStopHandlers(const std::string& program) {
  std::snprintf(message_prefix, sizeof message_prefix, "%s: ", program.c_str());
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previous_term);
  sigaction(SIGINT, &action, &previous_int);
  action.sa_handler = OnEndTimeout;
  sigaction(SIGALRM, &action, &previous_alarm);
}

void RemoveStopHandlers() {
  alarm(0);
  sigaction(SIGTERM, &previous_term, nullptr);
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGALRM, &previous_alarm, nullptr);
  stop_signal = 0;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::vector<ScriptAction> script,
                                             std::string& error, StopFunction stop) {
  // The host handles SIGTERM and SIGINT itself (above): SDL would only queue a quit event that nobody
  // reads while the program does not poll.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that draw nowhere; a window no one can see is refused
  // unless such a driver was asked for by name (SDL_VIDEODRIVER).
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      std::getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "cannot open the window: no display (DISPLAY is not set)";
    return nullptr;
  }
  std::unique_ptr<WindowHost> host(new WindowHost(options, std::move(script), std::move(stop)));
  const int scale = std::max(1, options.scale);
  const Uint32 flags = SDL_WINDOW_SHOWN | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  int width = pc::ScreenWidth() * scale, height = pc::ScreenHeight() * scale;
  SDL_DisplayMode desktop{};
  if (options.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    // Created at the desktop's size, so that the window covers the screen even where no window manager
    // acts on the full-screen request.
    width = desktop.w;
    height = desktop.h;
  }
  host->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
  if (host->window_ == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
  if (host->renderer_ == nullptr)
    host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
  if (host->renderer_ == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  // The programs draw their own pointer through the mouse driver, and read keys, not text.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StopTextInput();
  host->Layout();
  if (host->texture_ == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  if (driver == "x11") {
    current_host = host.get();
    previous_io_handler = XSetIOErrorHandler(OnDisplayLost);
  }
  InstallStopHandlers(options.title);
  host->handlers_installed_ = true;
  host->Present();
  return host;
}

void WindowHost::DisplayLost() {
  display_lost_ = true;
  stopped_ = true;
  // The clean-up on the way out must not wait on anything either.
  alarm(kEndWithinSeconds);
  stop_(1, options_.title + ": the connection to the display was lost");
}

WindowHost::WindowHost(const WindowOptions& options, std::vector<ScriptAction> script, StopFunction stop)
    : options_(options), player_(std::move(script), MachineTarget()), stop_(std::move(stop)) {}

WindowHost::~WindowHost() {
  if (current_host == this) {
    current_host = nullptr;
    if (!display_lost_) XSetIOErrorHandler(previous_io_handler);
  }
  if (handlers_installed_) RemoveStopHandlers();
  // Every SDL call would wait on the dead connection: the process ends without them.
  if (display_lost_) return;
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | (audio_tried_ ? SDL_INIT_AUDIO : 0));
  SDL_Quit();
}

void WindowHost::Poll() {
  if (stopped_) return;
  if (stop_signal != 0) {
    // SIGTERM or SIGINT: as if the window had been closed.
    Stop(0, {});
    return;
  }
  StepResult step = player_.Step(platform::MonotonicNanoseconds());
  if (step.stop) {
    Stop(step.exit_status, step.message);
    return;
  }
  bool input = step.input;
  SDL_Event event;
  bool have_event = SDL_PollEvent(&event) != 0;
  if (!have_event && !input) {
    // Nothing new: sleep about 1 ms so that a program polling in a loop does not spin; what arrives
    // meanwhile is read at the next poll. (Waiting in SDL_WaitEventTimeout instead reads the window
    // system's queue several times per wait, which doubles the cost of an idle poll.)
    PresentIfDue();
    SDL_Delay(1);
    return;
  }
  while (have_event && !stopped_) {
    if (HandleEvent(event)) {
      input = true;
      // One button change a poll, so that the program sees a quick click's press before its release.
      if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) break;
    }
    have_event = SDL_PollEvent(&event) != 0;
  }
  if (!stopped_) PresentIfDue();
}

bool WindowHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      Stop(0, {});
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while another window had the focus never reach this one.
        if (alt_) pc::KeyboardSetAlt(alt_ = false);
        if (shift_) pc::KeyboardSetShift(shift_ = false);
        if (ctrl_) pc::KeyboardSetCtrl(ctrl_ = false);
      }
      redraw_ = true;
      return false;
    case SDL_KEYDOWN: {
      // The event's modifiers already include (on a press) or exclude (on a release) its own key.
      UpdateModifiers(event.key.keysym.mod);
      std::optional<KeyStroke> key = TranslateKey(event.key.keysym.sym, event.key.keysym.mod);
      if (key) pc::KeyboardPress(key->scan_code, key->character);
      return true;
    }
    case SDL_KEYUP:
      UpdateModifiers(event.key.keysym.mod);
      return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int window_x = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
      const int window_y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
      const int x = std::clamp((window_x - target_.x) / shown_scale_, 0, texture_width_ - 1);
      const int y = std::clamp((window_y - target_.y) / shown_scale_, 0, texture_height_ - 1);
      pc::MouseMotion(x, y);
      if (event.type != SDL_MOUSEMOTION) {
        const int bit = ButtonBit(event.button.button);
        buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? buttons_ | bit : buttons_ & ~bit;
        pc::MouseButtons(buttons_);
      }
      return true;
    }
    default:
      return false;
  }
}

void WindowHost::UpdateModifiers(Uint16 mod) {
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if (alt != alt_) pc::KeyboardSetAlt(alt_ = alt);
  if (shift != shift_) pc::KeyboardSetShift(shift_ = shift);
  if (ctrl != ctrl_) pc::KeyboardSetCtrl(ctrl_ = ctrl);
}

void WindowHost::PresentIfDue() {
  const uint64_t generation = pc::ScreenGeneration();
  const pc::PointerView pointer = pc::Pointer();
  const bool changed =
      redraw_ || generation != shown_generation_ || !shown_pointer_ || !SamePointer(*shown_pointer_, pointer);
  if (!changed) return;
  const uint64_t now = platform::HostClock().MonotonicNanoseconds();
  if (last_present_ns_ != 0 && now - last_present_ns_ < kMinPresentIntervalNs) return;
  Present();
}

bool WindowHost::Present() {
  Layout();
  if (texture_ == nullptr) return false;
  // Read the generation and the pointer before the pixels: a change while drawing shows next time.
  shown_generation_ = pc::ScreenGeneration();
  shown_pointer_ = pc::Pointer();
  redraw_ = false;
  last_present_ns_ = platform::HostClock().MonotonicNanoseconds();
  pc::RenderScreen(frame_);
  if (frame_.size() != static_cast<size_t>(texture_width_) * static_cast<size_t>(texture_height_))
    return false;
  if (shown_pointer_->visible) {
    std::array<uint32_t, 16> colours{};
    for (uint8_t value = 0; value < 16; ++value)
      colours[value] = pc::PixelColour(value);
    DrawPointer(*shown_pointer_, texture_width_, texture_height_, pc::PixelAttribute, colours, frame_);
  }
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), texture_width_ * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target_);
  SDL_RenderPresent(renderer_);
  return true;
}

void WindowHost::Layout() {
  const int width = pc::ScreenWidth();
  const int height = pc::ScreenHeight();
  if (texture_ == nullptr || width != texture_width_ || height != texture_height_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    texture_width_ = width;
    texture_height_ = height;
    // A mode change resizes the window to keep the scale (a full screen keeps its size), and places it
    // again: centred for the old size, the grown window could reach past the screen's edge.
    if (!options_.fullscreen) {
      SDL_SetWindowSize(window_, width * options_.scale, height * options_.scale);
      PlaceWholeOnScreen(width * options_.scale, height * options_.scale);
    }
  }
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  shown_scale_ = std::max(1, std::min(output_width / width, output_height / height));
  if (!options_.fullscreen) shown_scale_ = std::min(shown_scale_, std::max(1, options_.scale));
  target_.w = width * shown_scale_;
  target_.h = height * shown_scale_;
  target_.x = std::max(0, (output_width - target_.w) / 2);
  target_.y = std::max(0, (output_height - target_.h) / 2);
}

void WindowHost::PlaceWholeOnScreen(int width, int height) {
  SDL_Rect bounds{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 && SDL_GetDisplayBounds(display, &bounds) != 0)
    return;
  // Centred where it fits; a window larger than the screen keeps its top left corner on it.
  const int x = bounds.x + std::max(0, (bounds.w - width) / 2);
  const int y = bounds.y + std::max(0, (bounds.h - height) / 2);
  SDL_SetWindowPosition(window_, x, y);
}

void WindowHost::Stop(int status, const std::string& message) {
  stopped_ = true;
  stop_(status == 0 ? NormalEndStatus() : status, message);
}

void WindowHost::OpenAudio() {
  audio_tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound on this machine: play nothing
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) return;
  audio_rate_ = have.freq;
  SDL_PauseAudioDevice(audio_, 0);
}

void WindowHost::PlayNotes(std::string_view notes) {
  if (!audio_tried_) OpenAudio();
  if (audio_ == 0) return;
  std::vector<Tone> tones;
  for (const pc::Tone& tone : pc::ParseNotes(notes))
    tones.push_back({tone.frequency_hz, tone.duration_ms / 1000});
  const std::vector<int16_t> samples = SquareWave(tones, audio_rate_);
  if (samples.empty()) return;
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

}  // namespace host

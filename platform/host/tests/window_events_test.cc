// The window host's input in the test's own process, on an Xvfb of its own: SDL events pushed into the
// window's queue arrive at the keyboard BIOS and the mouse driver as a program reads them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/session.h"
#include "platform/pc/bus.h"
#include "process_runner.h"

// The system libraries SDL loads for the X display (D-Bus among them) keep allocations until the
// process ends, which the sanitizer build's leak check would report; this process only runs the window,
// so its leak check is off. Every other test executable keeps it.
extern "C" int __lsan_is_turned_off() {
  return 1;
}

namespace host {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing::VirtualDisplay>();
    if (!display_->Running()) {
      GTEST_SKIP() << "no display server could be started (" << display_->Problem()
                   << "); the window host is not tested";
    }
    setenv("DISPLAY", display_->Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string args[] = {"window_events_test", "--scale", "2"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    int argc = 3;
    ASSERT_EQ(Start(argc, argv, {"window_events_test", ""}), kRun);
    Call(0x10, 0x0012);  // mode 12h
    Call(0x33, 0x0000);  // mouse reset
    // Let the window system's own events of the new window (exposure, the pointer entering it) pass
    // before the test pushes its own.
    const Uint64 quiet_until = SDL_GetTicks64() + 500;
    while (SDL_GetTicks64() < quiet_until)
      Call(0x33, 0x0003);
  }
  void TearDown() override {
    Finish();
    display_.reset();
  }

  static pc::Registers Call(uint8_t number, uint16_t ax) {
    pc::Registers r;
    r.ax = ax;
    pc::CallInterrupt(number, r);
    return r;
  }

  static void PushMouse(Uint32 type, int x, int y, Uint8 button = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.x = x;
      event.button.y = y;
      event.button.button = button;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  static void PushKey(SDL_Keycode sym, Uint16 mod, Uint32 type = SDL_KEYDOWN) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  std::unique_ptr<testing::VirtualDisplay> display_;
};

TEST_F(WindowEventsTest, MouseEventsArriveInScreenPixelsOneButtonChangeAPoll) {
  PushMouse(SDL_MOUSEMOTION, 141, 101);  // window pixels at scale 2
  pc::Registers state = Call(0x33, 0x0003);
  EXPECT_EQ(state.cx, 70);
  EXPECT_EQ(state.dx, 50);
  EXPECT_EQ(state.bx, 0);

  // A quick click: press and release wait in the queue together; the program still sees the press.
  PushMouse(SDL_MOUSEBUTTONDOWN, 401, 301, SDL_BUTTON_LEFT);
  PushMouse(SDL_MOUSEBUTTONUP, 401, 301, SDL_BUTTON_LEFT);
  PushMouse(SDL_MOUSEBUTTONDOWN, 401, 301, SDL_BUTTON_RIGHT);
  const uint16_t expected_buttons[] = {1, 0, 2};
  for (uint16_t buttons : expected_buttons) {
    state = Call(0x33, 0x0003);
    EXPECT_EQ(state.bx, buttons);
    EXPECT_EQ(state.cx, 200);
    EXPECT_EQ(state.dx, 150);
  }
}

TEST_F(WindowEventsTest, KeysArriveAsTheBiosStoresThem) {
  PushKey(SDLK_a, KMOD_LSHIFT);
  PushKey(SDLK_TAB, KMOD_LSHIFT);
  PushKey(SDLK_RETURN, KMOD_NONE);
  PushKey(SDLK_x, KMOD_LCTRL);
  PushKey(SDLK_LSHIFT, KMOD_LSHIFT);  // a modifier alone stores nothing
  PushKey(SDLK_F12, KMOD_NONE);
  const uint16_t expected[] = {0x1E41, 0x0F00, 0x1C0D, 0x2D18, 0x8600};
  for (uint16_t key : expected) {
    pc::Registers r = Call(0x16, 0x1000);  // wait for a key and take it (extended service)
    EXPECT_EQ(r.ax, key) << std::hex << r.ax;
  }
  EXPECT_NE(Call(0x16, 0x0100).flags & pc::kZeroFlag, 0) << "no key is left";
}

TEST_F(WindowEventsTest, ModifierKeysSetTheKeyboardFlags) {
  // Keyboard flags at 0040:0017: bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl, bit 3 Alt.
  struct Step {
    SDL_Keycode sym;
    Uint16 mod;
    Uint32 type;
    bool alt, ctrl, shift;
  } steps[] = {
      {SDLK_LALT, KMOD_LALT, SDL_KEYDOWN, true, false, false},
      {SDLK_LCTRL, KMOD_LALT | KMOD_LCTRL, SDL_KEYDOWN, true, true, false},
      {SDLK_LALT, KMOD_LCTRL, SDL_KEYUP, false, true, false},
      {SDLK_RSHIFT, KMOD_LCTRL | KMOD_RSHIFT, SDL_KEYDOWN, false, true, true},
      {SDLK_LCTRL, KMOD_RSHIFT, SDL_KEYUP, false, false, true},
      {SDLK_RSHIFT, KMOD_NONE, SDL_KEYUP, false, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(SDL_GetKeyName(step.sym));
    PushKey(step.sym, step.mod, step.type);
    Call(0x16, 0x0100);  // a poll
    const uint8_t flags = pc::MemRead8(0x40, 0x17);
    EXPECT_EQ((flags & 0x08) != 0, step.alt);
    EXPECT_EQ((flags & 0x04) != 0, step.ctrl);
    EXPECT_EQ((flags & 0x03) != 0, step.shift);
  }
  EXPECT_NE(Call(0x16, 0x0100).flags & pc::kZeroFlag, 0) << "modifiers alone store no key";
}

}  // namespace
}  // namespace host

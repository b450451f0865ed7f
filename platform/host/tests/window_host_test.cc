// The window host on a real X server (Xvfb of our own): the test program's picture in the window and in
// a scripted snapshot, the window closed by the system ending the program cleanly, and the idle program
// costing little processor time. Skipped only when no display server can be started at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "png_reader.h"
#include "process_runner.h"

namespace host::testing {
namespace {

constexpr uint32_t kRed = 0xAA0000, kGreen = 0x00AA00, kMagenta = 0xAA00AA, kYellow = 0xFFFF55;
constexpr uint32_t kWhite = 0xFFFFFF;

class WindowHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new VirtualDisplay(); }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    if (!display_->Running()) {
      GTEST_SKIP() << "no display server could be started (" << display_->Problem()
                   << "); the window host is not tested";
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("window_host_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  StartedProcess Start(const std::string& script, std::vector<std::string> args = {},
                       std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy"}) {
    if (!script.empty()) {
      std::ofstream(Path("input.script")) << script;
      args.insert(args.end(), {"--script", Path("input.script")});
    }
    ProcessSetup setup;
    // No sound device is needed (the dummy driver by default): without one the host plays nothing. In
    // the sanitizer build the leak check is off for the window runs: the system libraries SDL loads for
    // the X display (D-Bus among them) keep allocations to the end of the process. The headless runs of
    // the same program keep the check.
    const VirtualDisplay& display = own_display_ != nullptr ? *own_display_ : *display_;
    setup.environment = {"DISPLAY=" + display.Display(), "HOST_TEST_EXIT_MARK=" + Path("exit.mark"),
                         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    setup.directory = dir_.string();
    return StartProcess(ExecutableDirectory() + "/host_test_program", args, setup);
  }

  bool WaitForFile(const std::string& name, double timeout_s) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(dir_ / name) && std::filesystem::file_size(dir_ / name) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The window's place and size on the screen, as the X server reports them (xwininfo).
  struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
  };
  Geometry WindowGeometry(const VirtualDisplay& display) const {
    const std::string out = Path("xwininfo.txt");
    const std::string command =
        "xwininfo -display " + display.Display() + " -name host_test_program > " + out + " 2>&1";
    Geometry g;
    if (std::system(command.c_str()) != 0) return g;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      const auto value = [&](const char* label, int& field) {
        if (const size_t at = line.find(label); at != std::string::npos)
          field = std::stoi(line.substr(at + std::strlen(label)));
      };
      value("Absolute upper-left X:", g.x);
      value("Absolute upper-left Y:", g.y);
      value("Width:", g.width);
      value("Height:", g.height);
    }
    return g;
  }

  static VirtualDisplay* display_;
  const VirtualDisplay* own_display_ = nullptr;  // a test's own server, instead of the suite's
  std::filesystem::path dir_;
};

VirtualDisplay* WindowHostTest::display_ = nullptr;

TEST_F(WindowHostTest, TheWindowShowsThePictureScaledWithThePointer) {
  // Box A is 64 x 48 screen pixels. In a window of scale N it covers 64N x 48N window pixels; full screen
  // on the 2000 x 1500 display the largest whole scale is 3 and the picture is centred at (40, 30). The
  // pointer is drawn in pixel values: after "p" its value-15 parts show in the green of the palette.
  struct Case {
    std::vector<std::string> args;
    int scale;
    int origin_x, origin_y;  // -1: wherever the window is placed
    const char* keys;
    uint32_t pointer_light;
  } cases[] = {
      {{}, 2, -1, -1, "", kWhite},
      {{"--scale", "3"}, 3, -1, -1, "", kWhite},
      {{"--fullscreen"}, 3, 40, 30, "", kWhite},
      {{"--scale", "1"}, 1, -1, -1, "key p\n", kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "default" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::filesystem::remove(dir_ / "win.png");
    std::filesystem::remove(dir_ / "exit.mark");
    // The script clicks box A, snaps, then keeps the program waiting while the screen is captured.
    StartedProcess program = Start(std::string("wait 3\nkey e\nclick 70 50\n") + c.keys +
                                       "wait 2\nexpect-pixel 70 50 14\nsnap win.png\nwait 300\nquit\n",
                                   c.args);
    ASSERT_TRUE(WaitForFile("win.png", 60)) << WaitProcess(program, 1).error_output;

    Picture snap;
    ASSERT_TRUE(ReadPng(Path("win.png"), snap));
    ASSERT_EQ(snap.width, 640);
    ASSERT_EQ(snap.height, 480);
    EXPECT_EQ(snap.At(71, 51), kYellow);  // under the pointer: a snapshot does not show it
    EXPECT_EQ(snap.At(200, 60), kRed);
    EXPECT_EQ(snap.At(330, 60), kMagenta);

    // What the X server shows, captured by ImageMagick from the root window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // one more present after the snap
    const std::string capture = Path("root.png");
    const std::string command = "import -display " + display_->Display() + " -window root " + capture;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Picture root;
    ASSERT_TRUE(ReadPng(capture, root));
    int left = root.width, top = root.height, right = -1, bottom = -1;
    for (int y = 0; y < root.height; ++y) {
      for (int x = 0; x < root.width; ++x) {
        if (root.At(x, y) != kYellow) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GE(right, 0) << "box A is not on the screen";
    const int n = c.scale;
    EXPECT_EQ(right - left + 1, 64 * n);
    EXPECT_EQ(bottom - top + 1, 48 * n);
    const int origin_x = left - 64 * n, origin_y = top - 48 * n;
    if (c.origin_x >= 0) {
      EXPECT_EQ(origin_x, c.origin_x);
      EXPECT_EQ(origin_y, c.origin_y);
    }
    EXPECT_EQ(root.At(origin_x + 200 * n, origin_y + 60 * n), kRed);
    EXPECT_EQ(root.At(origin_x + 100 * n + 1, origin_y + 94 * n + 1), kYellow);
    EXPECT_EQ(root.At(origin_x + 150 * n, origin_y + 60 * n), 0x000000u);
    // The default arrow with its tip at (70, 50): white inside a black outline, over the yellow box.
    int light = 0, black = 0, other = 0;
    for (int y = 0; y < 16 * n; ++y) {
      for (int x = 0; x < 16 * n; ++x) {
        const uint32_t pixel = root.At(origin_x + 70 * n + x, origin_y + 50 * n + y);
        light += pixel == c.pointer_light;
        black += pixel == 0x000000;
        other += pixel != c.pointer_light && pixel != 0x000000 && pixel != kYellow;
      }
    }
    EXPECT_GT(light, 10 * n * n);
    EXPECT_GT(black, 10 * n * n);
    EXPECT_EQ(other, 0);

    // The system asks the window to close (SIGTERM arrives as a quit event): a clean exit with status 0.
    kill(program.pid, SIGTERM);
    ProcessResult result = WaitProcess(program, 30);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "exit.mark")) << "the exit path did not run";
  }
}

TEST_F(WindowHostTest, ScriptQuitEndsTheProgramAtScaleOne) {
  StartedProcess program =
      Start("wait 2\nclick 70 50 right\nwait 2\nexpect-pixel 70 50 13\nquit\n", {"--scale", "1"});
  ProcessResult result = WaitProcess(program, 60);
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "exit.mark"));
}

// The note string of the key "s" is played as a square wave: SDL's disk audio driver writes what the
// device plays (signed 16-bit samples) to a file.
TEST_F(WindowHostTest, NotesArePlayedAsSquareWaves) {
  StartedProcess program = Start("wait 2\nkey s\nwait 12\nquit\n", {"--scale", "1"},
                                 {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + Path("audio.raw")});
  ProcessResult result = WaitProcess(program, 60);
  ASSERT_EQ(result.exit_status, 0) << result.error_output;
  std::ifstream in(Path("audio.raw"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int high = 0, low = 0, other = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int16_t sample = static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    high += sample > 1000;
    low += sample < -1000;
    other += sample != 0 && sample >= -1000 && sample <= 1000;
  }
  // A sixteenth note at the default tempo sounds for about 110 ms: over a thousand samples each way.
  EXPECT_GT(high, 1000);
  EXPECT_GT(low, 1000);
  EXPECT_LT(std::abs(high - low), (high + low) / 10) << "not a square wave";
}

// A program waiting for input polls the keyboard and the mouse in a tight loop; the host's waits keep
// it far below a busy core. The bound is generous so that a slow or loaded machine still passes.
TEST_F(WindowHostTest, AnIdleProgramUsesLittleProcessorTime) {
  StartedProcess program = Start("");
  ASSERT_GT(program.pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // start-up and the first presents
  const double cpu_before = ProcessCpuSeconds(program.pid);
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpu_after = ProcessCpuSeconds(program.pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  kill(program.pid, SIGTERM);
  ProcessResult result = WaitProcess(program, 30);
  ASSERT_GE(cpu_before, 0) << "the program ended early: " << result.error_output;
  ASSERT_GE(cpu_after, 0) << "the program ended early: " << result.error_output;
  const double share = (cpu_after - cpu_before) / wall;
  std::printf("idle program used %.1f%% of one core over %.1f s\n", share * 100, wall);
  EXPECT_LT(share, 0.25);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
}

// The window starts in text mode (1280 x 800 at scale 2), grows to 1280 x 960 for mode 12h and shrinks
// again for text mode: after each change it lies whole on a 1280 x 1024 screen, where a window centred
// for its first size and then grown would reach past the bottom edge.
TEST_F(WindowHostTest, TheWindowIsPlacedWholeOnTheScreenAfterEveryModeChange) {
  VirtualDisplay small("1280x1024x24");
  ASSERT_TRUE(small.Running()) << small.Problem();
  own_display_ = &small;
  StartedProcess program =
      Start("wait 3\nsnap graphics.png\nwait 20\nkey t\nwait 3\nsnap text.png\nwait 300\nquit\n");
  struct Step {
    const char* snap;
    int width, height;
  } steps[] = {{"graphics.png", 1280, 960}, {"text.png", 1280, 800}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.snap);
    ASSERT_TRUE(WaitForFile(step.snap, 60)) << WaitProcess(program, 1).error_output;
    const Geometry g = WindowGeometry(small);
    EXPECT_EQ(g.width, step.width);
    EXPECT_EQ(g.height, step.height);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, 1280);
    EXPECT_LE(g.y + g.height, 1024);
  }
  kill(program.pid, SIGTERM);
  ProcessResult result = WaitProcess(program, 30);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
}

// SIGTERM reaches a program that does not poll (busy for 20 s after the key "w"): it is ended within
// seconds all the same, with status 1 and a message saying so.
TEST_F(WindowHostTest, SigtermEndsAProgramThatDoesNotPoll) {
  StartedProcess program = Start("wait 3\nsnap up.png\nkey w\n");
  ASSERT_TRUE(WaitForFile("up.png", 60)) << WaitProcess(program, 1).error_output;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the key taken, the program busy
  kill(program.pid, SIGTERM);
  ProcessResult result = WaitProcess(program, 8);
  EXPECT_TRUE(result.finished) << "still running 8 s after SIGTERM";
  EXPECT_EQ(result.exit_status, 1) << result.error_output;
  EXPECT_NE(result.error_output.find("host_test_program: the program did not end within 3 seconds"),
            std::string::npos)
      << result.error_output;
}

// The X server goes away under a running window program (as when the display's session ends): the
// program ends within 5 s with status 1 and says why, through the normal exit path.
TEST_F(WindowHostTest, AProgramEndsPromptlyWhenItsDisplayGoesAway) {
  VirtualDisplay doomed;
  ASSERT_TRUE(doomed.Running()) << doomed.Problem();
  own_display_ = &doomed;
  // After the script the window stays open: the program polls, waiting for input.
  StartedProcess program = Start("wait 3\nsnap up.png\n");
  ASSERT_TRUE(WaitForFile("up.png", 60)) << WaitProcess(program, 1).error_output;
  doomed.Kill();
  ProcessResult result = WaitProcess(program, 5);
  EXPECT_TRUE(result.finished) << "still running 5 s after the display went away";
  EXPECT_EQ(result.exit_status, 1) << result.error_output;
  EXPECT_NE(result.error_output.find("host_test_program: the connection to the display was lost"),
            std::string::npos)
      << result.error_output;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "exit.mark")) << "the exit path did not run";
}

}  // namespace
}  // namespace host::testing

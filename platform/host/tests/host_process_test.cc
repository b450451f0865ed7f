// Headless runs of the test program (host_test_program.cc) as a separate process: scripted input reaches
// it, snapshots show its screen, and the exit statuses of quit, a failed pixel check, an exhausted script
// and a bad script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "png_reader.h"
#include "process_runner.h"

namespace host::testing {
namespace {

// Colours of the default 16-colour palette that the test program's boxes use.
constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kGreen = 0x00AA00;
constexpr uint32_t kMagenta = 0xAA00AA, kDarkGrey = 0x555555;
constexpr uint32_t kYellow = 0xFFFF55, kWhite = 0xFFFFFF;

// Gives each test its own directory for the script, the snapshots, the sound log and the exit
// mark. Run starts the program there and waits for its end; the tests then judge the exit status,
// the captured error output and the files left behind.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("host_process_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes the script and runs the program headless on it, in the test's directory (snap paths are
  // relative to it).
  ProcessResult Run(const std::string& script, std::vector<std::string> extra_args = {}) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program is started to read it.
    std::ofstream(Path("input.script")) << script;
    std::vector<std::string> args = {"--headless", "--script", Path("input.script")};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    ProcessSetup setup;
    setup.environment = {"HOST_TEST_EXIT_MARK=" + Path("exit.mark"), "ZV_SOUND_LOG=" + Path("sound.log")};
    setup.directory = dir_.string();
    ProcessResult result = RunProcess(ExecutableDirectory() + "/host_test_program", args, setup);
    // A run past the limit is killed and reported as 128 + 9 = 137, so the status checks in the
    // tests fail as well.
    EXPECT_TRUE(result.finished) << "the program did not end within the time limit";
    return result;
  }

  // The mark stays in the directory until TearDown, so after several runs in one test it tells
  // that at least one of them left normally, not which.
  bool CleanExit() const { return std::filesystem::exists(dir_ / "exit.mark"); }

  // A file that does not exist reads as an empty string, so a missing log shows up as a failed
  // comparison.
  std::string ReadText(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

// The picture is checked in two ways: expect-pixel compares attributes while the program runs, and
// the PNG files are compared as colours after it has ended. The waits give the program's loop
// polls in which to read an input and repaint before the next check.
TEST_F(HeadlessRun, ScriptedInputReachesTheProgramAndSnapShowsTheScreen) {
  ProcessResult result =
      Run("wait 2\n"
          "expect-pixel 70 50 1      # box A blue before any click\n"
          "snap before.png\n"
          "key e                     # 'e' = 65h: the key box becomes colour 5\n"
          "click 70 50               # left click in box A: yellow\n"
          "alt down\n"
          "wait 1\n"
          "expect-pixel 450 50 15    # Alt held: the Alt box is white\n"
          "snap after.png\n"
          "alt up\n"
          "wait 1\n"
          "expect-pixel 450 50 8\n"
          "click 100 90 right        # right click in box A: bright magenta\n"
          "key Up                    # scan code 48h: colour 8\n"
          "wait 1\n"
          "expect-pixel 127 95 13\n"
          "expect-pixel 128 95 0\n"
          "expect-pixel 330 60 8\n"
          "quit\n");
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(CleanExit());

  // One row per snapshot with the colours due at that moment. In before.png the key box still has
  // its first green; by after.png the key e has made it colour 5, and Alt is held.
  struct Expected {
    const char* file;
    uint32_t box_a, box_b, key_box, alt_box;
  } pictures[] = {
      {"before.png", kBlue, kRed, kGreen, kDarkGrey},
      {"after.png", kYellow, kRed, kMagenta, kWhite},
  };
  for (const Expected& e : pictures) {
    SCOPED_TRACE(e.file);
    Picture picture;
    ASSERT_TRUE(ReadPng(Path(e.file), picture));
    // The size is asserted first because At does not check its coordinates; a smaller picture
    // would be read out of bounds.
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // Inside each box, at its corners, and just outside it; the pointer (at 70, 50 in after.png) is not
    // part of a snapshot.
    EXPECT_EQ(picture.At(64, 48), e.box_a);
    EXPECT_EQ(picture.At(71, 51), e.box_a);
    // Boxes end before x 128 and y 96, so (127, 95) is the last pixel of box A and (128, 96) below
    // is the first one diagonally outside it.
    EXPECT_EQ(picture.At(127, 95), e.box_a);
    EXPECT_EQ(picture.At(200, 60), e.box_b);
    EXPECT_EQ(picture.At(383, 95), e.key_box);
    EXPECT_EQ(picture.At(480, 70), e.alt_box);
    EXPECT_EQ(picture.At(63, 48), kBlack);
    EXPECT_EQ(picture.At(128, 96), kBlack);
    EXPECT_EQ(picture.At(639, 479), kBlack);
  }
}

// The first check passes, as box B is colour 4. The second asks for 9 where box A is 1, so the run
// ends there with status 4 and the quit after it, which would give 0, is not reached.
TEST_F(HeadlessRun, AFailedPixelCheckEndsWithStatusFourAndNamesThePixel) {
  ProcessResult result = Run("wait 1\nexpect-pixel 200 60 4\nexpect-pixel 70 50 9\nquit\n");
  EXPECT_EQ(result.exit_status, 4);
  EXPECT_NE(result.error_output.find("line 3"), std::string::npos) << result.error_output;
  EXPECT_NE(result.error_output.find("(70, 50)"), std::string::npos) << result.error_output;
  EXPECT_NE(result.error_output.find("expected attribute 9, found 1"), std::string::npos)
      << result.error_output;
  // The mark is written by an atexit handler, so it proves that the host ended the program through
  // exit and not by an abrupt kill.
  EXPECT_TRUE(CleanExit()) << "the program's exit handlers did not run";
}

TEST_F(HeadlessRun, AProgramStillWaitingAfterTheScriptEndsWithStatusThree) {
  // One script ends after some work and the other has nothing in it; both leave the program
  // looping for input that will not come.
  for (const char* script : {"key e\nwait 1\n", ""}) {
    SCOPED_TRACE(script);
    ProcessResult result = Run(script);
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_NE(result.error_output.find("script exhausted"), std::string::npos) << result.error_output;
  }
  // Without --script the script is empty.
  ProcessResult result = RunProcess(ExecutableDirectory() + "/host_test_program", {"--headless"});
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.exit_status, 3);
}

// The Esc key makes the program return from main while the script is still in its 40 ticks, about
// 2.2 s. An unfinished script must not change the program's own status.
TEST_F(HeadlessRun, TheProgramsOwnEndIsStatusZero) {
  ProcessResult result = Run("key Esc\nwait 40\n");  // Esc ends the test program before the wait is over
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(CleanExit());
}

TEST_F(HeadlessRun, BadScriptsAndOptionsStopAtStartUpWithStatusTwo) {
  struct Case {
    std::string script;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"wait 1\nmouse 1 x\n", {}, "input.script:2: bad number 'x'"},
      {"wait 1\n\npress F1\n", {}, "input.script:3: unknown command 'press'"},
      {"quit\n", {"--scale", "0"}, "--scale needs a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ProcessResult result = Run(c.script, c.args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.error_output.find(c.message), std::string::npos) << result.error_output;
    // The program registers its exit handler after host::Start has agreed to run, so a refusal at
    // start-up leaves no mark.
    EXPECT_FALSE(CleanExit()) << "the program ran";
  }
  ProcessResult missing = RunProcess(ExecutableDirectory() + "/host_test_program",
                                     {"--headless", "--script", Path("no-such.script")});
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_NE(missing.error_output.find("cannot read script"), std::string::npos) << missing.error_output;
}

TEST_F(HeadlessRun, SnapshotsAreTheSameInEveryRun) {
  const std::string script = "click 70 50\ntype hello\nwait 3\nsnap one.png\nmouse 300 300\nquit\n";
  ASSERT_EQ(Run(script).exit_status, 0);
  // The second run writes one.png again, so the first result has to be moved away before it.
  std::filesystem::rename(Path("one.png"), Path("first.png"));
  ASSERT_EQ(Run(script).exit_status, 0);
  Picture first, second;
  ASSERT_TRUE(ReadPng(Path("first.png"), first));
  ASSERT_TRUE(ReadPng(Path("one.png"), second));
  // Compares the decoded pixels, not the bytes of the files.
  EXPECT_EQ(first.rgb, second.rgb);
  EXPECT_EQ(first.At(70, 50), kYellow);
  EXPECT_EQ(first.At(330, 50), kWhite);  // the last key typed: 'o' = 6Fh, colour 15
}

// The t key switches to text mode and writes four letters, so a snapshot must take the new size
// and drop the boxes of the graphics mode.
TEST_F(HeadlessRun, SnapshotsFollowAModeChange) {
  ASSERT_EQ(Run("key t\nwait 1\nsnap text.png\nexpect-pixel 0 0 0\nquit\n").exit_status, 0);
  Picture picture;
  ASSERT_TRUE(ReadPng(Path("text.png"), picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 400);  // 80 x 25 cells of 8 x 16
  int white_in_text = 0, lit_elsewhere = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const bool lit = picture.At(x, y) != kBlack;
      // Four cells of 8 x 16 cover x 0 to 31 and y 0 to 15. White pixels are counted inside this
      // area and pixels of any colour but black outside it.
      if (x < 32 && y < 16) {
        white_in_text += picture.At(x, y) == kWhite;
      } else {
        lit_elsewhere += lit;
      }
    }
  }
  // The area has 512 pixels. A loose lower bound proves that glyphs are there without tying the
  // test to their exact shapes.
  EXPECT_GT(white_in_text, 40) << "the four letters are not drawn";
  EXPECT_EQ(lit_elsewhere, 0);
}

// Both s keys play the note string and the x between them does not, so the log must hold two
// lines, one per call.
TEST_F(HeadlessRun, SoundIsRecordedNotPlayed) {
  ProcessResult result = Run("type sxs\nwait 1\nquit\n");
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(ReadText("sound.log"), "L16N62\nL16N62\n");
}

TEST_F(HeadlessRun, AWindowWithoutADisplayIsRefusedWithStatusOne) {
  ProcessSetup setup;
  // The empty values replace inherited ones, so a desktop session on the test machine cannot
  // supply a display. The runtime directory points to the test's own directory, which holds no
  // Wayland socket.
  setup.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + dir_.string(),
                       "HOST_TEST_EXIT_MARK=" + Path("exit.mark")};
  ProcessResult result = RunProcess(ExecutableDirectory() + "/host_test_program", {}, setup, 60);
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.error_output.find("cannot open the window"), std::string::npos) << result.error_output;
  EXPECT_NE(result.error_output.find("--headless"), std::string::npos) << result.error_output;
  EXPECT_FALSE(CleanExit()) << "the program ran";
}

// The help text is expected on standard output, with status 0; the messages for refused options
// are looked for in the error output instead.
TEST_F(HeadlessRun, HelpListsTheHostOptions) {
  ProcessResult result = RunProcess(ExecutableDirectory() + "/host_test_program", {"--help"});
  EXPECT_EQ(result.exit_status, 0);
  for (const char* option : {"--headless", "--script FILE", "--scale N", "--fullscreen", "--help"}) {
    EXPECT_NE(result.output.find(option), std::string::npos) << option << " missing from:\n" << result.output;
  }
}

}  // namespace
}  // namespace host::testing

/*
 * Tests the start of the kernel on the emulated PC: switching the screen mode, then InitKernel,
 * which finds and reads the INI file, loads the font and paints the desktop, and last the fatal
 * error exit. The mode has to be set before InitKernel, so the tests call Mode12() first. Each
 * test builds directories holding the font, a picture and perhaps an INI file, and steers the
 * search by changing the current directory or the environment. Results are read from the shared
 * kernel state and from the emulated screen's pixels.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui/config/ini_file.h"
#include "gui/config/kernel_config.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/vga_adapter.h"
#include "gui/kernel/fatal_error.h"
#include "gui/kernel/screen_mode.h"

namespace kova {
namespace {

using testing::PixelAt;

// KOVA_SHARE_DIR has to expand to a string literal naming the directory that holds KVSYS.FNT and
// KOVADEMO.PX.
const std::string kShare = KOVA_SHARE_DIR;

// Gives each test a reset machine and kernel state, and undoes what a test does to the current
// directory, the environment and the disk.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine();
    MouseForget();
    VideoAdapterTypeForget();
    ResetKernelState();
    ResetGraphicsState();
    ResetTextState();
    // Loading sets this to -1, so starting from 0 lets a test see whether InitKernel loaded the
    // font.
    Fonts().FontFileLoaded = 0;
    ::unsetenv("KOVA");
    ::unsetenv("KVININI");
    ASSERT_NE(::getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
  }
  void TearDown() override {
    // Goes back first, because the current directory may be one of those about to be removed.
    ASSERT_EQ(::chdir(saved_cwd_), 0);
    for (const std::string& dir : dirs_)
      std::system(("rm -rf '" + dir + "'").c_str());
    ::unsetenv("KOVA");
    ::unsetenv("KVININI");
  }
  // A directory with the shipped font file and an INI file of the given lines.
  std::string Directory(const std::vector<std::string>& ini_lines, const std::string& ini_name = "KOVA.INI") {
    // A local array, since mkdtemp writes the final name into it.
    char pattern[] = "/tmp/kova_start_XXXXXX";
    dirs_.push_back(::mkdtemp(pattern));
    const std::string dir = dirs_.back();
    std::system(("cp '" + kShare + "/KVSYS.FNT' '" + kShare + "/KOVADEMO.PX' '" + dir + "/'").c_str());
    // No lines means no INI file at all, not an empty one, so the search and the defaults can be
    // tested.
    if (!ini_lines.empty()) {
      std::ofstream ini(dir + "/" + ini_name, std::ios::binary);
      for (const std::string& line : ini_lines)
        ini << line << "\r\n";
    }
    return dir;
  }
  static void Mode12() {
    int16_t mode = 12, clear = -1;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(SetScreenMode(mode, clear), 0);
  }

  char saved_cwd_[4096];
  std::vector<std::string> dirs_;
};

// A refused mode must leave the screen as it was, which the height of 400 shows before the valid
// modes are tried.
TEST_F(StartupTest, SetScreenModeSwitchesChecksAndFillsBitValues) {
  for (int16_t bad : {1, 3, 13, -12}) {
    int16_t mode = bad, clear = -1;
    EXPECT_EQ(SetScreenMode(mode, clear), kModeNotAvailable) << bad;
  }
  EXPECT_EQ(pc::ScreenHeight(), 400) << "still text mode";
  struct Case {
    int16_t mode;
    int width, height;
  };
  for (const Case& c : {Case{12, 640, 480}, Case{9, 640, 350}, Case{0, 640, 400}}) {
    int16_t mode = c.mode, clear = -1;
    ASSERT_EQ(SetScreenMode(mode, clear), 0);
    EXPECT_EQ(Screen().ScreenMode, c.mode);
    EXPECT_EQ(pc::ScreenWidth(), c.width);
    EXPECT_EQ(pc::ScreenHeight(), c.height);
  }
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(Graphics().BitValue[static_cast<size_t>(k)], 1 << k);
  // clear 0 keeps the picture.
  Mode12();
  testing::PaintPattern(10);
  const int before = PixelAt(5, 5);
  int16_t mode = 12, keep = 0, clear = -1;
  SetScreenMode(mode, keep);
  EXPECT_EQ(PixelAt(5, 5), before);
  SetScreenMode(mode, clear);
  EXPECT_EQ(PixelAt(5, 5), 0);
}

// The adapter numbers are neither a scale nor plain bit flags: 33 (32 + 1) supports both graphics
// modes, 34 (32 + 2) neither, and 128 fails although 16 and 512 pass. Types 4 and 8 manage mode 9
// only, and mode 0 needs no particular adapter.
TEST(AdapterCheck, ModesNeedTheirAdapters) {
  struct Case {
    int16_t adapter;
    bool ega_mode, vga_mode;
  };
  const std::vector<Case> cases = {{2, false, false},  {4, true, false},    {8, true, false},
                                   {16, true, true},   {32, true, true},    {33, true, true},
                                   {34, false, false}, {128, false, false}, {512, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdapterSupportsMode(c.adapter, 9), c.ega_mode) << c.adapter;
    EXPECT_EQ(AdapterSupportsMode(c.adapter, 12), c.vga_mode) << c.adapter;
    EXPECT_TRUE(AdapterSupportsMode(c.adapter, 0));
  }
}

// The message goes to the standard output, which the death test cannot see: it is sent to stderr.
void SwitchOnStderr(int16_t mode) {
  ::dup2(2, 1);
  int16_t clear = -1;
  SetScreenMode(mode, clear);
}

// An interrupt vector takes four bytes, offset then segment, so 0x10 * 4 + 2 = 0x42 is the segment
// word of the video interrupt.
TEST_F(StartupTest, AWeakAdapterEndsTheProgramWithItsMessage) {
  // Without the video BIOS's answers the adapter looks like neither an EGA nor a VGA.
  pc::MemWrite16(0, 0x10 * 4 + 2, 0);
  ASSERT_FALSE(AdapterSupportsMode(VideoAdapterType(), 12));
  // The assertion has just asked for the adapter type; it is forgotten so that the mode switch
  // determines it afresh.
  VideoAdapterTypeForget();
  // EXPECT_EXIT runs the switch in a child process, so neither the exit nor the redirected output
  // touches this one.
  EXPECT_EXIT(SwitchOnStderr(12), ::testing::ExitedWithCode(1),
              "This Application Requires a 256k VGA Video Card or Better, Program Aborted.");
  EXPECT_EXIT(SwitchOnStderr(9), ::testing::ExitedWithCode(1), "256k EGA Video Card");
}

TEST_F(StartupTest, InitKernelReadsTheIniLoadsTheFontAndPaintsTheDesktop) {
  const std::string dir = Directory({"[Kova]", "DeskTopcolr=9", "DefFontNum=1", "Borderwid=20"});
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  Mode12();
  // Values that InitKernel has to replace, with -1 for the line style and 0 for the write
  // operation.
  Graphics().LineStyle = 0x1234;
  Graphics().WriteOp = 2;
  EXPECT_EQ(InitKernel(), 0);
  EXPECT_EQ(Config().Borderwid, 8);
  EXPECT_EQ(Config().DeskTopcolr, 9);
  EXPECT_EQ(Fonts().FontFileLoaded, -1) << "loaded from IniDirectory";
  EXPECT_EQ(Fonts().CurrentFont, 1) << "DefFontNum selects at once";
  EXPECT_EQ(Graphics().LineStyle, -1);
  EXPECT_EQ(Graphics().WriteOp, 0);
  EXPECT_EQ(Screen().ScreenMaxY, 479);
  // The whole screen has the desktop colour, 307200 pixels.
  EXPECT_EQ(testing::PixelsOfColour(9).size(), 640u * 480u);
  EXPECT_TRUE(pc::Pointer().visible) << "the arrow is shown";
  EXPECT_EQ(pc::Pointer().hot_x, 1);
}

// Three starts in one test: a picture, a desktop turned off, and defaults with the font taken from
// the KVININI directory.
TEST_F(StartupTest, TheEnvironmentNamesTheIniAndADesktopPictureOrNoDesktop) {
  const std::string kova = Directory({"DeskTopFile=" + std::string("KOVADEMO.PX"), "DeskTopcolr=2"});
  const std::string empty = Directory({});
  ASSERT_EQ(::chdir(kova.c_str()), 0);  // the picture's name is relative to the current directory
  const std::string elsewhere = Directory({});
  ASSERT_EQ(::chdir(elsewhere.c_str()), 0);
  ::setenv("KOVA", (kova + "\\").c_str(), 1);
  std::system(("cp '" + kShare + "/KOVADEMO.PX' .").c_str());
  Mode12();
  ASSERT_EQ(InitKernel(), 0);
  EXPECT_EQ(Config().IniDirectory, kova + "\\");
  // The colour is read from the INI but not painted: with a picture loaded, the area beside it
  // stays 0. That area is 640 - 352 = 288 columns to the right and 480 - 454 = 26 rows below.
  EXPECT_EQ(Config().DeskTopcolr, 2) << Config().DeskTopFile;
  // The picture (352 x 454) is placed by its header at the origin; beside it the screen stays clear.
  EXPECT_EQ(testing::PixelsOfColour(0, 352, 0, 639, 479).size(), 288u * 480u);
  EXPECT_EQ(testing::PixelsOfColour(0, 0, 454, 639, 479).size(), 640u * 26u);
  EXPECT_LT(testing::PixelsOfColour(0, 0, 0, 351, 453).size(), 352u * 454u / 2) << "the picture is drawn";

  // An INI that turns the desktop off leaves the screen as the mode switch left it.
  std::ofstream(kova + "/KOVA.INI") << "DeskTopcolr=-1\r\nDeskTopFile=KOVADEMO.PX\r\n";
  // Switching again clears the picture of the first start, so a blank screen afterwards means that
  // InitKernel drew no desktop.
  Mode12();
  ASSERT_EQ(InitKernel(), 0);
  EXPECT_EQ(testing::PixelsOfColour(0).size(), 640u * 480u);

  // KVININI with a directory without an INI: defaults, but the font is still looked for there.
  ::unsetenv("KOVA");
  ::setenv("KVININI", empty.c_str(), 1);
  // The earlier starts already loaded the font; without this the check for -1 would prove nothing.
  Fonts().FontFileLoaded = 0;
  Mode12();
  ASSERT_EQ(InitKernel(), 0);
  EXPECT_EQ(Config().DeskTopcolr, 4);
  EXPECT_EQ(Fonts().FontFileLoaded, -1);
  EXPECT_EQ(PixelAt(320, 240), 4);
}

TEST_F(StartupTest, AnIniThatCannotBeOpenedStopsTheStartUp) {
  // Made without an INI file, which leaves the name KOVA.INI free for a directory: it exists but
  // cannot be opened as a file.
  const std::string dir = Directory({});
  ::mkdir((dir + "/KOVA.INI").c_str(), 0700);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  Mode12();
  EXPECT_EQ(InitKernel(), -1);
  EXPECT_EQ(Fonts().FontFileLoaded, 0) << "the font is not prepared";
  EXPECT_EQ(testing::PixelsOfColour(0).size(), 640u * 480u) << "nor the desktop";
}

TEST_F(StartupTest, UnrecoverableErrorReportsThePendingNumberAndEnds) {
  Mode12();
  UnrecoverableError();  // nothing pending: returns with the pointer shown
  EXPECT_TRUE(pc::Pointer().visible);
  EXPECT_EQ(UnrecoverableErrorLines(7), (std::vector<std::string>{"Unrecoverable Error!", "ERROR:  7"}));
  // The box writes to stderr because that is the stream a death test matches its pattern against.
  SetFatalMessageBox([](const std::string& title, const std::vector<std::string>& lines) {
    std::fprintf(stderr, "box [%s] [%s] [%s]\n", title.c_str(), lines[0].c_str(), lines[1].c_str());
  });
  Graphics().PendingError = 61;
  EXPECT_EXIT(UnrecoverableError(), ::testing::ExitedWithCode(1),
              "box \\[UNRECOVERABLE ERROR!\\] \\[Unrecoverable Error!\\] \\[ERROR:  61\\]");
  // SetUp does not remove the message box, so the test does it here. The pending number is still
  // 61 in this process, as only the child ended.
  SetFatalMessageBox(nullptr);
  Graphics().PendingError = 0;
}

}  // namespace
}  // namespace kova

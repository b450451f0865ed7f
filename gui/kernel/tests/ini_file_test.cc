/*
 * Checks how an INI file's bytes become kernel settings, and how the file to read is chosen. The
 * fixture writes bytes into a temporary directory, passes ReadIniFile the DOS form of the path and
 * then compares fields of the shared Config(), Screen() and Colours() state. That state outlives a
 * read, so the table tests of the reader reset it before each case. ScreenMode has to be set
 * before the read, because the screen limits and the palette step depend on it. The search tests
 * first give ChooseIniPath its directories directly, then run LocateIniFile against the process's
 * real current directory and environment.
 */
#include "gui/config/ini_file.h"
#include "gui/kernel/screen_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gui/config/kernel_config.h"
#include "gui/config/palette.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and not
    // a literal.
    std::string pattern = (fs::temp_directory_path() / "kova_ini_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The directory as a DOS path, "C:\tmp\kova_ini_ab12cd", without the final "\".
  std::string Dos() const {
    // The host path begins with "/", so "C:" in front gives "C:/tmp/..." and the loop only has to
    // turn the slashes round.
    std::string s = "C:" + path_.string();
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    // Creates the parent first, so that a name such as "Sub/kova.ini" works; for a plain name the
    // parent is the directory itself, which already exists.
    fs::create_directories((path_ / name).parent_path());
    // Binary mode keeps CR, LF, NUL and Ctrl-Z as given. The unnamed stream closes at the end of
    // the statement, so the bytes are in the file before a reader opens it, and an older file of
    // that name is replaced.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetKernelState(); }
  // Reads a file holding the given bytes.
  int16_t ReadText(const std::string& bytes) {
    dir_.Write("KOVA.INI", bytes);
    return ReadIniFile(dir_.Dos() + "\\KOVA.INI");
  }
  TempDir dir_;
};

// One INI line with the setting it should affect. The function picks the field and widens it to
// int32_t, so that settings of different widths fit one table.
struct LineCase {
  std::string line;
  std::function<int32_t(const KernelConfig&)> field;
  int32_t expected;
};

// Titlebarcolr has the default 12, which tells two outcomes apart: 12 means the line was not taken
// as that key, 0 means the key matched but no number followed. The other keys show the limits,
// such as Borderwid held to 2..8, so 1 becomes 2 and 20 becomes 8, or DefFontNum=70000 stopping at
// 32767.
TEST_F(IniTest, NumberKeysRoundClampAndMatchExactly) {
  const auto titlebar = [](const KernelConfig& c) { return c.Titlebarcolr; };
  // The case with NUL bytes gives its length, 18, because a string built from a plain literal
  // would end at the first NUL and be empty.
  const LineCase cases[] = {
      {"Titlebarcolr=3", titlebar, 3},
      {"   Titlebarcolr=3   ", titlebar, 3},
      {std::string("\0 Titlebarcolr=5 \0", 18), titlebar, 5},
      {"Titlebarcolr=  9xyz", titlebar, 9},
      {"Titlebarcolr=abc", titlebar, 0},
      {"Titlebarcolr=", titlebar, 0},
      {"titlebarcolr=3", titlebar, 12},   // keys are case-sensitive
      {"Titlebarcolr =3", titlebar, 12},  // a blank before "=" is no key
      {"; Titlebarcolr=3", titlebar, 12},
      {"Titlebarcolr=2.5", titlebar, 2},  // halves go to the even neighbour
      {"Titlebarcolr=3.5", titlebar, 4},
      {"Titlebarcolr=-2.5", titlebar, -2},
      {"Titlebarcolr=2.51", titlebar, 3},
      {"Titlebarcolr=1E1", titlebar, 10},
      {"Titlebarcolr=5E", titlebar, 5},
      {"Titlebarcolr=99999999999", titlebar, 2147483647},
      {"Titlebartextcolr=4", [](const KernelConfig& c) { return c.Titlebartextcolr; }, 4},
      {"InActBordercolr=2", [](const KernelConfig& c) { return c.InActBordercolr; }, 2},
      {"InActTitlebartextcolr=6", [](const KernelConfig& c) { return c.InActTitlebartextcolr; }, 6},
      {"Highlightcolr=3841", [](const KernelConfig& c) { return c.Highlightcolr; }, 3841},
      {"DeskTopcolr=-1", [](const KernelConfig& c) { return c.DeskTopcolr; }, -1},
      {"Borderwid=1", [](const KernelConfig& c) { return c.Borderwid; }, 2},
      {"Borderwid=20", [](const KernelConfig& c) { return c.Borderwid; }, 8},
      {"Borderwid=5", [](const KernelConfig& c) { return c.Borderwid; }, 5},
      {"Mousewait=-3", [](const KernelConfig& c) { return c.Mousewait; }, 0},
      {"Mousewait=17", [](const KernelConfig& c) { return c.Mousewait; }, 16},
      {"DoubleClickTime=100", [](const KernelConfig& c) { return c.DoubleClickTime; }, 32},
      {"DoubleClickTime=-1", [](const KernelConfig& c) { return c.DoubleClickTime; }, 0},
      {"Setpalette=0", [](const KernelConfig& c) { return c.Setpalette; }, 0},
      {"Setpalette=1", [](const KernelConfig& c) { return c.Setpalette; }, 0},
      {"Setpalette=-1", [](const KernelConfig& c) { return c.Setpalette; }, -1},
      {"DefFontNum=3", [](const KernelConfig& c) { return c.DefFontNum; }, 3},
      {"DefFontNum=70000", [](const KernelConfig& c) { return c.DefFontNum; }, 32767},
      {"MoveSizeCheck=-1", [](const KernelConfig& c) { return c.MoveSizeCheck; }, -1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Without the reset, a value from the case before could pass for the expected one.
    ResetKernelState();
    ASSERT_EQ(ReadText(c.line + "\r\n"), kIniDone);
    EXPECT_EQ(c.field(Config()), c.expected);
  }
}

// The text counterpart of LineCase; the field is returned as a copy, so it stays valid whatever
// happens to the settings afterwards.
struct TextCase {
  const char* line;
  std::function<std::string(const KernelConfig&)> field;
  const char* expected;
};

// Blanks around the line go, the one inside "MY PIC.PCX" stays. Only IconPath is completed:
// "C:\ICONS" gains a final "\", one that is there is not doubled, and a bare drive "D:" is left as
// it is, while TmpPath and HelpPath keep their text unchanged.
TEST_F(IniTest, TextKeysKeepInnerBlanksAndIconPathGetsItsSeparator) {
  const auto icon = [](const KernelConfig& c) { return c.IconPath; };
  const TextCase cases[] = {
      {"IconPath=D:", icon, "D:"},
      {"IconPath=C:\\ICONS", icon, "C:\\ICONS\\"},
      {"IconPath=C:\\ICONS\\", icon, "C:\\ICONS\\"},
      {"  DeskTopFile=MY PIC.PCX  ", [](const KernelConfig& c) { return c.DeskTopFile; }, "MY PIC.PCX"},
      {"TmpPath=C:\\TEMP", [](const KernelConfig& c) { return c.TmpPath; }, "C:\\TEMP"},
      {"HelpPath=C:\\HELP", [](const KernelConfig& c) { return c.HelpPath; }, "C:\\HELP"},
      {"DrvPath=A:", [](const KernelConfig& c) { return c.DrvPath; }, "A:"},
      {"DeskTopFile=", [](const KernelConfig& c) { return c.DeskTopFile; }, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.line);
    ResetKernelState();
    ASSERT_EQ(ReadText(std::string(c.line) + "\r\n"), kIniDone);
    EXPECT_EQ(c.field(Config()), c.expected);
  }
}

TEST_F(IniTest, WholeFileLineEndsRepeatsLongLinesAndCtrlZ) {
  // 12 + 300 + 1 = 313 characters. The first 255 hold the setting and 243 blanks; the remaining 58
  // must be skipped without upsetting the Scrollbarcolr line that follows.
  const std::string long_line = "Bordercolr=9" + std::string(300, ' ') + "x";
  // The Ctrl-Z stands in a literal of its own because a hex escape takes in as many hex digits as
  // follow: joined to "ChkBoxcolr", the "C" would become part of the number.
  const std::string text =
      "[Colours]\r\n"
      "Titlebarcolr=1\r\n"
      "Titlebarcolr=2\n"  // a key given twice keeps its last value
      "Statuscolr=3\r"    // a lone CR ends a line too
      "Outlinecolr=4\r\n" +
      long_line + "\r\n" +  // only its first 255 characters count
      "Scrollbarcolr=5\r\n"
      "\x1A"
      "ChkBoxcolr=9\r\n";  // after the Ctrl-Z: not read
  ASSERT_EQ(ReadText(text), kIniDone);
  const KernelConfig& c = Config();
  EXPECT_EQ(c.Titlebarcolr, 2);
  EXPECT_EQ(c.Statuscolr, 3);
  EXPECT_EQ(c.Outlinecolr, 4);
  EXPECT_EQ(c.Bordercolr, 9);
  EXPECT_EQ(c.Scrollbarcolr, 5);
  // 0 is the value ChkBoxcolr has when no line sets it, so a 9 here would mean that reading went
  // on past the Ctrl-Z.
  EXPECT_EQ(c.ChkBoxcolr, 0);
}

// An empty name, a name of blanks and a name that matches no file count as success, unlike a file
// that exists but cannot be opened.
TEST_F(IniTest, NoFileGivesEveryDefault) {
  for (const std::string& path : {std::string(), std::string("   "), dir_.Dos() + "\\NOSUCH.INI"}) {
    SCOPED_TRACE(path);
    // The planted 99 shows that the reader itself writes the defaults; after a mere reset, a
    // reader that did nothing could pass.
    Config().Titlebarcolr = 99;
    ASSERT_EQ(ReadIniFile(path), kIniDone);
    const KernelConfig& c = Config();
    EXPECT_EQ(c.Titlebarcolr, 12);
    EXPECT_EQ(c.DeskTopcolr, 4);
    EXPECT_EQ(c.Setpalette, -1);
    EXPECT_EQ(c.Highlightcolr, 15);
    EXPECT_EQ(c.InActBordercolr, 7);
    EXPECT_EQ(c.Borderwid, 3);
    EXPECT_EQ(c.Mousewait, 8);
    EXPECT_EQ(c.DoubleClickTime, 6);
    EXPECT_EQ(c.Scrollbarcolr, 8);
    EXPECT_EQ(c.IconPath, ".\\");
    EXPECT_TRUE(c.DeskTopFile.empty());
  }
}

TEST_F(IniTest, AFileThatCannotBeOpenedReturns51WithDefaults) {
  fs::create_directory(dir_.path() / "KOVA.INI");  // the name exists, but it is no file
  Config().Titlebarcolr = 99;
  // In mode 12 the default Setpalette would renumber Blue from 1 to 4, so a Blue still at 1 shows
  // that the read stopped before that step.
  Screen().ScreenMode = 12;
  EXPECT_EQ(ReadIniFile(dir_.Dos() + "\\KOVA.INI"), kIniCannotOpen);
  EXPECT_EQ(Config().Titlebarcolr, 12);
  EXPECT_EQ(Colours().Blue, 1);  // the palette step is not reached
}

TEST_F(IniTest, FileNamesAreFoundWithoutRegardToCase) {
  dir_.Write("Sub/kova.ini", "Titlebarcolr=6\r\n");
  ASSERT_EQ(ReadIniFile(dir_.Dos() + "\\SUB\\KOVA.INI"), kIniDone);
  EXPECT_EQ(Config().Titlebarcolr, 6);
  // Clears the 6 of the first read, so that the second path has to find the file by itself.
  ResetKernelState();
  ASSERT_EQ(ReadIniFile(dir_.Dos() + "/sub/Kova.Ini"), kIniDone);
  EXPECT_EQ(Config().Titlebarcolr, 6);
  // substr(2) drops "C:", so this is the path of an existing file under another drive letter, and
  // it must not be found.
  EXPECT_FALSE(FindHostPath("D:" + dir_.Dos().substr(2) + "\\SUB\\KOVA.INI"));
}

// A screen mode and the INI lines to read in it, with the limits and colour numbers expected
// afterwards.
struct ModeCase {
  int16_t mode;
  const char* ini;
  int16_t max_x, max_y;
  int32_t blue, gray, white, yellow;
};

// The renumbering needs both mode 12 and Setpalette at -1, its default: only then does Blue go
// from 1 to 4 and Yellow from 14 to 11. Gray and White are 8 and 7 in either numbering, so the
// face and shadow colours come out the same in each case.
TEST_F(IniTest, ScreenLimitsPaletteStepAndThreeDColours) {
  const ModeCase cases[] = {
      {12, "", 639, 479, 4, 8, 7, 11},  // the kernel palette renumbers the words
      {12, "Setpalette=0\r\n", 639, 479, 1, 8, 7, 14},
      {12, "Setpalette=1\r\n", 639, 479, 1, 8, 7, 14},
      {9, "", 639, 349, 1, 8, 7, 14},  // LoadPalette works in mode 12 only
      {0, "", 0, 0, 1, 8, 7, 14},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ini " << c.ini);
    ResetKernelState();
    Screen().ScreenMode = c.mode;
    // The two dialog colours are added to each case to show that they end up as TextBackground and
    // TextForeground, whatever the mode.
    ASSERT_EQ(ReadText(std::string(c.ini) + "ActDialogBoxcolr=3\r\nActDialogBoxtextcolr=14\r\n"), kIniDone);
    EXPECT_EQ(Screen().ScreenMaxX, c.max_x);
    EXPECT_EQ(Screen().ScreenMaxY, c.max_y);
    EXPECT_EQ(Colours().Blue, c.blue);
    EXPECT_EQ(Colours().Gray, c.gray);
    EXPECT_EQ(Colours().White, c.white);
    EXPECT_EQ(Colours().Yellow, c.yellow);
    EXPECT_EQ(Config().TextBackground, 3);
    EXPECT_EQ(Config().TextForeground, 14);
    EXPECT_EQ(Config().FaceColour, 7);
    EXPECT_EQ(Config().ShadowColour, 8);
    EXPECT_EQ(Config().WindowFaceColour, 7);
  }
}

TEST(PaletteTest, RenumberingAndEntryValues) {
  ResetKernelState();
  Screen().ScreenMode = 12;
  EXPECT_EQ(LoadPalette(), 0);
  const ColourWords& w = Colours();
  // Listed by their new numbers, so the expected values simply count up, except that Gray keeps 8
  // and White keeps 7.
  const int32_t words[16] = {w.Black,     w.Magenta,      w.Green,     w.LightRed,   w.Blue,       w.Brown,
                             w.Cyan,      w.Gray,         w.White,     w.Red,        w.LightGreen, w.Yellow,
                             w.LightBlue, w.LightMagenta, w.LightCyan, w.BrightWhite};
  const int32_t expected[16] = {0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(words[i], expected[i]) << "word " << i;
  // A value packs the parts as blue * 65536 + green * 256 + red, each from 0 to 63. Entry 11 is 63
  // * 256 + 63, full green and red without blue, which is the Yellow of the renumbered words.
  EXPECT_EQ(KernelPaletteValue(0), 0);
  EXPECT_EQ(KernelPaletteValue(1), 31);          // red only
  EXPECT_EQ(KernelPaletteValue(4), 31 * 65536);  // blue only
  EXPECT_EQ(KernelPaletteValue(7), 47 * 65536 + 47 * 256 + 47);
  EXPECT_EQ(KernelPaletteValue(11), 63 * 256 + 63);
  EXPECT_EQ(KernelPaletteValue(15), 63 * 65536 + 63 * 256 + 63);
  EXPECT_STREQ(KernelVersion(), "1.00");
}

// One search with its expected outcome. The directories get their names at run time, so the table
// holds one-character marks that are replaced later.
struct SearchCase {
  const char* name;
  bool ini_in_current;
  const char* kova;           // "@" stands for the KOVA directory, "@\" for it with the separator
  const char* kvinini;        // "#" likewise for the KVININI directory
  const char* expected_path;  // "$" current, "@" KOVA dir, "#" KVININI dir; "" none
  const char* expected_dir;
};

// Neither the KOVA nor the KVININI directory ever holds a file here, yet their paths are returned:
// only the current directory is chosen by whether the file exists. Blanks around a variable are
// dropped and a variable of blanks counts as unset. With nothing found the path is empty, but the
// INI directory is still the current one.
TEST(IniSearchTest, CurrentDirectoryThenKovaThenKvinini) {
  TempDir current, kova_dir, kvin_dir;
  const auto expand = [&](std::string s) {
    std::string out;
    for (char c : s) {
      if (c == '$')
        out += current.Dos();
      else if (c == '@')
        out += kova_dir.Dos();
      else if (c == '#')
        out += kvin_dir.Dos();
      else
        out += c;
    }
    return out;
  };
  const SearchCase cases[] = {
      {"current wins over both", true, "@", "#", "$\\KOVA.INI", "$\\"},
      {"KOVA wins over KVININI", false, "@", "#", "@\\KOVA.INI", "@\\"},
      {"KOVA with a final separator", false, " @\\ ", "", "@\\KOVA.INI", "@\\"},
      {"KVININI without", false, "", "#", "#\\KVIN.INI", "#\\"},
      {"KVININI with", false, "  ", "#\\", "#\\KVIN.INI", "#\\"},
      {"nothing", false, "", "", "", "$\\"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The first case leaves a KOVA.INI behind that would win the later searches too.
    fs::remove(current.path() / "KOVA.INI", ec);
    if (c.ini_in_current) current.Write("KOVA.INI", "");
    const IniChoice choice = ChooseIniPath(current.Dos() + "\\", expand(c.kova), expand(c.kvinini));
    EXPECT_EQ(choice.path, expand(c.expected_path));
    EXPECT_EQ(choice.ini_directory, expand(c.expected_dir));
  }
  // The current directory given without its final separator is the same directory.
  current.Write("KOVA.INI", "");
  EXPECT_EQ(ChooseIniPath(current.Dos(), "", "").path, current.Dos() + "\\KOVA.INI");
}

// Changes the process's current directory and environment for one test and puts them back.
class ProcessScope {
 public:
  // The old directory is saved in the initialiser, before the body changes it.
  explicit ProcessScope(const fs::path& dir) : old_(fs::current_path()) {
    fs::current_path(dir);
    ::unsetenv("KOVA");
    ::unsetenv("KVININI");
  }
  ~ProcessScope() {
    fs::current_path(old_);
    ::unsetenv("KOVA");
    ::unsetenv("KVININI");
  }

 private:
  fs::path old_;
};

TEST(IniSearchTest, RealEnvironmentAndIconDirectoryDefault) {
  TempDir current, kova_dir;
  // Declared after the two directories and so destroyed before them: the process has left the
  // current one by the time it is removed.
  ProcessScope scope(current.path());
  ResetKernelState();

  // KOVA names a directory without an INI file: pure defaults, but the font directory is that one.
  ::setenv("KOVA", kova_dir.Dos().c_str(), 1);
  const std::string path = LocateIniFile();
  EXPECT_EQ(path, kova_dir.Dos() + "\\KOVA.INI");
  EXPECT_EQ(Config().IniDirectory, kova_dir.Dos() + "\\");
  EXPECT_EQ(ReadIniFile(path), kIniDone);
  EXPECT_EQ(Config().Titlebarcolr, 12);
  // The read puts the settings back to their defaults but must keep the IniDirectory that
  // LocateIniFile stored.
  EXPECT_EQ(Config().IniDirectory, kova_dir.Dos() + "\\");

  // An INI file in the current directory wins, found through the current DOS directory.
  current.Write("kova.ini", "Titlebarcolr=2\r\n");
  // KOVA is still set here. The path carries the fixed name KOVA.INI although the file on disk is
  // in lower case.
  EXPECT_EQ(LocateIniFile(), current.Dos() + "\\KOVA.INI");
  EXPECT_EQ(CurrentDosDirectory(), current.Dos() + "\\");

  // IconPath: ".\" until ICON\ holds an .ICN file.
  fs::create_directory(current.path() / "Icon");
  current.Write("Icon/readme.txt", "");
  // With no INI file the IconPath can only come from the default rule; a text file in the
  // directory does not satisfy it.
  EXPECT_EQ(ReadIniFile(""), kIniDone);
  EXPECT_EQ(Config().IconPath, ".\\");
  current.Write("Icon/kvinfo.icn", "");
  EXPECT_EQ(ReadIniFile(""), kIniDone);
  EXPECT_EQ(Config().IconPath, "ICON\\");
}

}  // namespace
}  // namespace kova

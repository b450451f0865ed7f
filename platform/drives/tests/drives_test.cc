/*
 * Checks that DOS paths, drive numbers and file searches map onto host files as a DOS program
 * expects. The fixture builds a small host tree, points drive D: at it through an environment
 * variable and reloads the drive map; the tests then resolve paths, change directories, search,
 * and compare the results with the tree. The environment, the drive map and the host's working
 * directory belong to the whole process, so the fixture undoes its changes to them after each
 * test. The last test repeats part of this in a child process, to show that aliases do not depend
 * on one process's state.
 */
#include "platform/drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Drive numbers count from A: as 0, so D: is 3, and the tests below use 4 for E: and 5 for F:.
constexpr int kDriveD = 3;

// A temporary directory mapped as drive D: through the environment, with the host's working directory
// put back afterwards.
class DrivesTest : public ::testing::Test {
 protected:
  // The names are picked to cover the alias rules: mixed case, two long names with the same first
  // six letters, a leading dot, no extension, and a directory with a blank.
  void SetUp() override {
    char pattern[] = "/tmp/drives_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The tests compare this path with what the host reports as its working directory, which has
    // symbolic links resolved, so a linked /tmp must be resolved here too.
    root_ = fs::canonical(pattern);
    // Changing the directory of C: moves the working directory of the whole process, so the old
    // one has to be remembered.
    saved_cwd_ = fs::current_path();
    fs::create_directories(root_ / "GUI" / "DATA");
    fs::create_directories(root_ / "Long Directory");
    Touch("readme.txt", "hello");
    Touch("Picture.PCX");
    // Created before longname1.pcx on purpose or not, the order on disk must not matter:
    // longname1.pcx is expected to get ~1 and this one ~2.
    Touch("longname2.pcx");
    Touch("longname1.pcx");
    Touch("noext");
    Touch(".hidden");
    Touch("GUI/DATA/inner.dat");
    Touch("Long Directory/inside.txt");
    Touch("locked.dat");
    // This replaces all permission bits, leaving no write bit for anyone; searches are expected to
    // show the file as read-only as well as archive.
    fs::permissions(root_ / "locked.dat", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(setenv("KOVA_DRIVE_D", root_.c_str(), 1), 0);
    ReloadDriveMap();
  }
  void TearDown() override {
    // The working directory may lie inside the tree, so it is moved out before the tree is
    // deleted.
    fs::current_path(saved_cwd_);
    unsetenv("KOVA_DRIVE_D");
    ReloadDriveMap();
    fs::remove_all(root_);
  }
  void Touch(const std::string& relative, const std::string& text = "") {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next step. It creates no directories; the parent must exist already.
    std::ofstream(root_ / relative) << text;
  }
  std::string Host(const std::string& relative) const { return (root_ / relative).string(); }

  // Every entry the search finds, "NAME:attributes" in the order found.
  static std::vector<std::string> Search(const std::string& pattern, uint8_t attributes) {
    std::vector<std::string> found;
    FileSearch search;
    int16_t status = search.First(pattern, attributes);
    // A failing First gives an empty list, the same as finding nothing, so tests that care about
    // the status call FileSearch themselves. The guard ends the loop after 1000 entries should
    // Next never report the end.
    for (int guard = 0; status == 0 && guard < 1000; ++guard) {
      // The attribute byte is written in decimal: a directory GUI becomes "GUI:16" and a plain
      // file "NOEXT:32".
      found.push_back(search.entry().name + ":" + std::to_string(search.entry().attributes));
      status = search.Next();
    }
    return found;
  }

  fs::path root_;
  fs::path saved_cwd_;
};

TEST_F(DrivesTest, ResolvesAbsoluteRelativeAndDriveRelativePaths) {
  struct Case {
    const char* dos;
    const char* host;  // relative to the drive's root
  } cases[] = {
      {"D:\\README.TXT", "readme.txt"},
      {"d:/readme.TXT", "readme.txt"},
      {"D:\\gui\\Data\\INNER.DAT", "GUI/DATA/inner.dat"},
      {"D:/GUI\\DATA/", "GUI/DATA"},
      {"D:\\GUI\\DATA\\..\\.\\..\\PICTURE.PCX", "Picture.PCX"},
      {"D:\\..\\..\\README.TXT", "readme.txt"},  // ".." never climbs above the drive's root
      {"D:\\", ""},
      {"D:\\LONGNA~2.PCX", "longname2.pcx"},
      {"D:\\LONGDI~1\\INSIDE.TXT", "Long Directory/inside.txt"},
      {"D:\\long directory\\inside.txt", "Long Directory/inside.txt"},  // host-style long names work too
      {"D:\\README.TXT ", "readme.txt"},  // trailing blanks of a component are not part of the name
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(ResolvePath(c.dos, host), 0) << c.dos;
    // Appending an empty path would add a trailing slash and make the paths unequal, so the root
    // case compares with root_ itself. For the same reason "D:/GUI\DATA/" must resolve without its
    // final slash.
    EXPECT_EQ(fs::path(host), *c.host ? root_ / c.host : root_) << c.dos;
  }

  ASSERT_EQ(ChangeDirectory("D:\\GUI"), 0);
  EXPECT_EQ(CurrentDrive(), kDriveC);  // changing D:'s directory leaves the current drive alone
  std::string host;
  // With no backslash after the colon the path starts at D:'s own directory, now GUI, even though
  // C: is still the current drive.
  EXPECT_EQ(ResolvePath("D:DATA\\INNER.DAT", host), 0);
  EXPECT_EQ(host, Host("GUI/DATA/inner.dat"));
  EXPECT_EQ(ResolvePath("D:..\\README.TXT", host), 0);
  EXPECT_EQ(host, Host("readme.txt"));

  // Once D: is current, a path without a letter uses it: "DATA" starts from GUI, while a leading
  // backslash starts from the root of D:.
  ASSERT_EQ(SetCurrentDrive(kDriveD), 0);
  EXPECT_EQ(ResolvePath("DATA", host), 0);
  EXPECT_EQ(host, Host("GUI/DATA"));
  EXPECT_EQ(ResolvePath("\\NOEXT", host), 0);
  EXPECT_EQ(host, Host("noext"));
}

TEST_F(DrivesTest, MissingComponentsAndDrivesGiveDosErrors) {
  struct Case {
    const char* dos;
    int16_t status;
    const char* host;  // the creation path for a missing last component, else empty
  } cases[] = {
      {"D:\\NEW.TXT", dos_error::kFileNotFound, "NEW.TXT"},
      {"D:\\GUI\\new.dat", dos_error::kFileNotFound, "GUI/new.dat"},
      {"D:\\NOWHERE\\NEW.TXT", dos_error::kPathNotFound, nullptr},
      {"D:\\README.TXT\\X", dos_error::kPathNotFound, nullptr},  // a file is not a directory
      {"D:\\*.TXT", dos_error::kPathNotFound, nullptr},
      {"", dos_error::kPathNotFound, nullptr},
      {"Q:\\README.TXT", dos_error::kInvalidDrive, nullptr},
      {"1:\\README.TXT", dos_error::kInvalidDrive, nullptr},
  };
  for (const Case& c : cases) {
    // The starting text shows that a failing call overwrites its output: with the creation path if
    // only the last component is missing, otherwise with an empty string. The new name keeps its
    // spelling, so "D:\GUI\new.dat" gives GUI/new.dat.
    std::string host = "unchanged";
    EXPECT_EQ(ResolvePath(c.dos, host), c.status) << c.dos;
    EXPECT_EQ(host, c.host ? Host(c.host) : "") << c.dos;
  }
  EXPECT_EQ(ChangeDirectory("D:\\README.TXT"), dos_error::kPathNotFound);
  EXPECT_EQ(ChangeDirectory("D:\\NOWHERE"), dos_error::kPathNotFound);
  // Drive 16 is Q:, which is not mapped; the refused switch must leave C: as the current drive.
  EXPECT_EQ(SetCurrentDrive(16), dos_error::kInvalidDrive);
  EXPECT_EQ(CurrentDrive(), kDriveC);
}

TEST_F(DrivesTest, OnlyCAndMappedDrivesAreValid) {
  for (int drive = 0; drive < kDriveCount; ++drive) {
    EXPECT_EQ(DriveValid(drive), drive == kDriveC || drive == kDriveD) << drive;
  }
  // Numbers just outside the range on both sides must be answered with false.
  EXPECT_FALSE(DriveValid(-1));
  EXPECT_FALSE(DriveValid(kDriveCount));

  // A variable naming something that is not a directory maps nothing.
  ASSERT_EQ(setenv("KOVA_DRIVE_E", Host("readme.txt").c_str(), 1), 0);
  ASSERT_EQ(setenv("KOVA_DRIVE_F", Host("missing").c_str(), 1), 0);
  ReloadDriveMap();
  EXPECT_FALSE(DriveValid(4));
  EXPECT_FALSE(DriveValid(5));
  // TearDown clears only the variable of D:, so these two must go here or a later reload would
  // read them again.
  unsetenv("KOVA_DRIVE_E");
  unsetenv("KOVA_DRIVE_F");

  uint64_t bytes = 1;
  EXPECT_EQ(DriveFreeBytes(kDriveD, bytes), 0);
  EXPECT_GT(bytes, 0u);
  // At this point bytes still holds the free space of D:, so the zero expected next shows that a
  // failed query clears it.
  EXPECT_EQ(DriveFreeBytes(25, bytes), dos_error::kInvalidDrive);
  EXPECT_EQ(bytes, 0u);
}

TEST_F(DrivesTest, CurrentDirectoryIsKeptPerDriveInDosNames) {
  std::string directory = "x";
  EXPECT_EQ(CurrentDirectory(kDriveD, directory), 0);
  EXPECT_EQ(directory, "");
  // Lower case and forward slashes are accepted, but the directory is reported back in DOS form.
  ASSERT_EQ(ChangeDirectory("d:/gui/data"), 0);
  EXPECT_EQ(CurrentDirectory(kDriveD, directory), 0);
  EXPECT_EQ(directory, "GUI\\DATA");

  // C: follows the host's working directory; long host names appear as their aliases.
  ASSERT_EQ(ChangeDirectory("C:" + Host("Long Directory")), 0);
  // C: has no directory of its own in the map: changing it moves the host process itself.
  EXPECT_EQ(fs::current_path(), root_ / "Long Directory");
  EXPECT_EQ(CurrentDirectory(kDriveC, directory), 0);
  // Only the end is compared, because the parent directories have aliases that depend on what else
  // lies beside them on the host.
  EXPECT_TRUE(directory.ends_with("\\LONGDI~1")) << directory;
  EXPECT_EQ(directory.find('/'), std::string::npos);
  std::string host;
  EXPECT_EQ(ResolvePath("C:INSIDE.TXT", host), 0);
  EXPECT_EQ(host, Host("Long Directory/inside.txt"));
  EXPECT_EQ(ResolvePath("C:\\", host), 0);
  EXPECT_EQ(host, "/");

  // Mapped drives keep their own directory across changes of C:.
  EXPECT_EQ(CurrentDirectory(kDriveD, directory), 0);
  EXPECT_EQ(directory, "GUI\\DATA");
  EXPECT_EQ(CurrentDirectory(7, directory), dos_error::kInvalidDrive);

  // When the working directory disappears, nothing relative to it resolves anywhere else.
  fs::remove_all(root_ / "Long Directory");
  EXPECT_EQ(ResolvePath("C:INSIDE.TXT", host), dos_error::kPathNotFound);
  // The readme.txt one level up still exists, so a ".." worked out on the text alone would find
  // it; the error shows that the vanished directory itself is checked.
  EXPECT_EQ(ResolvePath("C:..\\README.TXT", host), dos_error::kPathNotFound);
  EXPECT_EQ(CurrentDirectory(kDriveC, directory), dos_error::kPathNotFound);
  EXPECT_EQ(ResolvePath("D:\\README.TXT", host), 0);
}

TEST_F(DrivesTest, SearchesListDosNamesInOrderWithTheirAttributes) {
  using namespace dos_attr;
  const std::string file = std::to_string(kArchive);
  const std::string locked = std::to_string(kArchive | kReadOnly);
  const std::string hidden = std::to_string(kArchive | kHidden);
  const std::string dir = std::to_string(kDirectory);

  // With no attributes asked for, directories and hidden files are left out, but the read-only
  // file is still listed. The order is that of the DOS names, not of the host names.
  EXPECT_EQ(Search("D:\\*.*", 0),
            (std::vector<std::string>{"LOCKED.DAT:" + locked, "LONGNA~1.PCX:" + file, "LONGNA~2.PCX:" + file,
                                      "NOEXT:" + file, "PICTURE.PCX:" + file, "README.TXT:" + file}));
  // The leading dot makes the file hidden and is dropped from its alias, so .hidden sorts under H,
  // between GUI and LOCKED.DAT.
  EXPECT_EQ(Search("D:\\*.*", kHidden | kDirectory),
            (std::vector<std::string>{"GUI:" + dir, "HIDDEN~1:" + hidden, "LOCKED.DAT:" + locked,
                                      "LONGDI~1:" + dir, "LONGNA~1.PCX:" + file, "LONGNA~2.PCX:" + file,
                                      "NOEXT:" + file, "PICTURE.PCX:" + file, "README.TXT:" + file}));
  // The mask 0x27 lacks the directory bit, 16, so it could not bring in directories.
  EXPECT_EQ(
      Search("d:/*.pcx", 0x27),
      (std::vector<std::string>{"LONGNA~1.PCX:" + file, "LONGNA~2.PCX:" + file, "PICTURE.PCX:" + file}));
  // A lone "*" has no extension part and matches just the names without one, unlike "*.*", which
  // matches NOEXT and README.TXT alike.
  EXPECT_EQ(Search("D:\\*", 0), (std::vector<std::string>{"NOEXT:" + file}));
  // A host name without wildcards finds its entry, listed under its DOS name.
  EXPECT_EQ(Search("D:\\longname2.pcx", 0), (std::vector<std::string>{"LONGNA~2.PCX:" + file}));
  EXPECT_EQ(Search("D:\\.hidden", kHidden), (std::vector<std::string>{"HIDDEN~1:" + hidden}));

  // Below the root "." and ".." come first when directories are asked for.
  EXPECT_EQ(Search("D:\\GUI\\*.*", kDirectory),
            (std::vector<std::string>{".:" + dir, "..:" + dir, "DATA:" + dir}));
  // GUI holds nothing but the directory DATA, so without the directory bit the list is empty, and
  // the dot entries are gone too.
  EXPECT_EQ(Search("D:\\GUI\\*.*", 0), (std::vector<std::string>{}));

  // The alias a search reports opens the same file, and a second listing reports the same aliases.
  FileSearch search;
  ASSERT_EQ(search.First("D:\\LONGNA~1.PCX", 0), 0);
  EXPECT_EQ(search.entry().host_path, Host("longname1.pcx"));
  EXPECT_EQ(search.Next(), dos_error::kNoMoreFiles);
  EXPECT_EQ(Search("D:\\LONG*.*", kDirectory), Search("D:\\LONG*.*", kDirectory));

  // First tells its failures apart: no match in an existing directory, a directory that is missing
  // or is a file, and an unmapped drive. Running out after a match is a fourth status, which comes
  // from Next.
  EXPECT_EQ(search.First("D:\\*.XYZ", 0x27), dos_error::kFileNotFound);
  EXPECT_EQ(search.First("D:\\NOWHERE\\*.*", 0x27), dos_error::kPathNotFound);
  EXPECT_EQ(search.First("D:\\README.TXT\\*.*", 0x27), dos_error::kPathNotFound);
  EXPECT_EQ(search.First("Y:*.*", 0x27), dos_error::kInvalidDrive);
}

TEST_F(DrivesTest, AliasesDependOnlyOnTheDirectoryContents) {
  fs::path dir = root_ / "GUI" / "DATA";
  // The files are created in an order that differs from byte order, so aliases handed out in
  // creation order would fail the list below.
  for (const char* name :
       {"longname1.txt", "longnameA.txt", "LONGNA~1.TXT", "Case.txt", "case.TXT", "CASE.txt"}) {
    std::ofstream(dir / name) << name;
  }
  // LONGNA~1.TXT is a real short name, so the long names skip that alias; of the three names that differ
  // only in case the first in byte order keeps the short form.
  std::vector<std::string> names;
  FileSearch search;
  for (int16_t s = search.First("D:\\GUI\\DATA\\*.*", 0); s == 0; s = search.Next()) {
    names.push_back(search.entry().name + "=" + fs::path(search.entry().host_path).filename().string());
  }
  // In byte order upper case precedes lower case, so CASE.txt comes before Case.txt and case.TXT
  // and keeps CASE.TXT; the others get ~1 and ~2. With LONGNA~1.TXT taken, longname1.txt gets ~2
  // and longnameA.txt ~3, since '1' sorts before 'A'.
  EXPECT_EQ(names,
            (std::vector<std::string>{"CASE.TXT=CASE.txt", "CASE~1.TXT=Case.txt", "CASE~2.TXT=case.TXT",
                                      "INNER.DAT=inner.dat", "LONGNA~1.TXT=LONGNA~1.TXT",
                                      "LONGNA~2.TXT=longname1.txt", "LONGNA~3.TXT=longnameA.txt"}));
  // Every listed name must resolve back to the host file it was listed for, or a program would
  // open a different file from the one it found.
  for (const std::string& pair : names) {
    std::string dos = pair.substr(0, pair.find('=')), host;
    EXPECT_EQ(ResolvePath("D:\\GUI\\DATA\\" + dos, host), 0) << dos;
    EXPECT_EQ(fs::path(host).filename(), pair.substr(pair.find('=') + 1));
  }
}

TEST_F(DrivesTest, OneNameLookupsAgreeWithTheFullListingOverLinksAndDevices) {
  // A broken link and a pipe are not listed and take no alias number; links count as what they point to.
  fs::path dir = root_ / "GUI" / "DATA";
  std::ofstream(dir / "longname1.txt") << "1";
  fs::create_symlink(dir / "missing", dir / "longname2.txt");
  ASSERT_EQ(mkfifo((dir / "longname3.txt").c_str(), 0644), 0);
  fs::create_symlink(dir / "longname1.txt", dir / "longname4.txt");
  fs::create_symlink(root_ / "GUI", dir / "longname5.txt");
  std::ofstream(dir / "short.txt") << "s";
  const uint8_t all = dos_attr::kDirectory | dos_attr::kHidden;
  std::vector<std::string> listed = Search("D:\\GUI\\DATA\\*.*", all);
  // The broken link longname2 and the pipe longname3 use up no number, so longname1, longname4 and
  // longname5 become ~1, ~2 and ~3. The last shows 16 because its link leads to a directory.
  EXPECT_EQ(listed, (std::vector<std::string>{".:16", "..:16", "INNER.DAT:32", "LONGNA~1.TXT:32",
                                              "LONGNA~2.TXT:32", "LONGNA~3.TXT:16", "SHORT.TXT:32"}));
  // Lookups ignore case, accept the long host name as well as the alias, and drop a trailing dot.
  const std::vector<std::pair<std::string, std::string>> by_name = {{"longna~1.txt", "longname1.txt"},
                                                                    {"LONGNA~2.TXT", "longname4.txt"},
                                                                    {"LONGNA~3.TXT", "longname5.txt"},
                                                                    {"Longname4.TXT", "longname4.txt"},
                                                                    {"short.txt.", "short.txt"}};
  for (const auto& [name, host_name] : by_name) {
    std::string host;
    EXPECT_EQ(ResolvePath("D:\\GUI\\DATA\\" + name, host), 0) << name;
    EXPECT_EQ(fs::path(host).filename(), host_name) << name;
  }
  for (const std::string& entry : listed) {
    const std::string name = entry.substr(0, entry.find(':'));
    if (name[0] == '.') continue;
    // Searching for one exact name must give the same alias and attributes as the full listing,
    // for example "LONGNA~3.TXT:16" for the linked directory.
    EXPECT_EQ(Search("D:\\GUI\\DATA\\" + name, all), std::vector<std::string>{entry});
  }
  std::string host;
  for (const char* gone : {"longname2.txt", "longname3.txt", "LONGNA~4.TXT"}) {
    EXPECT_EQ(ResolvePath(std::string("D:\\GUI\\DATA\\") + gone, host), dos_error::kFileNotFound) << gone;
  }
}

// Runs the probe program in a separate process with the given environment assignments; its output.
std::string RunProbe(const std::string& environment, const std::string& arguments) {
  // The command goes through a shell, so callers quote backslashes and wildcards. The child
  // inherits this process's environment, including the fixture's D:, unless the caller removes it
  // with -u.
  std::string command = "env " + environment + " " DRIVES_PROBE " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string output;
  char chunk[4096];
  while (size_t got = fread(chunk, 1, sizeof chunk, pipe))
    output.append(chunk, got);
  int status = pclose(pipe);
  // A failure is added to the text, so the caller's comparison of the output fails and shows it.
  if (status != 0) output += "exit status " + std::to_string(status);
  return output;
}

TEST_F(DrivesTest, AnotherProcessMapsTheDriveFromItsEnvironmentAndSeesTheSameAliases) {
  std::string expected_list;
  FileSearch search;
  for (int16_t s = search.First("D:\\*.*", 0x37); s == 0; s = search.Next()) {
    expected_list += search.entry().name + "\n";
  }
  // The probe ends a listing with the status that stopped it; 18 is the DOS code for no more
  // files.
  expected_list += "end 18\n";

  // The expected answers follow the order of the commands: the listing, status 0 with the host
  // path, 15 for the unmapped G:, and 0 for the directory of D:, which is still the root.
  std::string output = RunProbe("KOVA_DRIVE_D='" + root_.string() + "' KOVA_DRIVE_G=",
                                "list 'D:\\*.*' resolve 'd:/longna~2.pcx' resolve 'G:\\X' cwd D");
  EXPECT_EQ(output, expected_list + "0 " + Host("longname2.pcx") + "\n15 \n0 \n");

  // Without the variable the drive does not exist in that process.
  EXPECT_EQ(RunProbe("-u KOVA_DRIVE_D", "resolve 'D:\\README.TXT'"), "15 \n");
}

}  // namespace
}  // namespace platform

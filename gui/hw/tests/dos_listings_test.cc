/*
 * Checks drive queries, file and directory counts, the filling of name arrays and the decoding of
 * the equipment word. The fixture lays out a small host tree that the services see as drive D:,
 * where long or dotted names appear as short aliases. FileServiceError is read before the next
 * service call can overwrite it. One test lists a real host directory through drive C:, and
 * another writes into the emulated machine's memory and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "mapped_drive.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

using Strings = std::vector<std::string>;

// The root holds five files and three directories, and the expected counts and name lists below
// depend on exactly this tree.
class DosListingsTest : public MappedDriveTest {
 protected:
  void SetUp() override {
    MappedDriveTest::SetUp();
    Write("GUI/DATA/table.dat", "x");
    Write("GUI/readme.txt", "y");
    Write("NOEXTNAM");
    Write("picture.pcx");
    Write("Second Picture.pcx");
    Write("notes.txt");
    Write(".profile");
    std::filesystem::create_directories(root_ / "ICON");
    std::filesystem::create_directories(root_ / ".cache");
  }
};

TEST_F(DosListingsTest, DrivesAndCurrentDirectories) {
  // The stale 99 proves that a successful call resets the error to 0 instead of leaving it alone.
  FileServiceError = 99;
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(FileServiceError, 0);

  // Validity is -1 or 0 and depends on the first character, in either case. '[' directly follows
  // 'Z' in ASCII, so it probes the upper end of the letter range.
  struct Case {
    const char* drive;
    int16_t valid;
  } cases[] = {{"D", -1}, {"d:\\anything", -1}, {"c", -1}, {"", 0}, {"Q", 0}, {"Z:", 0}, {"[", 0}, {"1", 0}};
  for (const Case& c : cases) {
    FileServiceError = 99;
    EXPECT_EQ(DriveValid(c.drive), c.valid) << c.drive;
    EXPECT_EQ(FileServiceError, 0);
  }
  EXPECT_EQ(CurrentDrive(), 'C');  // asking changes no drive

  EXPECT_EQ(CurrentDirectory("D"), "\\");
  // D: gets a new current directory while C: is still the current drive, which shows that a
  // directory is kept for D: on its own.
  ASSERT_EQ(platform::ChangeDirectory("D:\\GUI\\DATA"), 0);
  EXPECT_EQ(CurrentDirectory("d:"), "\\GUI\\DATA");
  ASSERT_EQ(platform::SetCurrentDrive(3), 0);
  EXPECT_EQ(CurrentDrive(), 'D');
  // An empty name means the current drive here, although DriveValid rejects it.
  EXPECT_EQ(CurrentDirectory(""), "\\GUI\\DATA");
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(CurrentDirectory("Q"), "");
  EXPECT_EQ(FileServiceError, file_error::kInvalidDrive);

  EXPECT_GT(DriveFreeSpace("D"), 0);
  EXPECT_GT(DriveFreeSpace(""), 0);
  EXPECT_EQ(DriveFreeSpace("Q"), 0);
  EXPECT_EQ(FileServiceError, file_error::kInvalidDrive);
}

TEST_F(DosListingsTest, CountsFilesAndDirectories) {
  // The pattern *.* also matches names without an extension, while a lone * matches nothing else.
  // Here that drops the two PCX files and notes.txt, so 5 files become 2, but all 3 directories
  // remain.
  struct Case {
    const char* pattern;
    int16_t files;
    int16_t directories;
    int16_t error;
  } cases[] = {
      {"D:\\*.*", 5, 3, 0},  // the hidden .profile and .cache are found too (the sets include hidden)
      {"D:\\*.PCX", 2, 0, 0},
      {"D:\\*.XYZ", 0, 0, 0},     // no match is no error
      {"D:\\*", 2, 3, 0},         // NOEXTNAM and PROFIL~1 have no extension
      {"D:\\GUI\\*.*", 1, 1, 0},  // "." and ".." are never counted
      {"D:\\GUI\\DATA\\*.*", 1, 0, 0},
      {"D:\\NOWHERE\\*.*", 0, 0, file_error::kPathNotFound},
      {"Q:\\*.*", 0, 0, file_error::kInvalidDrive},
      {"", 0, 0, file_error::kBadFilename},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileCount(c.pattern), c.files) << c.pattern;
    EXPECT_EQ(FileServiceError, c.error) << c.pattern;
    EXPECT_EQ(DirCount(c.pattern), c.directories) << c.pattern;
    EXPECT_EQ(FileServiceError, c.error) << c.pattern;
    EXPECT_EQ(FileExists(c.pattern), c.files > 0 ? -1 : 0) << c.pattern;
    EXPECT_EQ(FileServiceError, c.error) << c.pattern;
  }
  // A name of 65 characters is refused as malformed, not searched for and reported as missing.
  EXPECT_EQ(FileExists(std::string(65, 'A')), 0);
  EXPECT_EQ(FileServiceError, file_error::kBadFilename);
  EXPECT_EQ(FileExists("D:\\ICON"), 0);  // a directory is no file
}

TEST_F(DosListingsTest, FillsPaddedElementsInSearchOrder) {
  // Element 0 carries the pattern and the names go into the elements after it. Each is padded with
  // blanks to the length its element already has, so the 14-character one receives PICTURE.PCX and
  // three blanks. There are five names for six elements, so the last keeps its filler.
  Strings items = {"D:\\*.*",
                   std::string(12, '#'),
                   std::string(12, '#'),
                   std::string(14, '#'),
                   std::string(12, '#'),
                   std::string(12, '#'),
                   std::string(12, '#')};
  ReadFileNames(items);
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(items, (Strings{"D:\\*.*", "NOEXTNAM    ", "NOTES.TXT   ", "PICTURE.PCX   ", "PROFIL~1    ",
                            "SECOND~1.PCX", "############"}));

  items = {"D:\\*.*", std::string(12, '#'), std::string(12, '#'), std::string(12, '#'), std::string(12, '#')};
  ReadDirNames(items);
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(items, (Strings{"D:\\*.*", "CACHE~1     ", "GUI         ", "ICON        ", "############"}));

  items = {"D:\\GUI\\*.*", std::string(12, '#')};
  ReadDirNames(items);
  EXPECT_EQ(items[1], "DATA        ");  // "." and ".." are skipped

  // Fewer elements than names: the fill stops at the end of the array.
  items = {"D:\\*.PCX", std::string(12, ' ')};
  ReadFileNames(items);
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(items[1], "PICTURE.PCX ");
}

TEST_F(DosListingsTest, FillErrors) {
  // The second target has 11 characters, one short of the 12 that a full 8.3 name takes. It is
  // refused although NOTES.TXT, the name due there, would fit. The name already stored stays, and
  // nothing after the short element is touched.
  Strings items = {"D:\\*.*", std::string(12, ' '), std::string(11, ' '), std::string(12, ' ')};
  ReadFileNames(items);
  EXPECT_EQ(FileServiceError, file_error::kBufferTooSmall);
  EXPECT_EQ(items[1], "NOEXTNAM    ");
  EXPECT_EQ(items[2], std::string(11, ' '));
  EXPECT_EQ(items[3], std::string(12, ' '));

  items = {"D:\\*.XYZ", std::string(12, ' ')};
  ReadFileNames(items);
  // A fill without a match is an error, whereas FileCount reports 0 matches with no error.
  EXPECT_EQ(FileServiceError, file_error::kFileNotFound);
  items = {"D:\\GUI\\DATA\\*.*", std::string(12, ' ')};
  ReadDirNames(items);
  EXPECT_EQ(FileServiceError, file_error::kFileNotFound);
  items = {"D:\\NOWHERE\\*.*", std::string(12, ' ')};
  ReadFileNames(items);
  EXPECT_EQ(FileServiceError, file_error::kPathNotFound);
  // With no elements at all there is not even a pattern to read.
  items.clear();
  ReadFileNames(items);
  EXPECT_EQ(FileServiceError, file_error::kInsufficientElements);
}

// Debian's console fonts: hundreds of long names, many sharing a stem ("Lat15-Fixed16.psf.gz"), all reached
// through aliases that must be distinct and open the file they name.
TEST(DosListingsOnRealFiles, ConsoleFontDirectoryGetsDistinctOpenableAliases) {
  const std::filesystem::path fonts = "/usr/share/consolefonts";
  if (!std::filesystem::is_directory(fonts)) GTEST_SKIP() << "console-setup-linux is not installed";
  platform::ReloadDriveMap();
  int16_t expected = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fonts)) {
    std::string name = entry.path().filename().string();
    // A file called just ".gz" is left out: its letters would become the stem, as .profile becomes
    // PROFIL~1, and *.GZ would not match it.
    if (entry.is_regular_file() && name.size() > 3 && name.ends_with(".gz")) ++expected;
  }
  const std::string pattern = "C:\\USR\\SHARE\\CONSOLEFONTS\\*.GZ";
  int16_t count = FileCount(pattern);
  ASSERT_EQ(FileServiceError, 0);
  EXPECT_EQ(count, expected);

  // One element more than the count, because element 0 is taken by the pattern.
  Strings items(static_cast<size_t>(count) + 1, std::string(12, ' '));
  items[0] = pattern;
  ReadFileNames(items);
  ASSERT_EQ(FileServiceError, 0);
  std::set<std::string> distinct;
  for (size_t i = 1; i < items.size(); ++i) {
    // Cuts the padding at the first blank. An alias that fills all 12 characters has none, and
    // substr then returns it whole.
    std::string name = items[i].substr(0, items[i].find(' '));
    EXPECT_TRUE(distinct.insert(name).second) << name;
    // Elements 1, 5, 9 and so on are opened, and the last one too; distinctness has already been
    // checked for every name.
    if (i % 4 != 1 && i + 1 != items.size()) continue;  // opening a sample keeps the test quick
    std::string host;
    ASSERT_EQ(platform::ResolvePath("C:\\USR\\SHARE\\CONSOLEFONTS\\" + name, host), 0) << name;
    EXPECT_EQ(std::filesystem::path(host).parent_path(), fonts);
  }
}

TEST(EquipmentWord, DecodesDrivesPrintersAndSerialPorts) {
  // Bits 6 and 7 hold the diskette drives less one, bits 9 to 11 the serial ports and bits 14 and
  // 15 the printers. In 0xCE00 the top two bits are 11, giving 3 printers, and bits 9 to 11 are
  // 111, giving 7 ports.
  struct Case {
    uint16_t word;
    int16_t floppies, printers, serial;
  } cases[] = {
      {0x0000, 1, 0, 0},  // no diskette bit: still one drive
      {0x0021, 1, 0, 0}, {0x0041, 2, 0, 0}, {0x00C1, 4, 0, 0}, {0x4200, 1, 1, 1}, {0xCE00, 1, 3, 7},
  };
  for (const Case& c : cases) {
    // No count can be -9, so a result that was never written would show.
    int16_t floppies = -9, printers = -9, serial = -9;
    DecodeEquipmentWord(c.word, floppies, printers, serial);
    EXPECT_EQ(floppies, c.floppies) << std::hex << c.word;
    EXPECT_EQ(printers, c.printers) << std::hex << c.word;
    EXPECT_EQ(serial, c.serial) << std::hex << c.word;
  }
}

TEST(EquipmentWord, IsReadFromTheBiosDataArea) {
  struct Case {
    uint16_t word;
    int16_t floppies, printers, serial;
  } cases[] = {{0x4661, 2, 1, 3}, {0x0020, 1, 0, 0}};
  for (const Case& c : cases) {
    // The BIOS keeps the equipment word at 0040:0010. In 0x4661 bits 6 and 7 are 01, so there are
    // 2 drives.
    pc::MemWrite16(0x0040, 0x0010, c.word);
    int16_t floppies = 0, printers = 0, serial = 0;
    EquipmentInfo(floppies, printers, serial);
    EXPECT_EQ(floppies, c.floppies) << std::hex << c.word;
    EXPECT_EQ(printers, c.printers) << std::hex << c.word;
    EXPECT_EQ(serial, c.serial) << std::hex << c.word;
  }
  // The word was written to machine memory shared by the whole process, so it is cleared for later
  // tests.
  pc::ResetMachine();
}

}  // namespace
}  // namespace kova

/*
 * Saves rectangles of the screen on a stack of levels, draws over them and checks that restoring
 * brings back the same plane bytes. Environment variables steer where a level is stored: expanded
 * memory, conventional memory or temporary files. Use sets them up for a test, and MemFreeAll must
 * follow a change before it counts. Save and Restore wrap the one ScreenStack entry point, and a
 * restore takes back the newest level. The last tests cover the stack's limits and names in the
 * temporary directories that are already taken.
 */
#include "gui/graphics/screen_stack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/testing/graphics_test_support.h"

namespace kova {
namespace {

using testing::GraphicsTest;

std::string MakeDirectory() {
  char pattern[] = "/tmp/kova_stack_XXXXXX";
  return ::mkdtemp(pattern);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses lstat so that a symbolic link counts as existing itself, even if its target is gone.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The four planes of the visible page and the rows below it, up to the staging area.
std::vector<uint8_t> Planes() {
  // At 80 bytes a row, 40960 bytes are 512 rows: the 480 visible ones and 32 below, so stray
  // writes just under the picture are noticed too.
  std::vector<uint8_t> bytes;
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t offset = 0; offset < 40960; ++offset)
      bytes.push_back(testing::PlaneByte(plane, offset));
  }
  return bytes;
}

// Each value closes off more storage: kNoExpanded removes expanded memory, and kFiles also cuts
// conventional memory to 16 KB, so that temporary files are what remains.
enum class Force { kNothing, kNoExpanded, kFiles };

// Starts and ends each test with an empty stack and without the variables that steer storage, so
// neither the caller's shell nor an earlier test can change where a level goes.
class ScreenStackTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ScreenStackClear();
    for (const char* name : {"RAMDISK", "TEMP", "TMP", "DOSIO_EMS_PAGES", "DOSIO_CONVENTIONAL_KB"})
      ::unsetenv(name);
    MemFreeAll();
  }
  void TearDown() override {
    // Levels are dropped before the directories are deleted and memory is freed, since a level may
    // still use either.
    ScreenStackClear();
    for (const std::string& dir : dirs_)
      std::system(("rm -rf '" + dir + "'").c_str());
    for (const char* name : {"RAMDISK", "TEMP", "TMP", "DOSIO_EMS_PAGES", "DOSIO_CONVENTIONAL_KB"})
      ::unsetenv(name);
    MemFreeAll();
  }
  // Remembers the new directory so that TearDown deletes it.
  std::string Directory() {
    dirs_.push_back(MakeDirectory());
    return dirs_.back();
  }
  // The DOS layer's memory settings are read again after MemFreeAll.
  std::string Use(Force force) {
    // Existing levels go first, because the memory they may occupy is released below.
    ScreenStackClear();
    std::string temp;
    if (force != Force::kNothing) ::setenv("DOSIO_EMS_PAGES", "0", 1);
    if (force == Force::kFiles) {
      ::setenv("DOSIO_CONVENTIONAL_KB", "16", 1);
      temp = Directory();
      ::setenv("TEMP", temp.c_str(), 1);
    }
    MemFreeAll();
    return temp;
  }

  // The levels argument is the greatest depth allowed for this call, not the level to save into.
  int16_t Save(int x1, int y1, int x2, int y2, int16_t levels = 8) {
    int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1), c = static_cast<int16_t>(x2),
            d = static_cast<int16_t>(y2), mode = kStackSave;
    return ScreenStack(a, b, c, d, levels, mode);
  }
  // The coordinates passed are zeros: the rectangle to put back is the one kept with the level.
  int16_t Restore() {
    int16_t zero = 0, levels = 8, mode = kStackRestore;
    return ScreenStack(zero, zero, zero, zero, levels, mode);
  }

  std::vector<std::string> dirs_;
};

TEST_F(ScreenStackTest, SaveAndRestoreGiveBackThePlanesInEveryStorage) {
  struct Case {
    const char* name;
    Force force;
    StackStorage storage;
  };
  const std::vector<Case> storages = {
      {"expanded memory", Force::kNothing, StackStorage::kExpanded},
      {"conventional memory", Force::kNoExpanded, StackStorage::kConventional},
      {"temporary files", Force::kFiles, StackStorage::kFiles},
  };
  struct Rect {
    int x1, y1, x2, y2, parts;
  };
  // The middle rectangle starts and ends inside a screen byte and needs one part for each of the 4
  // planes. The two that run the full height are expected in 8 parts.
  const std::vector<Rect> rects = {{0, 0, 639, 479, 8}, {37, 51, 300, 140, 4}, {100, 0, 639, 479, 8}};
  for (const Case& c : storages) {
    for (const Rect& r : rects) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << " " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2);
      SetUp();
      const std::string temp = Use(c.force);
      testing::PaintPattern();
      const std::vector<uint8_t> before = Planes();
      ASSERT_EQ(Save(r.x1, r.y1, r.x2, r.y2), 0);
      EXPECT_EQ(Planes(), before) << "the save leaves the picture alone";
      StackLevelInfo info{};
      ASSERT_TRUE(ScreenStackLevel(1, info));
      EXPECT_EQ(info.storage, c.storage);
      EXPECT_EQ(info.parts, r.parts);
      // Overwrites the area so that the comparison after the restore cannot pass on an unchanged
      // screen.
      gfx::FilledBox(r.x1, r.y1, r.x2, r.y2, 3);  // a window drawn over it
      ASSERT_EQ(Restore(), 0);
      EXPECT_EQ(Planes(), before);
      EXPECT_EQ(ScreenStackDepth(), 0);
      // Use returns a directory name for kFiles alone; for the memory cases there is no file to
      // look for.
      if (!temp.empty()) {
        EXPECT_FALSE(Exists(temp + "/~S1-1.SCR")) << "the files are deleted";
      }
    }
  }
}

// Level 2 is saved over level 1 to show that file names carry the level and part, and that a
// restore deletes the files of its own level only.
TEST_F(ScreenStackTest, LevelTwoFileSaveWritesFourMemoryImageFiles) {
  const std::string temp = Use(Force::kFiles);
  testing::PaintPattern();
  ASSERT_EQ(Save(0, 0, 200, 100), 0);
  const std::vector<uint8_t> before = Planes();
  ASSERT_EQ(Save(80, 40, 240, 99), 0);  // columns 9..31 (W 22), rows 40..101 (H 62): 1364 bytes a plane
  StackLevelInfo info{};
  ASSERT_TRUE(ScreenStackLevel(2, info));
  EXPECT_EQ(info.parts, 4);
  EXPECT_EQ(info.data_bytes, 22 * 62);
  for (int part = 1; part <= 4; ++part) {
    const std::string name = temp + "/~S2-" + std::to_string(part) + ".SCR";
    const std::vector<uint8_t> file = ReadBytes(name);
    // A part is a 7-byte header and one plane's data, 7 + 1364 = 1371 bytes. The header is a
    // marker byte followed by segment, offset and length, each a little-endian word.
    ASSERT_EQ(file.size(), 7u + 22 * 62) << name;
    EXPECT_EQ(file[0], 0xFD);
    // Segment 0xAA00 lies 0xA000 = 40960 bytes above the video segment 0xA000, exactly where
    // Planes stops reading.
    EXPECT_EQ(file[1] | (file[2] << 8), 0xAA00);
    EXPECT_EQ(file[3] | (file[4] << 8), 0);
    EXPECT_EQ(file[5] | (file[6] << 8), 22 * 62);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only";
    // Plane `part - 1` of the top-left byte of the saved rectangle: row 40, byte column 9.
    EXPECT_EQ(file[7], testing::PlaneByte(part - 1, 40 * 80 + 9));
  }
  EXPECT_FALSE(Exists(temp + "/~S2-5.SCR"));
  gfx::FilledBox(0, 0, 639, 479, 1);
  ASSERT_EQ(Restore(), 0);
  for (int part = 1; part <= 4; ++part)
    EXPECT_FALSE(Exists(temp + "/~S2-" + std::to_string(part) + ".SCR"));
  EXPECT_TRUE(Exists(temp + "/~S1-1.SCR")) << "level 1 stays until its own restore";
  ASSERT_EQ(Restore(), 0);
  EXPECT_FALSE(Exists(temp + "/~S1-1.SCR"));
}

TEST_F(ScreenStackTest, EmptyFullAndTooSmall) {
  EXPECT_EQ(Restore(), kStackEmpty);
  // 3 * 18 is 54 bytes a plane, which is refused, and the refusal uses up no level.
  EXPECT_EQ(Save(100, 100, 115, 115), kStackTooSmall) << "3 bytes x 18 rows";
  EXPECT_EQ(ScreenStackDepth(), 0);
  // With levels at 2 the third save is turned away, and the two saved before it can still be
  // restored.
  EXPECT_EQ(Save(0, 0, 100, 100, 2), 0);
  EXPECT_EQ(Save(0, 0, 100, 100, 2), 0);
  EXPECT_EQ(Save(0, 0, 100, 100, 2), kStackNoFreeLevel);
  EXPECT_EQ(ScreenStackDepth(), 2);
  EXPECT_EQ(Restore(), 0);
  EXPECT_EQ(Restore(), 0);
  EXPECT_EQ(Restore(), kStackEmpty);
  // A mode that is neither save nor restore returns 0, even on an empty stack.
  int16_t zero = 0, levels = 8, other = 5;
  EXPECT_EQ(ScreenStack(zero, zero, zero, zero, levels, other), 0);
}

// TEMP is tried first, then TMP, then the current directory. When a part's name is taken by
// something that is not the user's own plain file, the whole level must move to the next
// directory, with the obstacle and the link's target left unchanged.
TEST_F(ScreenStackTest, PlantedLinksAndForeignFilesAreNeverFollowed) {
  Use(Force::kFiles);
  const std::string planted = Directory(), fallback = Directory(), elsewhere = Directory();
  ::setenv("TEMP", planted.c_str(), 1);
  ::setenv("TMP", fallback.c_str(), 1);
  const std::string target = elsewhere + "/victim";
  std::ofstream(target) << "precious";
  struct Case {
    const char* name;
    void (*plant)(const std::string& at, const std::string& target);
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"symbolic link",
       [](const std::string& at, const std::string& t) { ASSERT_EQ(::symlink(t.c_str(), at.c_str()), 0); },
       false},
      {"another user's file",
       [](const std::string& at, const std::string&) {
         std::ofstream(at) << "theirs";
         ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
       },
       true},
      {"a directory",
       [](const std::string& at, const std::string&) { ASSERT_EQ(::mkdir(at.c_str(), 0700), 0); }, false},
  };
  testing::PaintPattern();
  const std::vector<uint8_t> before = Planes();
  for (const Case& c : cases) {
    // Giving a file to another user needs root, so this case is left out for ordinary users.
    if (c.needs_root && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    // The obstacle sits at part 3, so parts 1 and 2 are already written when it is met and have to
    // be deleted again.
    const std::string at = planted + "/~S1-3.SCR";
    c.plant(at, target);
    ASSERT_EQ(Save(0, 0, 300, 200), 0);
    StackLevelInfo info{};
    ASSERT_TRUE(ScreenStackLevel(1, info));
    // The leading slash is dropped from the search text, so the match does not depend on how the
    // reported directory writes its root.
    EXPECT_NE(info.directory.find(fallback.substr(1)), std::string_view::npos)
        << "saved in TMP, not beside the planted name: " << info.directory;
    EXPECT_FALSE(Exists(planted + "/~S1-1.SCR")) << "the parts written there before were taken back";
    gfx::FilledBox(0, 0, 300, 200, 2);
    ASSERT_EQ(Restore(), 0);
    EXPECT_EQ(Planes(), before);
    EXPECT_TRUE(Exists(at)) << "the planted entry is left alone";
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    // Clears the name for the next case; for the link this removes the link and not its target.
    std::system(("rm -rf '" + at + "'").c_str());
  }
  // A stale save of our own is replaced.
  std::ofstream(planted + "/~S1-1.SCR") << "stale";
  ASSERT_EQ(Save(0, 0, 300, 200), 0);
  StackLevelInfo info{};
  ASSERT_TRUE(ScreenStackLevel(1, info));
  // With the obstacle gone the level is back in TEMP, replacing the leftover plain file.
  EXPECT_NE(info.directory.find(planted.substr(1)), std::string_view::npos);
  ASSERT_EQ(Restore(), 0);
  EXPECT_EQ(Planes(), before);

  // Links in every directory, the current one too: no storage.
  char saved_cwd[4096];
  ASSERT_NE(::getcwd(saved_cwd, sizeof saved_cwd), nullptr);
  const std::string cwd = Directory();
  for (const std::string& dir : {planted, fallback, cwd})
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/~S1-1.SCR").c_str()), 0);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(Save(0, 0, 300, 200), kStackNoStorage);
  EXPECT_EQ(ScreenStackDepth(), 0);
  // Leaves the temporary directory before TearDown deletes it, and gives later tests their old
  // working directory.
  ASSERT_EQ(::chdir(saved_cwd), 0);
  EXPECT_EQ(ReadBytes(target).size(), 8u);
}

}  // namespace
}  // namespace kova

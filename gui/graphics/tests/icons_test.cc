/*
 * Draws icon files on the machine's screen and compares the pixels with what each file describes.
 * ICO input is built by the external programs convert and icotool, which have to be installed,
 * while the kvIH format is assembled byte by byte in BlockIcon. The fixture keeps the files in a
 * temporary directory and fills the screen with one background colour, so untouched pixels can be
 * told apart. Draw wraps DrawIcon, after which IconInfo reports the size and kind of the icon just
 * drawn. Damaged files are checked by comparing the whole screen before and after.
 */
#include "gui/graphics/icons.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"

namespace kova {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;

// Binary 0110 has both set and clear bits, so AND, OR and XOR with the block icon's colours give
// different results.
constexpr int kBackground = 6;

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a little-endian 32-bit value; at + 3 must lie inside b. The top byte is widened to
// unsigned first, because shifting it by 24 as an int could reach the sign bit.
uint32_t Long(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class IconTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Some tests call SetUp again in a loop to get a fresh screen. Keeping the first directory
    // lets their files and paths stay valid, and leaves TearDown a single directory to remove.
    if (dir_.empty()) {
      char pattern[] = "/tmp/kova_icons_XXXXXX";
      dir_ = ::mkdtemp(pattern);
    }
    // Has to follow the base set-up, which resets the machine and selects the graphics mode.
    gfx::FilledBox(0, 0, 639, 479, kBackground);
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // A failed ASSERT here returns from Run alone; the calling test is marked as failed but goes on
  // with its next statement.
  void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  // DrawIcon takes the mode by reference and clears it. The by-value parameter receives that
  // change, so the check covers failing draws too and the caller's value is untouched.
  int16_t Draw(const std::string& name, int16_t x, int16_t y, int16_t mode = 0) {
    std::string file = name;
    const int16_t result = DrawIcon(file, x, y, mode);
    EXPECT_EQ(mode, 0) << "the mode is set back to 0";
    return result;
  }

  std::string dir_;
};

// A source picture with fifteen colours in bands (so that the icon's colour table uses every index, 7 and 8
// among them), opaque black pixels and transparent holes.
std::string SourceDrawing(int size) {
  static const char* kColours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff",
                                   "#ff00ff", "#ffffff", "#808080", "#ff8000", "#8000ff",
                                   "#000080", "#008080", "#808000", "#800000", "#c0c0c0"};
  std::string draw = "convert -size " + std::to_string(size) + "x" + std::to_string(size) + " xc:none";
  // A band is 2 rows for size 32 and 1 row for size 16. Colour i fills rows (i + 1) * band to (i +
  // 2) * band - 1, so at size 32 the first colour takes rows 2-3 and the last rows 30-31. The top
  // band stays transparent.
  const int band = size / 16;
  for (int i = 0; i < 15; ++i) {
    draw += " -fill '" + std::string(kColours[i]) + "' -draw 'rectangle 0," + std::to_string((i + 1) * band) +
            " " + std::to_string(size - 1) + "," + std::to_string((i + 2) * band - 1) + "'";
  }
  draw += " -fill black -draw 'rectangle 1,1 5,2' -draw 'point " + std::to_string(size - 2) + "," +
          std::to_string(size - 3) + "'";
  draw += " -fill none -draw 'color 3," + std::to_string(size / 2) + " point' -alpha on";
  // At size 32 this cuts a hole 4 wide and 3 high at (16, 10), in the middle of the coloured
  // bands.
  draw += " -region 4x3+" + std::to_string(size / 2) + "+" + std::to_string(size / 3) +
          " -alpha transparent +region";
  return draw;
}

// The same PNG is turned into a 4-bit ICO and into raw RGBA bytes. The ICO is drawn, and each
// screen pixel is traced back through the icon's colour table to the RGBA value it should have.
TEST_F(IconTest, IconsWrittenByIcotoolMatchTheirSourcePixelByPixel) {
  for (const int size : {32, 16}) {
    SCOPED_TRACE(size);
    SetUp();
    const std::string png = Path("src.png"), ico = Path("src.ico"), raw = Path("src.rgba");
    Run(SourceDrawing(size) + " '" + png + "'");
    Run("icotool -c -b 4 -o '" + ico + "' '" + png + "'");
    Run("convert '" + png + "' -depth 8 'rgba:" + raw + "'");
    const std::vector<uint8_t> source = ReadBytes(raw);
    // An ICO has a 6-byte header and then 16-byte directory entries. The image's file offset is 12
    // bytes into an entry, so at byte 18 for the first one, and a 40-byte bitmap header precedes
    // the colour table.
    const std::vector<uint8_t> icon = ReadBytes(ico);
    ASSERT_EQ(source.size(), static_cast<size_t>(size * size * 4));
    // The icon's colour table (blue, green, red, reserved) gives the colour each nibble stands for.
    const size_t table = Long(icon, 18) + 40;
    // Column 101 is 5 pixels into a screen byte, so the icon's rows straddle byte boundaries.
    constexpr int kX = 101, kY = 57;
    ASSERT_EQ(Draw(ico, kX, kY), 0);
    int16_t width, height, kind;
    IconInfo(width, height, kind);
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    EXPECT_EQ(kind, 1);
    int opaque_black = 0, transparent = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint8_t* s = &source[static_cast<size_t>((y * size + x) * 4)];
        const int shown = PixelAt(kX + x, kY + y);
        // Where alpha is 0 the source colour has no meaning, so the test asks for the background
        // instead of a colour match.
        if (s[3] == 0) {
          ++transparent;
          ASSERT_EQ(shown, kBackground) << "transparent at " << x << "," << y;
          continue;
        }
        // Indices 7 and 8 change places on the way to the screen: a pixel shown as 7 came from
        // nibble 8. The swap is undone before the table lookup.
        const int nibble = shown == 7 ? 8 : shown == 8 ? 7 : shown;
        const uint8_t* entry = &icon[table + 4 * static_cast<size_t>(nibble)];
        ASSERT_EQ((std::array<int, 3>{entry[2], entry[1], entry[0]}), (std::array<int, 3>{s[0], s[1], s[2]}))
            << "pixel " << x << "," << y << " shown as " << shown;
        if (s[0] == 0 && s[1] == 0 && s[2] == 0) ++opaque_black;
      }
    }
    // Without these counts the loop would also pass on a picture that had lost its black pixels or
    // its holes.
    EXPECT_GT(opaque_black, 0);
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(PixelAt(kX - 1, kY), kBackground);
    EXPECT_EQ(PixelAt(kX + size, kY + size - 1), kBackground);
  }
}

// A "kvIH" file of a 3 x 2 image: row 0 colours 1, 2, 4; row 1 colours 8, 15, 0.
std::vector<uint8_t> BlockIcon(uint16_t format = 100, uint16_t words_field = 0) {
  // In each plane byte the top bit is the leftmost pixel. Row 0 has 0x80 in plane 0, 0x40 in plane
  // 1 and 0x20 in plane 2, giving 1, 2, 4. In row 1 the first pixel is set in plane 3 alone (8),
  // the second in all four (15), the third in none (0).
  const std::vector<int16_t> image = {
      3, 2,
      // row 0: planes 0, 1, 2, 3 (one byte each), packed two a word
      static_cast<int16_t>(0x80 | (0x40 << 8)), static_cast<int16_t>(0x20 | (0x00 << 8)),
      // row 1
      static_cast<int16_t>(0x40 | (0x40 << 8)), static_cast<int16_t>(0x40 | (0xC0 << 8))};
  std::vector<uint8_t> file(32, 0);
  std::copy_n("kvIH", 4, file.begin());
  file[4] = format & 0xFF, file[5] = format >> 8;
  file[6] = 3;  // kind
  file[10] = 3, file[12] = 2;
  // A words_field of 0 means the true count, here 6: two size words and two words for each row.
  // Other values let a test write a false count.
  const uint16_t words = words_field ? words_field : static_cast<uint16_t>(image.size());
  file[14] = words & 0xFF, file[15] = words >> 8;
  for (const int16_t w : image) {
    file.push_back(static_cast<uint8_t>(w & 0xFF));
    file.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
  }
  return file;
}

// Modes 1 to 4 invert, AND, OR and XOR the icon; 0 and the out-of-range 9 and -1 copy it. Over
// background 6, icon colour 15 gives 0, 6, 15 and 9 in modes 1 to 4.
TEST_F(IconTest, BlockIconsCombineWithTheScreenByMode) {
  const std::string path = Path("T.ICN");
  WriteBytes(path, BlockIcon());
  const std::array<int, 6> image = {1, 2, 4, 8, 15, 0};
  struct Case {
    int16_t mode;
    int (*combine)(int screen, int icon);
  };
  const std::vector<Case> cases = {
      {0, [](int, int i) { return i; }},       {1, [](int, int i) { return ~i & 15; }},
      {2, [](int s, int i) { return s & i; }}, {3, [](int s, int i) { return s | i; }},
      {4, [](int s, int i) { return s ^ i; }}, {9, [](int, int i) { return i; }},
      {-1, [](int, int i) { return i; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Restores the background, so that a mode combines with 6 and not with the pixels of the
    // previous case.
    SetUp();
    WriteBytes(path, BlockIcon());
    // The blanks around the path must be ignored for the file to open.
    ASSERT_EQ(Draw("  " + path + " ", 20, 30, c.mode), 0);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(PixelAt(20 + i % 3, 30 + i / 3), c.combine(kBackground, image[static_cast<size_t>(i)])) << i;
    // A row byte has room for 8 pixels but the icon is 3 wide; the spare bits must not reach the
    // screen.
    EXPECT_EQ(PixelAt(23, 30), kBackground);
  }
  int16_t width, height, kind;
  IconInfo(width, height, kind);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(kind, 3);
}

TEST_F(IconTest, BadNamesFormatsAndDamagedFilesGiveResultsAndDrawNothing) {
  // A valid ICO from icotool to damage.
  const std::string png = Path("src.png"), ico = Path("good.ico");
  Run(SourceDrawing(32) + " '" + png + "'");
  Run("icotool -c -b 4 -o '" + ico + "' '" + png + "'");
  const std::vector<uint8_t> good_ico = ReadBytes(ico);
  // 22 bytes of header and directory, 40 of bitmap header, 64 of colour table, 32 * 32 / 2 = 512
  // of pixels and 32 * 4 = 128 of mask. The offsets patched below rely on this layout.
  ASSERT_EQ(good_ico.size(), 766u);
  // Works on a copy, so good_ico stays intact for the next case; at plus the number of values must
  // not pass the end.
  auto patched = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t result;
  };
  // Width 0x40 needs 64 bytes for each row of four planes, far more than the 6 words present.
  // Offset 0xFFFFFFFF plus a header size overflows 32 bits to a small number. Byte 7 is the
  // directory's height, where 0 stands for 256. The pixels end at 638, so a cut at 700 falls
  // inside the mask.
  const std::vector<Case> cases = {
      {"kvIH format 99", BlockIcon(99), kIconCannotOpen},
      {"kvIH word count past the end of the file", BlockIcon(100, 500), kIconUnknownFormat},
      {"kvIH image bigger than its words", patched(BlockIcon(), 32, {0x40, 0x00}), kIconUnknownFormat},
      {"kvIH header cut short", cut(BlockIcon(), 20), kIconUnknownFormat},
      {"kvIH word count beyond free memory", BlockIcon(100, 0xFFFF), kIconUnknownFormat},
      {"neither signature", patched(BlockIcon(), 0, {'K', 'V', 'I', 'H'}), kIconUnknownFormat},
      {"three bytes", {'k', 'v', 'I'}, kIconUnknownFormat},
      {"ICO image offset past the end", patched(good_ico, 18, {0x00, 0x10, 0x00, 0x00}), kIconUnknownFormat},
      {"ICO offset that wraps round", patched(good_ico, 18, {0xFF, 0xFF, 0xFF, 0xFF}), kIconUnknownFormat},
      {"ICO of 8 bits per pixel", patched(good_ico, 22 + 14, {8, 0}), kIconUnknownFormat},
      {"ICO of 0 bits per pixel", patched(good_ico, 22 + 14, {0, 0}), kIconUnknownFormat},
      {"ICO taller than its data", patched(good_ico, 7, {0}), kIconUnknownFormat},
      {"ICO mask cut off", cut(good_ico, 700), kIconUnknownFormat},
      {"ICO directory cut off", cut(good_ico, 12), kIconUnknownFormat},
  };
  const std::vector<uint8_t> before = testing::Screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("BAD.ICN");
    WriteBytes(path, c.bytes);
    EXPECT_EQ(Draw(path, 10, 10, 2), c.result);
    EXPECT_EQ(testing::Screen(), before) << "nothing drawn";
  }
  // An empty or blank name counts as success and draws nothing.
  EXPECT_EQ(Draw("", 10, 10), 0);
  EXPECT_EQ(Draw("   ", 10, 10), 0);
  EXPECT_EQ(Draw(Path("MISSING.ICN"), 10, 10), kIconNotFound);
  // An image larger than the free conventional memory is not read.
  ::setenv("DOSIO_CONVENTIONAL_KB", "64", 1);
  // Makes the new memory setting take effect. The file's 65535 words are 131070 bytes, above the
  // 64 KB limit, so the result is kIconNoMemory; with the default memory the same file gave
  // kIconUnknownFormat above.
  MemFreeAll();
  WriteBytes(Path("BIG.ICN"), BlockIcon(100, 0xFFFF));
  EXPECT_EQ(Draw(Path("BIG.ICN"), 10, 10), kIconNoMemory);
  ::unsetenv("DOSIO_CONVENTIONAL_KB");
  MemFreeAll();
  EXPECT_EQ(testing::Screen(), before);
}

// A missing file and a missing directory both give kIconNotFound, and only FileServiceError tells
// them apart. The pattern *.ICN matches BAD.ICN, so the search succeeds and the open is what
// fails.
TEST_F(IconTest, NamesThatDoNotOpenTellMissingFromUnopenableWithTheFileError) {
  WriteBytes(Path("BAD.ICN"), {'k', 'v', 'I'});
  ASSERT_EQ(::mkdir(Path("SUB.ICN").c_str(), 0755), 0);
  struct Case {
    const char* name;
    int16_t result;
    int16_t file_error;  // FileServiceError afterwards
  };
  const std::vector<Case> cases = {
      {"MISSING.ICN", kIconNotFound, file_error::kNone},
      {"SUB.ICN", kIconNotFound, file_error::kNone},  // a directory is no icon file
      {"NOPE/X.ICN", kIconNotFound, file_error::kPathNotFound},
      {"*.ICN", kIconCannotOpen, file_error::kPathNotFound},  // found, but an open takes no wildcards
      {"*.XYZ", kIconNotFound, file_error::kNone},
  };
  const std::vector<uint8_t> before = testing::Screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value none of the cases expects, so kNone passes only if the call really wrote it.
    FileServiceError = 99;
    EXPECT_EQ(Draw(Path(c.name), 10, 10), c.result);
    EXPECT_EQ(FileServiceError, c.file_error);
  }
  EXPECT_EQ(testing::Screen(), before);
}

TEST_F(IconTest, ShippedIconsOfBothFormatsDraw) {
  const std::string share = KOVA_SHARE_DIR;
  ASSERT_EQ(Draw(share + "/KVUPARW.ICN", 40, 40), 0);
  int16_t width, height, kind;
  IconInfo(width, height, kind);
  EXPECT_EQ(width, 9);
  EXPECT_EQ(height, 9);
  // The background is 6, so pixels of colour 0 in this area must come from the icon.
  EXPECT_EQ(testing::PixelsOfColour(0, 40, 40, 48, 48).empty(), false) << "the black triangle";
  ASSERT_EQ(Draw(share + "/KVINFO.ICN", 100, 40), 0);
  IconInfo(width, height, kind);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(kind, 1);
}

}  // namespace
}  // namespace kova

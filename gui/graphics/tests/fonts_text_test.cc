/*
 * Loads and selects fonts and draws text with them, then compares emulated memory, BIOS variables
 * and screen pixels with the shipped font file and with worked-out positions. Scratch directories
 * hold whole or cut copies of that file. A font file has to be loaded before a font from it is
 * selected, or the selection falls back to ROM. Drawing resets the underline and transparency
 * settings, so tests set them anew before a call that needs them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/graphics/text.h"
#include "gui/hw/bios_services.h"

namespace kova {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;
using testing::PixelsOfColour;

const std::string kShippedFont = std::string(KOVA_SHARE_DIR) + "/KVSYS.FNT";

// A file that cannot be opened gives an empty vector, which the size check in the loading test
// catches.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch directory that holds a copy (or a cut copy) of the shipped font file.
class FontDirectory {
 public:
  explicit FontDirectory(size_t bytes = kFontFileBytes) {
    char pattern[] = "/tmp/kova_fonts_XXXXXX";
    path_ = ::mkdtemp(pattern);
    std::vector<uint8_t> font = ReadBytes(kShippedFont);
    // The smaller size is used, so a short source is never padded up to the expected length.
    font.resize(std::min(font.size(), bytes));
    // The unnamed stream is destroyed at the end of the statement, which closes the file before a
    // test loads it.
    std::ofstream(path_ + "/KVSYS.FNT", std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  }
  ~FontDirectory() {
    // The file goes first because rmdir removes just empty directories.
    std::remove((path_ + "/KVSYS.FNT").c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class FontTest : public GraphicsTest {};

TEST_F(FontTest, LoadFontFileReadsTheTablesWithOrWithoutTheBackslash) {
  const std::vector<uint8_t> shipped = ReadBytes(kShippedFont);
  ASSERT_EQ(shipped.size(), static_cast<size_t>(kFontFileBytes)) << kShippedFont;
  FontDirectory dir;
  // One name has spaces around it and a closing backslash, the other has neither; both must load
  // the same bytes.
  for (const std::string& given : {"  " + dir.path() + "\\ ", dir.path()}) {
    SCOPED_TRACE(given);
    SetUp();
    std::string name = given;
    LoadFontFile(name);
    EXPECT_EQ(name, given == dir.path() ? dir.path() : dir.path() + "\\") << "trimmed in place";
    EXPECT_EQ(Fonts().FontFileLoaded, -1);
    std::vector<uint8_t> in_memory(shipped.size());
    // The file is expected unchanged from offset 0 of the font segment, so offsets in the file are
    // offsets in memory as well.
    pc::MemReadBytes(kFontSegment, 0, in_memory.data(), in_memory.size());
    EXPECT_EQ(in_memory, shipped);
  }
  // A missing file and a cut one leave the ROM fonts.
  SetUp();
  std::string missing = "/nonexistent/dir";
  LoadFontFile(missing);
  EXPECT_EQ(Fonts().FontFileLoaded, 0);
  FontDirectory cut(5000);
  std::string cut_dir = cut.path();
  LoadFontFile(cut_dir);
  EXPECT_EQ(Fonts().FontFileLoaded, 0);
}

TEST_F(FontTest, SelectFontFallsBackToTheRomFonts) {
  struct Case {
    int16_t n;
    bool file;
    int16_t screen_mode;
    int16_t recorded, height, underline_row;
    int16_t table;  // offset in the font segment, or -1 for a ROM font
  };
  // Without the file, fonts 2 and 3 fall back to 1, and 5 and 6 to 4. Numbers outside the range
  // give font 0 in mode 12 and font 1 in mode 9.
  const std::vector<Case> cases = {
      {1, true, 12, 1, 14, 12, -1},          {2, true, 12, 2, 14, 12, kFontTable2},
      {3, true, 12, 3, 14, 12, kFontTable3}, {4, true, 12, 4, 8, 8, -1},
      {5, true, 12, 5, 8, 8, kFontTable5},   {6, true, 12, 6, 8, 8, kFontTable6},
      {2, false, 12, 1, 14, 12, -1},         {3, false, 12, 1, 14, 12, -1},
      {5, false, 12, 4, 8, 8, -1},           {6, false, 12, 4, 8, 8, -1},
      {7, true, 12, 0, 16, 13, -1},          {0, false, 12, 0, 16, 13, -1},
      {7, true, 9, 1, 14, 12, -1},           {-3, false, 9, 1, 14, 12, -1},
  };
  FontDirectory dir;
  for (const Case& c : cases) {
    // The leading :: is needed, since within kova the plain name testing means the project's own
    // test namespace.
    SCOPED_TRACE(::testing::Message()
                 << "font " << c.n << (c.file ? " with" : " without") << " file, mode " << c.screen_mode);
    SetUp();
    testing::UseScreenMode(c.screen_mode);
    if (c.file) {
      std::string d = dir.path();
      LoadFontFile(d);
    }
    SelectFont(c.n);
    EXPECT_EQ(Fonts().CurrentFont, c.recorded);
    EXPECT_EQ(Fonts().CharHeight, c.height);
    EXPECT_EQ(Fonts().UnderlineRow, c.underline_row);
    EXPECT_EQ(pc::MemRead16(kBiosDataSegment, kBiosCharHeight), c.height);
    // An interrupt vector holds the offset in its first word and the segment in the second, hence
    // the + 2.
    const uint16_t segment = pc::MemRead16(0, kVectorGraphicsFont + 2);
    const uint16_t offset = pc::MemRead16(0, kVectorGraphicsFont);
    if (c.table >= 0) {
      EXPECT_EQ(segment, kFontSegment);
      EXPECT_EQ(offset, c.table);
    } else {
      // Segment 0xC000 is where the video BIOS ROM sits on a PC.
      EXPECT_EQ(segment, 0xC000) << "a ROM font";
    }
  }
}

TEST_F(FontTest, TextIsDrawnWithTheFileGlyphs) {
  FontDirectory dir;
  std::string d = dir.path();
  LoadFontFile(d);
  SelectFont(2);
  int16_t x = 16, y = 40, underline = 0;
  int32_t colour = 15;  // white on black
  DrawText(x, y, "A", underline, colour);
  const std::vector<uint8_t> font = ReadBytes(kShippedFont);
  for (int row = 0; row < 14; ++row) {
    // A glyph takes 14 bytes, one a row, so 'A' (65) starts 65 * 14 = 910 bytes into the table.
    // The top bit is the leftmost pixel.
    const uint8_t bits = font[static_cast<size_t>(kFontTable2 + 'A' * 14 + row)];
    for (int bit = 0; bit < 8; ++bit)
      EXPECT_EQ(PixelAt(16 + bit, 40 + row), (bits & (0x80 >> bit)) ? 15 : 0) << row << "," << bit;
  }
}

TEST_F(FontTest, UnderlinesSitAtTheFontsRowAndTheVariableIsReset) {
  // DrawText: the second character of "Hello" at (16, 40): x 24..31, row 40 + 13.
  int16_t x = 16, y = 40, underline = 2;
  int32_t colour = 0x0C;  // light red (12) on black
  Fonts().TransparentText = -1;
  DrawText(x, y, "Hello", underline, colour);
  EXPECT_EQ(underline, 0);
  EXPECT_EQ(Fonts().TransparentText, 0);
  for (int ux = 24; ux <= 31; ++ux)
    EXPECT_EQ(PixelAt(ux, 53), 12) << ux;
  // The neighbours on both sides show that one 8-pixel cell is underlined, not the whole word.
  EXPECT_NE(PixelAt(23, 53), 12);
  EXPECT_NE(PixelAt(32, 53), 12);

  // DrawTextCells with the 8 x 14 font: column 3, first character: x 16..23, row 100 + 12.
  SelectFont(1);
  int16_t col = 3, row = 100;
  underline = 1;
  // The high byte is the background and the low byte the text: background 14, text 9.
  colour = 0x0E00 + 9;  // red on yellow
  EXPECT_EQ(DrawTextCells(col, row, "ok", underline, colour), 0);
  EXPECT_EQ(underline, 0);
  for (int ux = 16; ux <= 23; ++ux)
    EXPECT_EQ(PixelAt(ux, 112), 9) << ux;
  EXPECT_EQ(PixelAt(16, 100), 14) << "opaque cells: the background is filled";
}

TEST_F(FontTest, DrawTextCellsRefusesTextPastColumn80) {
  struct Case {
    int16_t col;
    std::string text;
    int16_t result;
  };
  // The column plus the length may reach 80: 74 + 6 = 80 passes and 75 + 6 = 81 is refused.
  // Columns count from 1, and lower ones give the same error.
  const std::vector<Case> cases = {
      {75, "123456", kTextPastColumn80},
      {0, "a", kTextPastColumn80},
      {-2, "a", kTextPastColumn80},
      {74, "123456", 0},
      {1, "x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    SetUp();
    int16_t col = c.col, row = 200, underline = 3;
    int32_t colour = 15;
    Fonts().TransparentText = -1;
    EXPECT_EQ(DrawTextCells(col, row, c.text, underline, colour), c.result);
    // The settings are reset after a refusal too, so they cannot leak into the next text.
    EXPECT_EQ(underline, 0);
    EXPECT_EQ(Fonts().TransparentText, 0);
    EXPECT_EQ(PixelsOfColour(15).empty(), c.result != 0);
  }
}

TEST_F(FontTest, TransparentDefaultAndEmbossedColours) {
  gfx::FilledBox(0, 0, 200, 60, 5);
  Config().TextForeground = 1;
  Config().TextBackground = 2;
  int16_t x = 8, y = 0, underline = 0;
  // -1 asks for the configured colours, here 1 for the text and 2 behind it.
  int32_t colour = -1;
  DrawText(x, y, "\xDB", underline, colour);  // a full block: foreground only
  EXPECT_EQ(PixelAt(8, 0), 1) << "the dialog text colour";
  y = 20;
  // A space has no foreground pixels, so it shows the background alone.
  DrawText(x, y, " ", underline, colour);
  EXPECT_EQ(PixelAt(8, 20), 2) << "the dialog colour behind";
  Fonts().TransparentText = -1;
  y = 40;
  DrawText(x, y, " ", underline, colour);
  EXPECT_EQ(PixelAt(8, 40), 5) << "transparent: the screen stays";

  // Embossed: the shadow one pixel right and down, the face on top, no background.
  x = 100, y = 10;
  // Here the high byte is the shadow, not a background.
  colour = 0x0B00 + 3;  // face 3, shadow 11
  DrawTextEmbossed(x, y, "\xDB\xDB", underline, colour);
  EXPECT_EQ(PixelAt(100, 10), 3);
  // Two blocks cover x 100 to 115 and y 10 to 25, so the shifted shadow ends at (116, 26).
  EXPECT_EQ(PixelAt(115, 25), 3);
  EXPECT_EQ(PixelAt(116, 26), 11) << "the shadow's corner";
  EXPECT_EQ(PixelAt(99, 10), 5);
  colour = -1;
  y = 40;
  DrawTextEmbossed(x, y, "\xDB", underline, colour);
  // With -1 the face is White and the shadow BrightWhite. One block ends at (107, 55), so (108,
  // 56) belongs to the shadow alone.
  EXPECT_EQ(PixelAt(100, 40), Colours().White);
  EXPECT_EQ(PixelAt(108, 56), Colours().BrightWhite);
}

}  // namespace
}  // namespace kova

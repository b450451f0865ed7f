// The video ROM's character sets as the font services hand them out, read from the real console fonts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "rom_fonts.h"

namespace pc {
namespace {

std::vector<uint8_t> Glyph(uint8_t query, int character, int height) {
  Registers r;
  r.ax = 0x1130;
  r.bx = static_cast<uint16_t>(query << 8);
  CallInterrupt(0x10, r);
  std::vector<uint8_t> rows(static_cast<size_t>(height));
  MemReadBytes(r.es, static_cast<uint16_t>(r.bp + character * height), rows.data(), rows.size());
  return rows;
}

int SetBits(const std::vector<uint8_t>& rows) {
  int count = 0;
  for (uint8_t row : rows)
    count += __builtin_popcount(row);
  return count;
}

TEST(RomFontsTest, TheMachineStartsWithTheConsoleFonts) {
  std::string error = "not cleared";
  ASSERT_TRUE(InitMachine(error)) << error;
  EXPECT_EQ(error, "");
}

TEST(RomFontsTest, GlyphsOfTheThreeFontsAreCodePage437) {
  ResetMachine();
  struct Case {
    const char* name;
    uint8_t query;  // 1130h BH
    int height;
  };
  const Case fonts[] = {{"8x16", 6, 16}, {"8x14", 2, 14}, {"8x8", 3, 8}};
  for (const Case& font : fonts) {
    SCOPED_TRACE(font.name);
    std::vector<uint8_t> a = Glyph(font.query, 'A', font.height);
    std::vector<uint8_t> b = Glyph(font.query, 'B', font.height);
    EXPECT_GT(SetBits(a), 8);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetBits(Glyph(font.query, ' ', font.height)), 0);

    // C4h: one horizontal line across the whole cell, nothing else.
    std::vector<uint8_t> horizontal = Glyph(font.query, 0xC4, font.height);
    int full_rows = 0;
    for (uint8_t row : horizontal) {
      EXPECT_TRUE(row == 0x00 || row == 0xFF);
      full_rows += row == 0xFF;
    }
    EXPECT_GE(full_rows, 1);
    EXPECT_LE(full_rows, 2);
    // B3h: a vertical line through every row, the same in each.
    std::vector<uint8_t> vertical = Glyph(font.query, 0xB3, font.height);
    for (uint8_t row : vertical) {
      EXPECT_NE(row, 0);
      EXPECT_EQ(row, vertical[0]);
    }
    // DBh is the full block, DCh its lower half; 01h (the smiling face) and 10h (the pointer to the right)
    // are not blank; E1h (sharp s) differs from 'B'.
    for (uint8_t row : Glyph(font.query, 0xDB, font.height))
      EXPECT_EQ(row, 0xFF);
    std::vector<uint8_t> lower = Glyph(font.query, 0xDC, font.height);
    EXPECT_EQ(lower.front(), 0x00);
    EXPECT_EQ(lower.back(), 0xFF);
    EXPECT_GT(SetBits(Glyph(font.query, 0x10, font.height)), 8);
    EXPECT_GT(SetBits(Glyph(font.query, 0x01, font.height)), 8);
    EXPECT_NE(Glyph(font.query, 0xE1, font.height), b);
  }
  // The 8x8 upper half through its own query (BH=4) is the same table from character 80h on.
  EXPECT_EQ(Glyph(4, 0xC4 - 0x80, 8), Glyph(3, 0xC4, 8));
}

class FontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("rom_fonts_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string WriteGzip(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    gzFile file = gzopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
    return path;
  }

  std::filesystem::path dir_;
};

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TEST_F(FontFileTest, Psf2FontIsMappedThroughItsUtf8Table) {
  // Three 8x16 glyphs: 0 a box, 1 rows of 0x3C, 2 one full row. Unicode table: glyph 0 has none, glyph 1
  // is 'A' (and, after a sequence mark, a combining sequence that must not count), glyph 2 is U+2500.
  std::vector<uint8_t> font = {0x72, 0xB5, 0x4A, 0x86};
  Put32(font, 0);
  Put32(font, 32);
  Put32(font, 1);
  Put32(font, 3);
  Put32(font, 16);
  Put32(font, 16);
  Put32(font, 8);
  for (int row = 0; row < 16; ++row)
    font.push_back(0x81);
  for (int row = 0; row < 16; ++row)
    font.push_back(0x3C);
  for (int row = 0; row < 16; ++row)
    font.push_back(row == 8 ? 0xFF : 0x00);
  font.push_back(0xFF);
  const uint8_t glyph1[] = {'A', 0xFE, 'B', 0xCC, 0x81, 0xFF};
  font.insert(font.end(), glyph1, glyph1 + sizeof glyph1);
  const uint8_t glyph2[] = {0xE2, 0x94, 0x80, 0xFF};
  font.insert(font.end(), glyph2, glyph2 + sizeof glyph2);

  std::vector<uint8_t> glyphs;
  std::string error;
  ASSERT_TRUE(LoadConsoleFontCp437(WriteGzip("small.psfu.gz", font), 16, glyphs, error)) << error;
  ASSERT_EQ(glyphs.size(), 256u * 16);
  EXPECT_EQ(glyphs['A' * 16 + 3], 0x3C);
  EXPECT_EQ(glyphs['B' * 16 + 3], 0x00);  // only inside a sequence: not mapped
  EXPECT_EQ(glyphs[0xC4 * 16 + 8], 0xFF);
  EXPECT_EQ(glyphs[0xC4 * 16 + 7], 0x00);

  // The same font asked for at another height is refused with the sizes.
  EXPECT_FALSE(LoadConsoleFontCp437(WriteGzip("small2.psfu.gz", font), 14, glyphs, error));
  EXPECT_NE(error.find("8x16"), std::string::npos) << error;
}

TEST_F(FontFileTest, BadFontFilesGiveAMessageNamingTheFile) {
  std::vector<uint8_t> glyphs;
  std::string error;
  std::string missing = (dir_ / "missing.psf.gz").string();
  EXPECT_FALSE(LoadConsoleFontCp437(missing, 16, glyphs, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  std::string not_font = WriteGzip("text.psf.gz", std::vector<uint8_t>(100, 'x'));
  EXPECT_FALSE(LoadConsoleFontCp437(not_font, 16, glyphs, error));
  EXPECT_NE(error.find("not a PSF"), std::string::npos) << error;

  // A PSF1 header whose glyphs are cut off.
  std::string truncated = WriteGzip("cut.psf.gz", {0x36, 0x04, 0x02, 0x10, 0x00, 0x00});
  EXPECT_FALSE(LoadConsoleFontCp437(truncated, 16, glyphs, error));
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;

  // A real console font of another size (PSF2, 16 pixels wide).
  std::string wide = std::string(kConsoleFontDirectory) + "/Uni2-Terminus32x16.psf.gz";
  if (std::filesystem::exists(wide)) {
    EXPECT_FALSE(LoadConsoleFontCp437(wide, 16, glyphs, error));
    EXPECT_NE(error.find("16x32"), std::string::npos) << error;
  }
}

TEST_F(FontFileTest, StartUpFontsReportTheFirstUnreadableFileOnOneLine) {
  RomFonts none = LoadRomFonts((dir_ / "nowhere").string());
  EXPECT_FALSE(none.loaded);
  EXPECT_NE(none.error.find("Uni2-VGA8.psf.gz"), std::string::npos) << none.error;
  EXPECT_NE(none.error.find("console-setup-linux"), std::string::npos) << none.error;
  EXPECT_EQ(none.error.find('\n'), std::string::npos);
  EXPECT_EQ(none.font8x16.size(), 256u * 16);  // blank, but there

  // The first font of each size is enough; a damaged one is named, and the others still load.
  for (const char* name : {"Uni2-VGA8.psf.gz", "Uni2-VGA16.psf.gz"}) {
    std::filesystem::copy_file(std::string(kConsoleFontDirectory) + "/" + name, dir_ / name);
  }
  WriteGzip("Uni2-VGA14.psf.gz", std::vector<uint8_t>(64, 0x36));
  RomFonts partial = LoadRomFonts(dir_.string());
  EXPECT_FALSE(partial.loaded);
  EXPECT_NE(partial.error.find("Uni2-VGA14.psf.gz"), std::string::npos) << partial.error;
  EXPECT_GT(
      SetBits(std::vector<uint8_t>(partial.font8x8.begin() + 'A' * 8, partial.font8x8.begin() + 'B' * 8)), 8);

  // Without the second fonts the 8x16 set lacks the card suits that the full directory provides.
  std::filesystem::remove(dir_ / "Uni2-VGA14.psf.gz");
  std::filesystem::copy_file(std::string(kConsoleFontDirectory) + "/Uni2-VGA14.psf.gz",
                             dir_ / "Uni2-VGA14.psf.gz");
  RomFonts primaries = LoadRomFonts(dir_.string());
  EXPECT_TRUE(primaries.loaded) << primaries.error;
  auto spade = [](const RomFonts& fonts) {
    return std::vector<uint8_t>(fonts.font8x16.begin() + 6 * 16, fonts.font8x16.begin() + 7 * 16);
  };
  EXPECT_EQ(SetBits(spade(primaries)), 0);
  EXPECT_GT(SetBits(spade(LoadedRomFonts())), 8);
}

}  // namespace
}  // namespace pc

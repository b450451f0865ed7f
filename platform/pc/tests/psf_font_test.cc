// The console-font reader on small fonts built here: the Unicode tables of both versions, what a damaged
// table still gives, and the headers it refuses.
#include "platform/pc/psf_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
namespace {

std::vector<uint8_t> Psf2(uint32_t flags, uint32_t count, uint32_t glyph_bytes, uint32_t height,
                          uint32_t width, uint32_t header_size = 32) {
  std::vector<uint8_t> out;
  for (uint32_t word : {0x864AB572u, 0u, header_size, flags, count, glyph_bytes, height, width})
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  out.resize(out.size() + count * glyph_bytes, 0x5A);
  return out;
}

TEST(PsfFontTest, UnicodeTablesMapCodePointsToTheirFirstGlyph) {
  // PSF2, three glyphs: 0 is 'A' and 'a'; a malformed byte is skipped and 'C' still counts for glyph 1;
  // glyph 2 is U+2500 and, again, 'A' (the first glyph keeps it); a sequence is not a code point.
  std::vector<uint8_t> psf2 = Psf2(1, 3, 16, 16, 8);
  const uint8_t table[] = {'A',  'a', 0xFF, 0x80, 'C',  0xFF, 0xE2, 0x94,
                           0x80, 'A', 0xFE, 'B',  0xCC, 0x81, 0xFF};
  psf2.insert(psf2.end(), table, table + sizeof table);
  // PSF1 whose mode says only "the table holds sequences": 256 glyphs of 8 rows, glyph 0 is U+263A.
  std::vector<uint8_t> psf1 = {0x36, 0x04, 0x04, 0x08};
  psf1.resize(4 + 256 * 8, 0x18);
  psf1.insert(psf1.end(), {0x3A, 0x26, 0xFF, 0xFF});
  std::string error;
  const std::optional<PsfFont> two = ParsePsfFont(psf2, error);
  ASSERT_TRUE(two) << error;
  EXPECT_EQ(two->glyph_of.at('A'), 0u);
  EXPECT_EQ(two->glyph_of.at('a'), 0u);
  EXPECT_EQ(two->glyph_of.at('C'), 1u);
  EXPECT_EQ(two->glyph_of.at(0x2500), 2u);
  EXPECT_EQ(two->Find('B'), nullptr);
  EXPECT_EQ(two->Find(0x2500)->size(), 16u);
  const std::optional<PsfFont> one = ParsePsfFont(psf1, error);
  ASSERT_TRUE(one) << error;
  EXPECT_TRUE(one->has_unicode_table);
  EXPECT_EQ(one->glyph_of.at(0x263A), 0u);
  EXPECT_EQ(one->glyphs.size(), 256u);
}

TEST(PsfFontTest, HeadersThatDoNotHoldTogetherAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> short_glyphs = Psf2(0, 4, 16, 16, 8);
  short_glyphs.pop_back();
  const Case cases[] = {
      {"a header size inside the header", Psf2(0, 1, 16, 16, 8, 16)},
      {"a header size past the end", Psf2(0, 1, 16, 16, 8, 4096)},
      {"glyphs smaller than their rows", Psf2(0, 1, 16, 16, 16)},
      {"no glyphs", Psf2(0, 0, 16, 16, 8)},
      {"zero width", Psf2(0, 1, 16, 16, 0)},
      {"a glyph count beyond any font", Psf2(0, 70000, 1, 1, 8)},
      {"glyphs cut short", short_glyphs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ParsePsfFont(c.bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace pc

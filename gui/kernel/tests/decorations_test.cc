/*
 * Checks the drawing helpers by calling them with known rectangles and reading single pixels or
 * counting all pixels of a colour. The helpers take their arguments by reference, so the tests
 * also check what is written back, such as a default colour put in place of -1 or 0. SetUp is
 * called again between cases, because the counts over the whole 640 x 480 screen need it blank.
 * The date repair at the end draws nothing and runs without the fixture.
 */
#include "gui/kernel/decorations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/graphics/testing/graphics_test_support.h"

namespace kova {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;

class DecorationsTest : public GraphicsTest {};

TEST_F(DecorationsTest, PanelsRaisedAndSunkenWithAndWithoutOutline) {
  const ColourWords& c = Colours();
  struct Case {
    const char* name;
    int16_t style, outline;
    int corner, light_edge, dark_edge;  // at (x, y); at (x + 1, y + 1) / (x2 - 1, y2 - 1) or on the rectangle
    bool edges_inside;
  };
  const std::vector<Case> cases = {
      {"raised, outlined", 0, -1, 0, c.BrightWhite, c.Gray, true},
      {"raised", 0, 0, c.BrightWhite, c.BrightWhite, c.Gray, false},
      {"sunken, outlined", -1, -1, c.Gray, c.Gray, c.BrightWhite, false},
      {"sunken", -1, 0, c.Gray, c.Gray, c.BrightWhite, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    int16_t x = 20, y = 30, w = 100, h = 50, style = k.style, outline = k.outline;
    int32_t colour = -1;
    Panel3D(x, y, w, h, style, outline, colour);
    EXPECT_EQ(colour, Colours().White) << "the default face is written back";
    EXPECT_EQ(PixelAt(70, 55), Colours().White);
    EXPECT_EQ(PixelAt(20, 30), k.corner);
    // The far edges lie at x + w = 120 and y + h = 80. A raised panel with an outline has the
    // outline on that rectangle and its light and dark edges one pixel further in; in the other
    // three cases the edges are on the rectangle itself.
    const int d = k.edges_inside ? 1 : 0;
    EXPECT_EQ(PixelAt(60, 30 + d), k.light_edge);
    EXPECT_EQ(PixelAt(20 + d, 55), k.light_edge);
    EXPECT_EQ(PixelAt(120 - d, 55), k.dark_edge);
    EXPECT_EQ(PixelAt(60, 80 - d), k.dark_edge);
    if (k.style == -1 && k.outline == -1) {
      EXPECT_EQ(PixelAt(60, 31), Config().Outlinecolr) << "outline inside";
    }
    if (k.style == 0 && k.outline == -1) {
      EXPECT_EQ(PixelAt(60, 80), Config().Outlinecolr);
    }
    EXPECT_EQ(PixelAt(121, 55), 0);
  }
}

TEST_F(DecorationsTest, EtchedBoxControlFrameAndWorkArea) {
  int16_t x = 10, y = 10, w = 50, h = 20;
  int32_t light = -1, dark = -1;
  // The dark frame runs from (10, 10) to (60, 30) and the light one is the same frame moved by one
  // pixel, (11, 11) to (61, 31). They cross at (60, 11), which is light only if the light frame is
  // drawn second.
  EtchedBox(x, y, w, h, light, dark);
  EXPECT_EQ(PixelAt(10, 10), Colours().Gray);
  EXPECT_EQ(PixelAt(11, 11), Colours().BrightWhite);
  EXPECT_EQ(PixelAt(61, 31), Colours().BrightWhite);
  EXPECT_EQ(PixelAt(60, 11), Colours().BrightWhite) << "the light frame covers the dark one where they cross";
  EXPECT_EQ(PixelAt(35, 20), 0) << "not filled";

  struct Case {
    int16_t style;
    int top_inside, bottom_inside;
    bool drawn;
  };
  // Style 2 draws nothing, but the colour 0 passed in still comes back as FaceColour, as it does
  // for styles 0 and 1.
  for (const Case& c : {Case{0, 15, 8, true}, Case{1, 0, 7, true}, Case{2, 0, 0, false}}) {
    SCOPED_TRACE(c.style);
    SetUp();
    int16_t x1 = 100, y1 = 100, x2 = 200, y2 = 140, style = c.style, unused = 0;
    int32_t colour = 0;
    ControlFrame(x1, y1, x2, y2, style, unused, colour, unused);
    EXPECT_EQ(colour, Config().FaceColour);
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(y2, 140);
    if (!c.drawn) {
      EXPECT_EQ(testing::PixelsOfColour(0).size(), 640u * 480u);
      continue;
    }
    EXPECT_EQ(PixelAt(150, 100), Config().Outlinecolr);
    EXPECT_EQ(PixelAt(150, 101), c.top_inside);
    EXPECT_EQ(PixelAt(150, 139), c.bottom_inside);
    EXPECT_EQ(PixelAt(150, 120), Config().FaceColour);
  }

  SetUp();
  Config().Workspacecolr = 13;
  int16_t x1 = 0, y1 = 0, x2 = 100, y2 = 100, unused = 0;
  int32_t colour = 0;
  FillWorkArea(x1, y1, x2, y2, unused, colour);
  EXPECT_EQ(colour, 13);
  // 99 columns by 80 rows are x 1 to 99 and y 20 to 99: the edge lines and the top 20 rows stay
  // untouched.
  EXPECT_EQ(testing::PixelsOfColour(13).size(), 99u * 80u);
  EXPECT_EQ(PixelAt(1, 20), 13);
  EXPECT_EQ(PixelAt(1, 19), 0);
}

TEST_F(DecorationsTest, GaugeFillsItsShareAndShowsThePercentage) {
  int16_t x = 100, y = 200, width = 100, outline = -1;
  double done = 1, total = 4;
  int32_t text = 0x0E00 + 1, bar = 0x0200 + 12;  // text 14 while <= 50 %, bar blue over green
  // 1 of 4 is 25 % of the width 100, so the bar colour in the low byte (12) reaches x = 125 and
  // the high byte's colour (2) starts at 126. The outline lies one pixel outside the gauge, at x
  // 99 and 201.
  EXPECT_EQ(Gauge(x, y, width, done, total, text, bar, outline), 0);
  EXPECT_EQ(PixelAt(100, 201), 12);
  EXPECT_EQ(PixelAt(125, 201), 12);
  EXPECT_EQ(PixelAt(126, 201), 2);
  EXPECT_EQ(PixelAt(200, 228), 2);
  EXPECT_EQ(PixelAt(99, 199), Config().Outlinecolr);
  EXPECT_EQ(PixelAt(201, 229), Config().Outlinecolr);
  // "25%" in the text colours' background part, centred at x + 50 - 8.
  const auto text_pixels = testing::PixelsOfColour(14, 100, 200, 200, 228);
  ASSERT_FALSE(text_pixels.empty());
  for (const auto& [px, py] : text_pixels) {
    // Three characters of 8 pixels starting at x = 142 end before 166.
    EXPECT_GE(px, 142);
    EXPECT_LT(px, 142 + 24);
    EXPECT_GE(py, 207);
  }
  // Above 50 % the foreground part; a total of 0 draws nothing.
  SetUp();
  done = 3;
  Gauge(x, y, width, done, total, text, bar, outline);
  EXPECT_FALSE(testing::PixelsOfColour(1, 100, 200, 200, 228).empty());
  SetUp();
  total = 0;
  EXPECT_EQ(Gauge(x, y, width, done, total, text, bar, outline), kGaugeNoTotal);
  EXPECT_EQ(testing::PixelsOfColour(0).size(), 640u * 480u);
}

TEST(FixDateText, RepairsFieldsAgainstToday) {
  const std::string today = "07-04-26";
  struct Case {
    std::string in, out;
  };
  // A field that is blank, missing or 00 is taken from today, and one that is too high is cut to
  // its limit. "13-00-  " thus becomes month 12, today's day 04 and today's year 26, and day 32
  // becomes 31.
  const std::vector<Case> cases = {
      {"13-00-  ", "12-04-26"}, {"", "07-04-26"},         {"   ", "07-04-26"},
      {"00-32-99", "07-31-99"}, {"05-15-01", "05-15-01"}, {"12-31-", "12-31-26"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(FixDateText(text, today), c.out) << "'" << c.in << "'";
    EXPECT_EQ(text, c.out);
  }
  std::string blank;
  EXPECT_EQ(FixDateText(blank).size(), 8u) << "today from the clock";
}

}  // namespace
}  // namespace kova

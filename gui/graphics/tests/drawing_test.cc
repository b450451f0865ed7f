/*
 * Draws lines, boxes, curves, fills, saved images and pictures, then reads the screen back pixel
 * by pixel. Expected results are point sets or colour formulas worked out in the test itself,
 * independent of the drawing code. Small helpers hold literal coordinates in 16-bit variables for
 * the calls. Tests that run through a table call SetUp again for a fresh start, since pixels left
 * by one case would spoil the next. The picture test builds its input with the netpbm tools, which
 * must be installed.
 */
#include "gui/graphics/drawing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/graphics/graphics_services.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/vga_draw.h"

namespace kova {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;
using testing::PixelsOfColour;
using testing::Points;

// Checks the result code here, so the tests that use it look at pixels alone.
void Line(int x1, int y1, int x2, int y2, int32_t colour) {
  int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1), c = static_cast<int16_t>(x2),
          d = static_cast<int16_t>(y2);
  EXPECT_EQ(DrawLine(a, b, c, d, colour), 0);
}

// DrawBox changes its fill argument. The local copy is returned so that a test can see the value
// left in it.
int16_t Box(int x1, int y1, int x2, int y2, int32_t colour, int16_t fill) {
  int16_t a = static_cast<int16_t>(x1), b = static_cast<int16_t>(y1), c = static_cast<int16_t>(x2),
          d = static_cast<int16_t>(y2);
  EXPECT_EQ(DrawBox(a, b, c, d, colour, fill), 0);
  return fill;
}

// Lays down backgrounds through the gfx layer, apart from the DrawBox call that the tests examine.
void Fill(int x1, int y1, int x2, int y2, int colour) {
  gfx::FilledBox(x1, y1, x2, y2, colour);
}

class DrawingTest : public GraphicsTest {};

// 0xCCCC is the bit pattern 1100 repeated: two pixels drawn, two left out. Of x 0 to 31 that
// leaves the 16 pixels with x % 4 below 2.
TEST_F(DrawingTest, LineStyleIsOneShot) {
  Graphics().LineStyle = static_cast<int16_t>(0xCCCC);
  Line(0, 10, 31, 10, 12);
  // As 16 bits, -1 is sixteen set bits, the pattern of a solid line.
  EXPECT_EQ(Graphics().LineStyle, -1);
  Points dotted;
  for (int x = 0; x < 32; ++x) {
    if (x % 4 < 2) dotted.insert({x, 10});
  }
  EXPECT_EQ(PixelsOfColour(12, 0, 0, 63, 31), dotted);
  Line(0, 20, 31, 20, 12);
  EXPECT_EQ(PixelsOfColour(12, 0, 20, 63, 20).size(), 32u) << "the next line is solid again";
}

// Runs one line over a filled area for each way of combining, whether asked for by the one-shot
// field or by VgaSetWriteOp, and then a second line to show that plain replacing is back.
TEST_F(DrawingTest, WriteOpsCombineWithTheScreenAndReset) {
  struct Case {
    const char* name;
    int16_t write_op;  // the one-shot WriteOp
    int16_t vga_op;    // set beforehand with VgaSetWriteOp (honoured by the general service)
    std::function<int(int, int)> combine;
  };
  const std::vector<Case> cases = {
      {"replace", 0, 0, [](int, int c) { return c; }},
      {"AND", 1, 0, [](int old, int c) { return old & c; }},
      {"OR", 2, 0, [](int old, int c) { return old | c; }},
      {"XOR", 3, 0, [](int old, int c) { return old ^ c; }},
      {"general service under VgaSetWriteOp XOR", 0, 3, [](int old, int c) { return old ^ c; }},
  };
  // Bit by bit these two values cover the four pairs of old and new bit, so the operations cannot
  // be mistaken for one another: replace gives 10, AND 2, OR 14 and XOR 12.
  constexpr int kOld = 0b0110, kColour = 0b1010;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Fill(0, 0, 99, 99, kOld);
    int16_t op = c.vga_op;
    VgaSetWriteOp(op);
    Graphics().WriteOp = c.write_op;
    Line(10, 50, 60, 50, kColour);
    EXPECT_EQ(Graphics().WriteOp, 0);
    EXPECT_EQ(PixelAt(10, 50), c.combine(kOld, kColour));
    EXPECT_EQ(PixelAt(60, 50), c.combine(kOld, kColour));
    // Both end points belong to the line, so x 61 is the first pixel beyond it.
    EXPECT_EQ(PixelAt(61, 50), kOld);
    EXPECT_EQ(PixelAt(30, 51), kOld);
    // This setting is put back by hand; the check of the next line covers the one-shot field,
    // which must have reset itself.
    op = 0;
    VgaSetWriteOp(op);
    // The next line replaces again.
    Line(10, 60, 20, 60, kColour);
    EXPECT_EQ(PixelAt(15, 60), kColour);
  }
}

TEST_F(DrawingTest, BoxesFilledAndOutlined) {
  // Filled, corners given in reverse order; the fill flag is set back to 0.
  EXPECT_EQ(Box(40, 30, 10, 20, 9, -1), 0);
  // Both corners are included: 31 columns by 11 rows, 341 points.
  Points filled;
  for (int y = 20; y <= 30; ++y)
    for (int x = 10; x <= 40; ++x)
      filled.insert({x, y});
  EXPECT_EQ(PixelsOfColour(9), filled);

  SetUp();
  Box(10, 20, 40, 30, 9, 0);
  // Picks the edge out of the filled set: two rows of 31 and two columns of 9 more, 80 points.
  Points outline;
  for (const auto& [x, y] : filled) {
    if (x == 10 || x == 40 || y == 20 || y == 30) outline.insert({x, y});
  }
  EXPECT_EQ(PixelsOfColour(9), outline);

  // A dotted outline: the pattern runs on round the box, half of the 80 edge pixels are drawn.
  SetUp();
  Graphics().LineStyle = static_cast<int16_t>(0xCCCC);
  Box(10, 20, 40, 30, 9, 0);
  // 80 pixels are five runs of the 16-bit pattern with 8 bits set in each, so 40 are drawn
  // wherever the pattern starts.
  EXPECT_EQ(PixelsOfColour(9).size(), outline.size() / 2);
  EXPECT_EQ(Graphics().LineStyle, -1);
}

// XOR with the same colour is its own inverse, so a second identical box must bring back the
// painted pattern exactly.
TEST_F(DrawingTest, XorBoxTwiceRestoresTheScreen) {
  testing::PaintPattern();
  const std::vector<uint8_t> before = testing::Screen();
  Graphics().WriteOp = 3;
  Box(100, 100, 200, 150, 15, 0);
  EXPECT_EQ(Graphics().WriteOp, 0);
  const std::vector<uint8_t> once = testing::Screen();
  // The screen copy holds one entry a pixel, row after row of 640. Row 125, column 100 is on the
  // left edge, between the corners.
  EXPECT_EQ(once[125 * 640 + 100], before[125 * 640 + 100] ^ 15) << "an edge pixel is inverted";
  EXPECT_EQ(once[130 * 640 + 150], before[130 * 640 + 150]) << "the inside is untouched";
  // The first box has used up the one-shot setting, so it is set again; without it the second box
  // would replace pixels.
  Graphics().WriteOp = 3;
  Box(100, 100, 200, 150, 15, 0);
  EXPECT_EQ(testing::Screen(), before);
}

// A pixel drawn twice under XOR returns to its old value. Corners shared by two sides, and boxes
// one or two pixels thin whose sides meet, would show that as a gap.
TEST_F(DrawingTest, OutlinesUnderXorInvertEveryEdgePixelOnce) {
  // Through the general service (VgaSetWriteOp XOR): boxes of every thin shape, on the screen and partly
  // off it, corners given either way round.
  struct Case {
    int x1, y1, x2, y2;
  };
  const std::vector<Case> cases = {{100, 100, 200, 150}, {200, 150, 100, 100}, {50, 60, 50, 60},
                                   {50, 60, 90, 60},     {50, 60, 50, 90},     {50, 60, 90, 61},
                                   {50, 60, 51, 90},     {50, 60, 52, 62},     {0, 0, 639, 479},
                                   {-5, 470, 20, 490},   {630, -3, 645, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    SetUp();
    testing::PaintPattern();
    const std::vector<uint8_t> before = testing::Screen();
    int16_t op = 3;
    VgaSetWriteOp(op);
    Box(c.x1, c.y1, c.x2, c.y2, 0b1001, 0);
    op = 0;
    VgaSetWriteOp(op);
    // The corners are sorted here because some cases give them in reverse.
    const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
    const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
    const std::vector<uint8_t> after = testing::Screen();
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The loops visit screen pixels alone, so parts of a box off the screen drop out. For (-5,
        // 470)-(20, 490) there remain row 470 from x 0 to 20 and column 20 from y 470 to 479.
        const bool edge = x >= left && x <= right && y >= top && y <= bottom &&
                          (x == left || x == right || y == top || y == bottom);
        const size_t at = static_cast<size_t>(y * 640 + x);
        // ASSERT ends the test at the first wrong pixel; one misplaced box could otherwise print
        // thousands of messages.
        ASSERT_EQ(after[at], edge ? before[at] ^ 0b1001 : before[at]) << x << "," << y;
      }
    }
  }
}

// Every pixel of the set has its mirror images about the centre's row and column.
void ExpectSymmetric(const Points& points, int cx, int cy) {
  for (const auto& [x, y] : points) {
    // Mirroring about 200 sends x 240 to 2 * 200 - 240 = 160.
    EXPECT_TRUE(points.count({2 * cx - x, y})) << x << "," << y;
    EXPECT_TRUE(points.count({x, 2 * cy - y})) << x << "," << y;
  }
}

TEST_F(DrawingTest, CirclesAndEllipsesAreSymmetricClosedAndFillable) {
  struct Case {
    const char* name;
    int16_t mode;
    double radius, aspect;  // aspect 0: DrawCircle
    int rx, ry;             // expected extreme offsets
  };
  // The radius is the longer half axis. Aspect 0.5 shortens the height to 20, and aspect 2 keeps
  // the height at 40 and shortens the width to 20. In mode 9 35 rows look as long as 48 columns.
  const std::vector<Case> cases = {
      {"circle in mode 12", 12, 40, 0, 40, 40},
      {"flat ellipse", 12, 40, 0.5, 40, 20},
      {"tall ellipse", 12, 40, 2, 20, 40},
      {"circle in mode 9 is round on the monitor", 9, 48, 0, 48, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    testing::UseScreenMode(c.mode);
    double cx = 200, cy = 150, radius = c.radius, aspect = c.aspect;
    int32_t colour = 14;
    if (c.aspect == 0) {
      DrawCircle(cx, cy, radius, colour);
    } else {
      DrawEllipse(cx, cy, radius, aspect, colour);
    }
    // The window reaches at least 50 pixels past the largest ring on every side, so stray pixels
    // near it are caught too.
    const Points ring = PixelsOfColour(14, 100, 50, 300, 250);
    ExpectSymmetric(ring, 200, 150);
    EXPECT_TRUE(ring.count({200 + c.rx, 150}));
    EXPECT_TRUE(ring.count({200, 150 - c.ry}));
    // One pixel beyond each extreme must be empty; together with the checks above this pins the
    // size exactly.
    EXPECT_FALSE(ring.count({200 + c.rx + 1, 150}));
    EXPECT_FALSE(ring.count({200, 150 - c.ry - 1}));
    // Closed: a fill from the centre stays inside the ring.
    int16_t fx = 200, fy = 150;
    // The colour is both the paint and the border at which the fill stops. A gap in the ring would
    // let it spill out, which the checks two pixels outside and at (10, 10) would show.
    FloodFill(fx, fy, colour);
    EXPECT_EQ(PixelAt(200, 150), 14);
    EXPECT_EQ(PixelAt(200 + c.rx - 1, 150), 14);
    EXPECT_EQ(PixelAt(200, 150 - c.ry - 2), 0);
    EXPECT_EQ(PixelAt(200 - c.rx - 2, 150), 0);
    EXPECT_EQ(PixelAt(10, 10), 0);
  }
}

// Angles are in degrees, with 0 to the right and 90 upwards. Rows grow downwards, so 90 degrees at
// radius 50 is the point (300, 150).
TEST_F(DrawingTest, ArcsRunCounterClockwiseAndNegativeAnglesDrawRadii) {
  double cx = 300, cy = 200, radius = 50, start = 0, end = 90;
  int32_t colour = 11;
  DrawArc(cx, cy, radius, colour, start, end);
  const Points arc = PixelsOfColour(11);
  EXPECT_TRUE(arc.count({350, 200}));
  EXPECT_TRUE(arc.count({300, 150}));
  // The quarter from 0 to 90 degrees must stay right of the centre column and above the centre
  // row.
  for (const auto& [x, y] : arc) {
    EXPECT_GE(x, 300);
    EXPECT_LE(y, 200);
  }
  // From 270 to 90 degrees through 0: the right half; -180 adds a radius to the left end.
  SetUp();
  start = 270, end = 90;
  DrawArc(cx, cy, radius, colour, start, end);
  for (const auto& [x, y] : PixelsOfColour(11))
    EXPECT_GE(x, 300);
  // The start at 270 degrees lies straight below the centre, 200 + 50 = 250.
  EXPECT_TRUE(PixelsOfColour(11).count({300, 250}));
  SetUp();
  // The sign asks for a radius line and the size gives the angle, so this arc runs from 90 to 180.
  // The points checked are halfway along each radius, 25 pixels from the centre.
  start = -90, end = -180;
  DrawArc(cx, cy, radius, colour, start, end);
  const Points with_radii = PixelsOfColour(11);
  EXPECT_TRUE(with_radii.count({300, 175})) << "radius up to the start at 90 degrees";
  EXPECT_TRUE(with_radii.count({275, 200})) << "radius left to the end";
  EXPECT_FALSE(with_radii.count({350, 200})) << "the arc runs from 90 to 180 degrees";
}

TEST_F(DrawingTest, FloodFillStopsAtTheBorderColourOnly) {
  Box(50, 50, 150, 120, 5, 0);
  Box(70, 70, 90, 90, 3, -1);    // another colour inside is painted over
  Box(200, 50, 260, 120, 5, 0);  // a second box is not reached
  int16_t x = 100, y = 100;
  int32_t colour = 5;
  FloodFill(x, y, colour);
  // The outline and everything inside it now have the border colour, the box of colour 3 included:
  // 101 columns by 71 rows.
  EXPECT_EQ(PixelsOfColour(5, 50, 50, 150, 120).size(), 101u * 71u);
  EXPECT_EQ(PixelAt(49, 100), 0);
  EXPECT_EQ(PixelAt(151, 100), 0);
  EXPECT_EQ(PixelAt(230, 100), 0);
  // Starting on the border colour changes nothing.
  const std::vector<uint8_t> before = testing::Screen();
  // With y still 100 this start is on the left edge of the second box.
  x = 200;
  FloodFill(x, y, colour);
  EXPECT_EQ(testing::Screen(), before);
}

// Saves a rectangle, puts it back elsewhere in each listed mode and compares every pixel with a
// formula on the old screen colour and the saved one.
TEST_F(DrawingTest, SavedImagesComeBackInEveryMode) {
  testing::PaintPattern();
  int16_t x1 = 13, y1 = 7, x2 = 50, y2 = 30;
  std::vector<int16_t> image;
  SaveImage(x1, y1, x2, y2, image);
  ASSERT_GE(image.size(), 2u);
  // The first two words are width and height in pixels with both ends included: 50 - 13 + 1 = 38
  // and 30 - 7 + 1 = 24.
  EXPECT_EQ(image[0], 38);
  EXPECT_EQ(image[1], 24);
  EXPECT_EQ(image.size(), gfx::ImageWords(38, 24));
  // Filled row by row, the same order in which the checking loop counts its index.
  std::vector<int> saved;
  for (int y = 7; y <= 30; ++y)
    for (int x = 13; x <= 50; ++x)
      saved.push_back(PixelAt(x, y));

  struct Case {
    int16_t mode;
    std::function<int(int, int)> combine;  // (screen, image) -> result
  };
  // Masking with 15 keeps the complement within four bits, as a pixel has no more. Mode 7 leaves
  // the screen as it was.
  const std::vector<Case> cases = {
      {0, [](int, int i) { return i; }},       {1, [](int, int i) { return ~i & 15; }},
      {2, [](int s, int i) { return s & i; }}, {3, [](int s, int i) { return s | i; }},
      {4, [](int s, int i) { return s ^ i; }}, {7, [](int s, int) { return s; }},
  };
  constexpr int kX = 301, kY = 203;  // another place, another bit offset
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Fill(280, 190, 400, 260, 0b0101);
    int16_t x = kX, y = kY, mode = c.mode;
    PutImage(x, y, image, mode);
    size_t i = 0;
    for (int dy = 0; dy < 24; ++dy) {
      for (int dx = 0; dx < 38; ++dx, ++i)
        ASSERT_EQ(PixelAt(kX + dx, kY + dy), c.combine(0b0101, saved[i])) << dx << "," << dy;
    }
    // The columns just left and right of the 38 pixels must keep the background.
    EXPECT_EQ(PixelAt(kX - 1, kY), 0b0101);
    EXPECT_EQ(PixelAt(kX + 38, kY), 0b0101);
  }
  // An array too short for the width and height it claims draws nothing.
  image.resize(image.size() - 1);
  const std::vector<uint8_t> before = testing::Screen();
  int16_t x = 0, y = 0, mode = 0;
  PutImage(x, y, image, mode);
  EXPECT_EQ(testing::Screen(), before);
}

// A picture written by netpbm: its 16-colour standard palette as bars 20 pixels wide, so that the
// attribute of bar i is i (320 x 20, at the origin).
class PictureTest : public GraphicsTest {
 protected:
  // An assertion that fails here keeps the test body from running, so no test goes on without its
  // picture.
  void SetUp() override {
    GraphicsTest::SetUp();
    // mkdtemp overwrites the X characters in place, so the template must be a writable array.
    char pattern[] = "/tmp/kova_picture_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    const std::string command =
        "pamenlarge 20 /usr/share/netpbm/pcxstd.ppm | ppmtopcx -stdpalette -planes=4 > '" + dir_ +
        "/bars.pcx' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The name looks like a picture but the content is not one, which separates a file that cannot
    // be opened as a picture from a missing file.
    std::ofstream(dir_ + "/text.pcx") << "not a picture";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(PictureTest, ShowPictureCutsToTheRectangleAndDrawsItsBorder) {
  std::string file = dir_ + "/bars.pcx";
  int16_t x1 = 100, y1 = 50, x2 = 250, y2 = 60, border = -1;
  int32_t colour = 13;
  ASSERT_EQ(ShowPicture(file, x1, y1, x2, y2, border, colour), 0);
  // Column 100 div 8 = 12: the picture starts at x 96; 151 pixels wide and 11 rows are shown.
  for (int bar = 0; bar < 8; ++bar)
    EXPECT_EQ(PixelAt(96 + 20 * bar + 10, 55), bar) << bar;
  // x 246 is the last of the 151 columns from 96 on, and 150 / 20 = 7 gives the bar.
  EXPECT_EQ(PixelAt(246, 55), 7);
  EXPECT_EQ(PixelAt(248, 55), 0) << "cut at the rectangle's right edge";
  // Row 60 is the last one shown; x 150 is 54 pixels into the picture, and 54 / 20 gives bar 2.
  EXPECT_EQ(PixelAt(150, 60), 2);
  // The border one pixel outside: (95, 49)-(251, 61).
  for (const auto& [x, y] : {std::pair{95, 55}, {251, 55}, {150, 49}, {150, 61}})
    EXPECT_EQ(PixelAt(x, y), 13);
  EXPECT_EQ(PixelAt(150, 62), 0);

  std::string missing = dir_ + "/none.pcx", text = dir_ + "/text.pcx";
  border = 0;
  EXPECT_EQ(ShowPicture(missing, x1, y1, x2, y2, border, colour), kPictureNotFound);
  EXPECT_EQ(ShowPicture(text, x1, y1, x2, y2, border, colour), kPictureCannotOpen);
}

}  // namespace
}  // namespace kova

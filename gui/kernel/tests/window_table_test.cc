/*
 * Checks how windows are stacked, drawn and removed, by reading pixels back from the screen and
 * fields from the window table. Options go into the one shared record before a window is opened;
 * opening uses them and then clears most of them, so a test sets them again for the next window
 * unless KeepFields holds them. Slot 0 of the table belongs to the desktop and open windows count
 * from 1, the highest being the top one. Closing takes the top window off and must bring back both
 * the pixels and the focus number from before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/graphics/drawing.h"
#include "gui/kernel/testing/window_test_support.h"

namespace kova {
namespace {

using testing::PixelAt;
using testing::WindowTest;

// Window A: (40, 40)-(300, 200) with the default 3-pixel border. Its title bar's inner rectangle is
// (44, 44)-(296, 62), the bar fill (64, 46)-(294, 60), the close box (45, 45)-(61, 61), the client area
// from y = 63.
constexpr int kAx1 = 40, kAy1 = 40, kAx2 = 300, kAy2 = 200;

// Adds to the shared window fixture a desktop that shows a misplaced restore and a search for the
// column where a title begins. Both work on the real screen contents, so a window has to be drawn
// before the search means anything.
class WindowTableTest : public WindowTest {
 protected:
  // A desktop with a pattern, so that a wrong restore shows.
  void PaintDesktop() {
    // The vertical lines stand 7 pixels apart on a filled ground, in colour 10 where x divides by
    // 3 (0, 21, 42) and 13 elsewhere (7, 14, 28). A background put back a few columns to the side
    // therefore differs from the first screenshot. The drawing calls take references, hence the
    // named variables.
    int16_t x1 = 0, y1 = 0, x2 = 639, y2 = 479, fill = -1;
    int32_t colour = 4;
    DrawBox(x1, y1, x2, y2, colour, fill);
    for (int16_t x = 0; x < 640; x = static_cast<int16_t>(x + 7)) {
      int16_t top = 0, bottom = 479, lx = x;
      int32_t c = x % 3 == 0 ? 10 : 13;
      DrawLine(lx, top, lx, bottom, c);
    }
  }

  // The leftmost pixel of the title text (colour c) in the bar rows of a window at (x1, y1)-(x2, ...).
  static int TitleTextStart(int x1, int y1, int x2, int bw, int c) {
    // 9999 lies beyond any screen column, so it comes back when no pixel has the colour. The scan
    // keeps to the bar fill right of the close box: for window A with border 3 that is x 64 to 294
    // and y 47 to 60, which keeps frame and box pixels out of the result.
    int first = 9999;
    for (int y = y1 + bw + 4; y <= y1 + bw + 17; ++y) {
      for (int x = x1 + bw + 21; x <= x2 - bw - 3; ++x) {
        if (PixelAt(x, y) == c) first = std::min(first, x);
      }
    }
    return first;
  }
};

// Dirties the window table and the hot-spot state first, so that the values checked afterwards can
// only come from the reset done by reading the file.
TEST_F(WindowTableTest, ReadingTheIniFileCreatesTheTableAndEmptiesTheHotSpots) {
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2), 0);
  Register(60, 80, 120, 100, 0, 0);
  HotSpots().HsX1 = 5;
  HotSpots().HsRequest = HsMoveSpot;
  HotSpots().ClickTestLock = -1;
  ScreenStackClear();
  ASSERT_EQ(ReadIniFile(""), kIniDone);
  const WindowState& ws = Windows();
  EXPECT_EQ(ws.WindowCount, 0);
  const WindowSlot& desktop = ws.WindowTable[0];
  // The desktop slot has an empty rectangle but all four of its flags at -1, so it is not simply a
  // zeroed record. Slot 1 held the window opened above, and its X2 must be back at 0.
  EXPECT_EQ(std::vector<int>({desktop.X1, desktop.Y1, desktop.X2, desktop.Y2}), std::vector<int>(4, 0));
  EXPECT_EQ(std::vector<int>({desktop.Fixed, desktop.NoMenuBox, desktop.NoTitleBar, desktop.BorderType}),
            std::vector<int>(4, -1));
  EXPECT_EQ(ws.WindowTable[1].X2, 0);
  const HotSpotState& hs = HotSpots();
  EXPECT_FALSE(hs.created);
  EXPECT_EQ(std::vector<int>({hs.HsX1, hs.HsY1, hs.HsX2, hs.HsY2, hs.HsRequest, hs.HsRow}),
            std::vector<int>(6, 0));
  // These two start at -1, unlike the other request fields. Both were left at 0 or untouched by
  // the lines above, so the reset has to write them.
  EXPECT_EQ(hs.HsEnabled, -1);
  EXPECT_EQ(hs.HsTabStop, -1);
  EXPECT_EQ(hs.ClickTestLock, 0);
}

// Probes one pixel per part of a window with border width 3. The blanks around the title must be
// gone from the stored copy, which is compared without them.
TEST_F(WindowTableTest, OpenDrawsFrameTitleBarCloseBoxAndClientArea) {
  const KernelConfig& k = Config();
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "  Main  "), 0);
  EXPECT_EQ(Windows().WindowCount, 1);
  EXPECT_EQ(Windows().WindowTable[1].Title, "Main");
  EXPECT_EQ(Windows().WindowTable[1].X2, kAx2);
  // Frame: outline, band, inner outline, and a corner mark at w + 20 below the top.
  EXPECT_EQ(PixelAt(40, 120), k.Outlinecolr);
  // The band covers x 41 to 43, but the inner outline is drawn over its last column, so just 41
  // and 42 keep the border colour. The corner mark runs across the band at y = 40 + 3 + 20 = 63.
  EXPECT_EQ(PixelAt(41, 120), k.Bordercolr);
  EXPECT_EQ(PixelAt(42, 120), k.Bordercolr);
  EXPECT_EQ(PixelAt(43, 120), k.Outlinecolr);
  EXPECT_EQ(PixelAt(41, 63), k.Outlinecolr) << "corner mark";
  // Title bar in the active colours with its outline.
  EXPECT_EQ(PixelAt(290, 50), k.Titlebarcolr);
  // Row 44 is the top of the title area and keeps the dialog colour; the outline of the bar
  // follows at 45 and the fill starts at 46.
  EXPECT_EQ(PixelAt(290, 45), k.Outlinecolr);
  EXPECT_EQ(PixelAt(290, 44), k.ActDialogBoxcolr);
  EXPECT_NE(TitleTextStart(kAx1, kAy1, kAx2, 3, k.Titlebartextcolr), 9999) << "the title is written";
  // Close box: face, the black bar with its grey line under it.
  EXPECT_EQ(PixelAt(48, 48), k.FaceColour);
  // The box's top edge is 45, so its shadow bar spans rows 52 to 54 and the black one 52 to 53.
  // Row 54 is what remains of the shadow.
  EXPECT_EQ(PixelAt(53, 52), 0);
  EXPECT_EQ(PixelAt(53, 54), k.ShadowColour);
  // Client area: the line under the title bar, then the dialog colour.
  EXPECT_EQ(PixelAt(150, 63), k.Outlinecolr);
  EXPECT_EQ(PixelAt(150, 150), k.ActDialogBoxcolr);
}

// Follows the focus number and the whole screen through two opens and two closes. Each screenshot
// is taken just before the next window covers it, then compared once that window has gone.
TEST_F(WindowTableTest, SecondWindowDeactivatesTheFirstAndClosingRestoresEverything) {
  const KernelConfig& k = Config();
  PaintDesktop();
  const std::vector<uint8_t> desktop = Screenshot();
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "Main"), 0);
  HotSpots().FocusNumber = 3;
  const std::vector<uint8_t> one_window = Screenshot();

  ASSERT_EQ(Open(200, 120, 500, 400, "Second"), 0);
  EXPECT_EQ(Windows().WindowCount, 2);
  // The focus number of the window being covered is stored under that window's own slot number,
  // here 1.
  EXPECT_EQ(Windows().SavedFocus[1], 3);
  EXPECT_EQ(PixelAt(150, 50), k.InActTitlebarcolr) << "the covered window's bar";
  EXPECT_EQ(PixelAt(41, 100), k.InActBordercolr);
  EXPECT_EQ(PixelAt(490, 130), k.Titlebarcolr) << "the new top window's bar";
  EXPECT_EQ(PixelAt(201, 300), k.Bordercolr);

  // The second window gets a focus number other than the saved 3, so that the check after closing
  // cannot pass merely because the number was left alone.
  HotSpots().FocusNumber = 1;
  EXPECT_EQ(CloseWindow(), 0);
  EXPECT_EQ(Windows().WindowCount, 1);
  EXPECT_EQ(HotSpots().FocusNumber, 3) << "the covered window's focus comes back";
  EXPECT_TRUE(Screenshot() == one_window) << "the screen is pixel for pixel as before the second window";

  EXPECT_EQ(CloseWindow(), 0);
  EXPECT_EQ(Windows().WindowCount, 0);
  EXPECT_TRUE(Screenshot() == desktop);
  // Closing an empty table reports success and must not take the count below 0.
  EXPECT_EQ(CloseWindow(), 0) << "closing with no window open";
  EXPECT_EQ(Windows().WindowCount, 0);
}

// Runs one window per combination of title bar, border type and client style. Where the part is
// absent the expected pixel is the desktop colour, which proves that nothing was painted there.
TEST_F(WindowTableTest, FrameAndClientVariants) {
  const KernelConfig& k = Config();
  struct Case {
    const char* name;
    int16_t no_title_bar, border_type, client_style;
    int32_t back_color;
    // Expected pixels: the rectangle's left edge, a title-bar pixel, the client.
    int edge, bar, client;
  };
  const int desk = 4;
  // A BackColor of 0 selects the configured dialog colour and 9 is used as it stands, except with
  // the 3-D client, which shows the window face colour even though 9 is given.
  const std::vector<Case> cases = {
      {"thick frame, plain", 0, 0, 0, 0, k.Outlinecolr, k.Titlebarcolr, k.ActDialogBoxcolr},
      {"own back colour", 0, 0, 0, 9, k.Outlinecolr, k.Titlebarcolr, 9},
      {"no title bar", -1, 0, 0, 0, k.Outlinecolr, desk, k.ActDialogBoxcolr},
      {"thin outline, plain", 0, -1, 0, 0, k.Outlinecolr, k.Titlebarcolr, k.ActDialogBoxcolr},
      {"no frame", 0, 1, 0, 0, desk, k.Titlebarcolr, k.ActDialogBoxcolr},
      {"3-D panel", 0, 0, -1, 9, k.Outlinecolr, k.Titlebarcolr, k.WindowFaceColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once and will run TearDown once more after the body, so
    // both have to bear repetition. Calling them here gives each case an empty table and a fresh
    // screen.
    SetUp();
    int16_t x1 = 0, y1 = 0, x2 = 639, y2 = 479, fill = -1;
    int32_t colour = desk;
    DrawBox(x1, y1, x2, y2, colour, fill);
    WindowRec& rec = TheWindowRec();
    rec.NoTitleBar = c.no_title_bar;
    rec.BorderType = c.border_type;
    rec.ClientStyle = c.client_style;
    rec.BackColor = c.back_color;
    ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2), 0);
    EXPECT_EQ(PixelAt(kAx1, 120), c.edge);
    EXPECT_EQ(PixelAt(250, 52), c.bar);
    // The client area starts 20 rows below the frame whether or not there is a title bar.
    const int bw = c.border_type == 0 ? 3 : 0;
    // Both border types other than 0 count as width 0, which puts the line under the title area at
    // y = 60 instead of 63.
    EXPECT_EQ(PixelAt(150, kAy1 + bw + 20), k.Outlinecolr);
    EXPECT_EQ(PixelAt(150, kAy1 + bw + 25), c.client);
    EXPECT_EQ(PixelAt(150, 150), c.client);
    TearDown();
  }
}

TEST_F(WindowTableTest, TitleTextPositionAndEmptyTitle) {
  const KernelConfig& k = Config();
  struct Case {
    int16_t title_pos;
    int expected_x;  // bar inner left L = 44, close box m = 19
  };
  // The middle of the inner width less half of four 8-pixel characters: 44 + 126 - 16 = 154. The
  // close box is not allowed for, so a centred title is centred on the whole title area.
  const int centred = 44 + (296 - 44) / 2 - (4 * 8) / 2;
  // -1 means 4 pixels after the close box (67), a positive value is its own distance (68 for 5),
  // and 0 or any other negative value centres the text.
  const std::vector<Case> cases = {{-1, 44 + 19 + 4}, {5, 44 + 19 + 5}, {0, centred}, {-7, centred}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title_pos);
    SetUp();
    // Opened over another window, so that the covered window's redraw runs first.
    ASSERT_EQ(Open(300, 300, 600, 460, "Below"), 0);
    TheWindowRec().TitlePos = c.title_pos;
    ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "MMMM"), 0);
    // DrawTitleBar sets the record's TitlePos to 0 when KeepFields is 0, so the value must reach
    // the new slot in spite of the redraw of the window below.
    EXPECT_EQ(Windows().WindowTable[2].TitlePos, c.title_pos);
    EXPECT_EQ(TitleTextStart(kAx1, kAy1, kAx2, 3, k.Titlebartextcolr), c.expected_x);
    TearDown();
  }

  SetUp();
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, std::string(60, ' ')), 0);
  EXPECT_EQ(Windows().WindowTable[1].Title, "");
  EXPECT_EQ(TitleTextStart(kAx1, kAy1, kAx2, 3, k.Titlebartextcolr), centred + 4 * 8 / 2 - 8 * 8 / 2)
      << "\"NO Title\" is shown";
}

TEST_F(WindowTableTest, BarOnlyTitleRedrawAndFrameWithoutCornerMarks) {
  const KernelConfig& k = Config();
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "Old"), 0);
  // A mark on the close box and beside the bar: the bar-only redraw leaves both.
  int16_t x1 = 46, y1 = 46, x2 = 47, y2 = 47, fill = -1;
  int32_t mark = 13;
  DrawBox(x1, y1, x2, y2, mark, fill);
  // The bar-only state skips the close box but still leaves its 19 pixels free, so the mark at
  // (46, 46) survives. It is also the state that stores the title passed in, trimmed of blanks.
  int16_t tx1 = kAx1, ty1 = kAy1, tx2 = kAx2, state = kTitleActiveBarOnly;
  DrawTitleBar(tx1, ty1, tx2, state, "  New  ");
  EXPECT_EQ(Windows().WindowTable[1].Title, "New");
  EXPECT_EQ(PixelAt(46, 46), 13);
  EXPECT_EQ(PixelAt(290, 50), k.Titlebarcolr);

  // The sign of the width turns the corner marks on or off, and its absolute value is the width.
  // Both passes can share one rectangle, because the second fills the whole band again and so
  // wipes out the marks left by the first.
  for (int16_t width : {4, -4}) {
    SCOPED_TRACE(width);
    int16_t a = 350, b = 250, c = 600, d = 450, w = width;
    int32_t colour = 10;
    DrawFrame(a, b, c, d, w, colour);
    EXPECT_EQ(PixelAt(352, 350), 10) << "band";
    EXPECT_EQ(PixelAt(354, 350), k.Outlinecolr) << "inner outline";
    // Corner mark at w + 20 below the top, across the band.
    EXPECT_EQ(PixelAt(352, 250 + 24), width > 0 ? k.Outlinecolr : 10);
  }
}

TEST_F(WindowTableTest, FixedTitleBarHasNoOutlineButALineUnderIt) {
  const KernelConfig& k = Config();
  TheWindowRec().Fixed = -1;
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2), 0);
  EXPECT_EQ(PixelAt(290, 45), k.Titlebarcolr) << "the outline's place in the bar colour";
  EXPECT_EQ(PixelAt(150, 63), k.Outlinecolr);
  EXPECT_EQ(Windows().WindowTable[1].Fixed, -1);
}

// Opens twice, first with KeepFields 0 and then with -1, to separate the fields that are consumed
// from those that stay.
TEST_F(WindowTableTest, RecordIsClearedAfterUseUnlessKept) {
  WindowRec& rec = TheWindowRec();
  rec.User1 = rec.User3 = rec.User5 = rec.User6 = 5;
  rec.Fixed = -1;
  rec.ClientStyle = -1;
  rec.BackColor = 9;
  rec.TitlePos = 8;
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "Kept"), 0);
  EXPECT_EQ(rec.User1, 0);
  EXPECT_EQ(rec.User5, 0);
  EXPECT_EQ(rec.User3, 5) << "not cleared";
  EXPECT_EQ(rec.User6, 5) << "not cleared";
  EXPECT_EQ(rec.Fixed, 0);
  EXPECT_EQ(rec.ClientStyle, 0);
  EXPECT_EQ(rec.BackColor, 0);
  EXPECT_EQ(rec.TitlePos, 0);
  // A cleared title is 60 blanks, not an empty string; trimming turns it into the empty title for
  // the next window.
  EXPECT_EQ(rec.Title, std::string(60, ' '));
  EXPECT_EQ(rec.X1, kAx1) << "the rectangle stays";
  EXPECT_EQ(rec.Y2, kAy2);

  // The fields have to be set again since the first open cleared them. KeepFields works for one
  // open and returns to 0 itself, which is why the close below resets TitlePos again.
  rec.KeepFields = -1;
  rec.Fixed = -1;
  rec.TitlePos = 8;
  ASSERT_EQ(Open(100, 100, 400, 300, "Kept"), 0);
  EXPECT_EQ(rec.KeepFields, 0);
  EXPECT_EQ(rec.Fixed, -1);
  EXPECT_EQ(rec.TitlePos, 8);
  EXPECT_EQ(rec.Title, "Kept");
  EXPECT_EQ(CloseWindow(), 0);
  EXPECT_EQ(rec.TitlePos, 0) << "closing with KeepFields 0 resets TitlePos";
}

void OpenAndCloseOverflowBox(const std::string& caption, const std::array<std::string, 3>& lines);
// The handler is installed as a plain function pointer and has no access to the test object, so it
// reports through these variables. The status starts at -99 so that a box which never opened
// cannot pass for success, which is 0.
int overflow_calls = 0;
std::string overflow_caption;
std::array<std::string, 3> overflow_lines;
int16_t overflow_open_status = -99;

// Opens and closes a window from inside the refused open. It works on the shared record that the
// refused caller is still using, so it saves the record first and puts it back at the end.
void OpenAndCloseOverflowBox(const std::string& caption, const std::array<std::string, 3>& lines) {
  ++overflow_calls;
  overflow_caption = caption;
  overflow_lines = lines;
  // The box opens its own window in the eighth slot.
  WindowRec saved = TheWindowRec();
  WindowRec& rec = TheWindowRec();
  rec = WindowRec{};
  rec.X1 = 150;
  rec.Y1 = 150;
  rec.X2 = 450;
  rec.Y2 = 300;
  overflow_open_status = OpenWindow();
  if (overflow_open_status == 0) {
    EXPECT_EQ(Windows().WindowCount, 8);
    CloseWindow();
  }
  TheWindowRec() = saved;
}

// Fills all seven places and tries an eighth. The box's own OpenWindow call happens while the
// refusal is in progress and must neither fail nor call the handler a second time.
TEST_F(WindowTableTest, EighthWindowShowsTheOverflowBoxOnceAndIsRefused) {
  overflow_calls = 0;
  SetOverflowBoxHandler(&OpenAndCloseOverflowBox);
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(Open(10 + 20 * i, 10 + 20 * i, 300 + 20 * i, 200 + 20 * i), 0) << i;
  }
  WindowRec& rec = TheWindowRec();
  // The fields are set directly and OpenWindow is called without the fixture's helper, so the
  // checks below can tell whether the refused call changed the record.
  rec.X1 = 5;
  rec.Fixed = -1;
  rec.Title = "Eighth";
  EXPECT_EQ(OpenWindow(), kTooManyWindows);
  EXPECT_EQ(overflow_calls, 1);
  EXPECT_EQ(overflow_open_status, 0) << "the box itself may take the eighth slot";
  EXPECT_EQ(Windows().WindowCount, 7);
  EXPECT_EQ(Windows().OverflowBoxShowing, 0);
  EXPECT_EQ(rec.X1, 5) << "the caller's record is untouched";
  EXPECT_EQ(rec.Fixed, -1);
  EXPECT_EQ(rec.Title, "Eighth");
  EXPECT_EQ(overflow_caption, "Screen Overflow ERROR!");
  EXPECT_EQ(overflow_lines[0], "There are to many Windows Open. The MAXIMUM");
  EXPECT_EQ(overflow_lines[1], "number of Windows which may be open at one");
  EXPECT_EQ(overflow_lines[2], "time are:  7");

  SetOverflowBoxHandler(nullptr);
  EXPECT_EQ(OpenWindow(), kTooManyWindows);
  // The list must hold exactly this one tune, so the earlier refusal, which had a box to show,
  // must not have added one.
  EXPECT_EQ(host.tunes, std::vector<std::string>{kRefusalTune}) << "no box installed: the refusal signal";
  for (int i = 7; i > 0; --i)
    CloseWindow();
  EXPECT_EQ(Windows().WindowCount, 0);
}

// Replays the sequence after a drop: the flag is set, the old window is closed and a new one is
// opened at the target. The lower window stays inactive throughout, which avoids painting its bar
// active and then inactive again.
TEST_F(WindowTableTest, AfterADragThePopAndPushLeaveTheWindowBelowAlone) {
  const KernelConfig& k = Config();
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "Main"), 0);
  ASSERT_EQ(Open(200, 120, 500, 400, "Moved"), 0);
  Windows().WindowMoving = -1;
  CloseWindow();
  EXPECT_EQ(PixelAt(150, 50), k.InActTitlebarcolr) << "no active redraw of the window below";
  // The flag has to outlast the close, because the following open needs it too; that open then
  // sets it back to 0.
  EXPECT_EQ(Windows().WindowMoving, -1);
  // Draw a mark on the lower window's bar: the push must not repaint it.
  int16_t x = 150, y = 50, x2 = 152, y2 = 52, fill = -1;
  int32_t colour = 13;
  DrawBox(x, y, x2, y2, colour, fill);
  ASSERT_EQ(Open(240, 120, 540, 400, "Moved"), 0);
  EXPECT_EQ(PixelAt(151, 51), 13);
  EXPECT_EQ(Windows().WindowMoving, 0);
  EXPECT_EQ(PixelAt(530, 130), k.Titlebarcolr);
}

// The first window has already been deactivated for the new one when the save fails, so the
// failure path must make it active again.
TEST_F(WindowTableTest, AWindowWhoseBackgroundCannotBeSavedIsNotOpened) {
  const KernelConfig& k = Config();
  ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "Main"), 0);
  // Two byte columns by four rows: too small for the screen-save stack.
  EXPECT_EQ(Open(400, 400, 402, 401), kStackTooSmall);
  EXPECT_EQ(Windows().WindowCount, 1);
  // One entry remains, the background saved for the first window; the failed open leaves nothing
  // on the stack.
  EXPECT_EQ(ScreenStackDepth(), 1);
  EXPECT_EQ(PixelAt(150, 50), k.Titlebarcolr) << "the window below is active again";
}

}  // namespace
}  // namespace kova

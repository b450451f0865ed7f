/*
 * Drives the hot-spot table with scripted mouse and key input. A test opens windows, registers
 * control rectangles as table rows, sets the words of the shared HotSpots() state and sends a
 * request; the results come back in the same state, mainly in FocusNumber. Input for a click or
 * drag is queued before the request, because the click test polls for it while it runs. The tests
 * that use tab positions or click on controls ask for HsWindowRange after registering, so that the
 * range covers the top window's rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/graphics/pointer.h"
#include "gui/kernel/testing/window_test_support.h"

namespace kova {
namespace {

using testing::WindowTest;

// Window A: (40, 40)-(300, 200), border 3: title-bar zone 63 < x < 297, 45 < y < 63; close box zone
// 43 < x < 63, 43 < y < 63 (the box itself (45, 45)-(61, 61)).
constexpr int kAx1 = 40, kAy1 = 40, kAx2 = 300, kAy2 = 200;

class HotSpotTest : public WindowTest {
 protected:
  // The pointer at (x, y) with the left button down, as a running control sees it before it asks. The
  // inputs queued afterwards arrive one a poll: the click test's own read of the mouse takes the first.
  void PressAt(int x, int y) {
    host.Move(x, y);
    host.Buttons(1);
    int16_t mx = 0, my = 0, buttons = 0;
    // Two reads are needed because the move and the press are separate inputs: the first read
    // takes the move, the second sees the button down.
    MouseGetState(mx, my, buttons);
    MouseGetState(mx, my, buttons);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(buttons, 1);
  }
  int16_t ClickTestAt(int x, int y) {
    // Of the two idle inputs, the first goes to the click test's own read and the second keeps the
    // button down for one more poll before the release.
    PressAt(x, y);
    host.Idle();
    host.Idle();
    host.Buttons(0);
    const int16_t answer = Request(HsClickTest);
    // Uses up a release that the click test has not read itself, so that the next click starts
    // with the button up.
    WaitMouseRelease();
    return answer;
  }
  void OpenA(int16_t fixed = 0, int16_t no_menu_box = 0) {
    TheWindowRec().Fixed = fixed;
    TheWindowRec().NoMenuBox = no_menu_box;
    ASSERT_EQ(Open(kAx1, kAy1, kAx2, kAy2, "A"), 0);
  }
};

TEST_F(HotSpotTest, RegistrationFillsRowsAndReusesAControlsRow) {
  OpenA();
  HotSpotState& hs = HotSpots();
  EXPECT_FALSE(hs.created);
  // A leftover value that registration has to clear. The call also puts HsEnabled and HsTabStop
  // back to -1, although -2 and 0 were passed, so one control's settings do not carry over to the
  // next.
  hs.HsNewX1 = 9;
  EXPECT_EQ(Register(60, 80, 120, 100, -2, 0), 1);
  EXPECT_TRUE(hs.created);
  EXPECT_EQ(hs.FocusNumber, 1);
  EXPECT_EQ(hs.HsRequest, 0);
  EXPECT_EQ(hs.HsEnabled, -1);
  EXPECT_EQ(hs.HsTabStop, -1);
  EXPECT_EQ(hs.HsNewX1, 0);
  // After the leading 0 come the rectangle, the window slot and the row number (both 1 here), then
  // the enabled and tab-stop values given to Register.
  const std::array<int16_t, kHotSpotColumns> expected = {0, 60, 80, 120, 100, 1, 1, -2, 0};
  EXPECT_EQ(hs.table[1], expected);

  EXPECT_EQ(Register(130, 80, 190, 100), 2);
  // The rectangle sits in row 1, yet the answer is 2, the row of the registration before. After a
  // repeated registration the answer therefore does not name the control's row.
  EXPECT_EQ(Register(60, 80, 120, 100), 2) << "the same rectangle again: its row is kept, nothing stored";
  EXPECT_EQ(hs.table[3][kHsColX1], 0);

  // A full table stores nothing more.
  for (int r = 3; r <= kHotSpotRows; ++r)
    Register(r, 1, r + 1, 2);
  EXPECT_EQ(hs.table[kHotSpotRows][kHsColRow], kHotSpotRows);
  // Set to 0 so that a row number written by the refused registration would show.
  hs.HsRow = 0;
  Register(500, 1, 501, 2);
  EXPECT_EQ(hs.HsRow, 0);
}

TEST_F(HotSpotTest, TabOrderSkipsDisabledAndNonStopRowsAndWraps) {
  // The rows of a covered window come first, so the top window's tab positions start after them.
  OpenA();
  Register(60, 80, 120, 100);
  Register(60, 110, 120, 130);
  ASSERT_EQ(Open(320, 40, 620, 300, "B"), 0);
  struct Row {
    int16_t enabled, tab_stop;
  };
  // These are tab positions 1 to 6. Only 1, 5 and 6 have -1 in both values: 2 is disabled, 3 is
  // enabled but skipped by Tab (-2), and 4 is no tab stop.
  const std::vector<Row> rows = {{-1, -1}, {0, -1}, {-2, -1}, {-1, 0}, {-1, -1}, {-1, -1}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y = 60 + 30 * static_cast<int>(i);
    EXPECT_EQ(Register(340, y, 400, y + 20, rows[i].enabled, rows[i].tab_stop), static_cast<int16_t>(3 + i));
  }
  Request(HsWindowRange);
  HotSpotState& hs = HotSpots();
  // FocusNumber counts within the top window, and RangeBase turns it into a table row: position 5
  // is row 2 + 5 = 7.
  EXPECT_EQ(hs.RangeFirst, 3);
  EXPECT_EQ(hs.RangeLast, 8);
  EXPECT_EQ(hs.RangeBase, 2);

  hs.FocusNumber = 1;
  std::vector<int> forward;
  for (int i = 0; i < 4; ++i) {
    Request(HsNextFocus);
    forward.push_back(hs.FocusNumber);
  }
  EXPECT_EQ(forward, (std::vector<int>{5, 6, 1, 5}));
  hs.FocusNumber = 1;
  std::vector<int> backward;
  for (int i = 0; i < 4; ++i) {
    Request(HsPrevFocus);
    backward.push_back(hs.FocusNumber);
  }
  EXPECT_EQ(backward, (std::vector<int>{6, 5, 1, 6}));

  // No row that is both enabled and a tab stop: the focus stays after one round.
  for (int16_t r = 3; r <= 8; ++r)
    hs.table[r][kHsColTabStop] = 0;
  // Position 2 is itself disabled, so the search must end after one round even though it starts on
  // a row it would never accept.
  hs.FocusNumber = 2;
  Request(HsNextFocus);
  EXPECT_EQ(hs.FocusNumber, 2);
  Request(HsPrevFocus);
  EXPECT_EQ(hs.FocusNumber, 2);
}

TEST_F(HotSpotTest, ClosingAWindowFreesOnlyItsRows) {
  OpenA();
  Register(60, 80, 120, 100);
  Register(60, 110, 120, 130);
  HotSpots().FocusNumber = 2;
  ASSERT_EQ(Open(320, 40, 620, 300, "B"), 0);
  Register(340, 60, 400, 80);
  Register(340, 90, 400, 110);
  HotSpots().FocusNumber = 1;
  // Closing B zeroes its rows 3 and 4 and sets the range back to A's rows 1 and 2. The focus
  // becomes 2, which A had when B was opened, not the 1 set while B was on top.
  CloseWindow();
  HotSpotState& hs = HotSpots();
  EXPECT_EQ(hs.table[3], (std::array<int16_t, kHotSpotColumns>{}));
  EXPECT_EQ(hs.table[4], (std::array<int16_t, kHotSpotColumns>{}));
  EXPECT_EQ(hs.table[2][kHsColWindow], 1);
  EXPECT_EQ(hs.RangeFirst, 1);
  EXPECT_EQ(hs.RangeLast, 2);
  EXPECT_EQ(hs.FocusNumber, 2);
  EXPECT_EQ(Register(60, 140, 120, 160), 3) << "a freed row is taken again";
}

TEST_F(HotSpotTest, EnableDisableMoveReadAndSetFocus) {
  OpenA();
  Register(60, 80, 120, 100);
  HotSpotState& hs = HotSpots();
  hs.HsX1 = 60, hs.HsY1 = 80, hs.HsX2 = 120, hs.HsY2 = 100;
  EXPECT_EQ(Request(HsDisable), kHsHit);
  EXPECT_EQ(hs.table[1][kHsColEnabled], 0);
  EXPECT_EQ(Request(HsEnable), kHsHit);
  EXPECT_EQ(hs.table[1][kHsColEnabled], -1);
  hs.HsY2 = 101;
  EXPECT_EQ(Request(HsDisable), 0) << "only the exact rectangle";

  hs.HsY2 = 100;
  // HsMoveSpot finds the row by the old rectangle in HsX1 to HsY2 and gives it the HsNew rectangle
  // with the new enabled and tab-stop values. It answers 0 even when it moved the row, so only the
  // read that follows proves the move.
  hs.HsNewX1 = 70, hs.HsNewY1 = 85, hs.HsNewX2 = 130, hs.HsNewY2 = 105;
  hs.HsEnabled = -2, hs.HsTabStop = 0;
  EXPECT_EQ(Request(HsMoveSpot), 0);

  hs.HsRow = 1;
  EXPECT_EQ(Request(HsReadSpot), kHsHit);
  EXPECT_EQ(hs.HsX1, 70);
  EXPECT_EQ(hs.HsY2, 105);
  EXPECT_EQ(hs.HsRequest, 1) << "the owning window";
  EXPECT_EQ(hs.HsEnabled, -2);
  EXPECT_EQ(hs.HsTabStop, 0);
  EXPECT_EQ(hs.HsNewX2, 0);
  // Row numbers start at 1, so 0 is answered with 0, as is a number that is too high.
  for (int16_t row : {0, 256}) {
    hs.HsRow = row;
    EXPECT_EQ(Request(HsReadSpot), 0) << row;
  }

  // A focus below 1 becomes 1, and the corrected number is written back to HsFocusAfter. 3 is
  // taken as it is, although the window has only one control.
  for (auto [given, focus] : std::vector<std::pair<int16_t, int16_t>>{{0, 1}, {-4, 1}, {3, 3}}) {
    hs.HsFocusAfter = given;
    Request(HsSetFocus);
    EXPECT_EQ(hs.FocusNumber, focus);
    EXPECT_EQ(hs.HsFocusAfter, focus);
  }
}

TEST_F(HotSpotTest, ClicksOnControlsAndBesideThem) {
  OpenA();
  Register(60, 80, 120, 100);
  Register(130, 80, 190, 100, -2);
  Register(60, 110, 120, 130, 0);
  Request(HsWindowRange);
  struct Case {
    const char* name;
    int x, y;
    int16_t answer, focus;
  };
  // A control's border lines do not belong to it: x = 60 and y = 100 lie on the first rectangle
  // and miss. The value -2 only keeps Tab away, so a click still reaches that control.
  const std::vector<Case> one_window = {
      {"inside a control", 90, 90, kHsHit, 1},
      {"a control skipped by Tab", 160, 90, kHsHit, 2},
      {"on a control's border line", 60, 90, 0, 7},
      {"on a control's bottom line", 90, 100, 0, 7},
      {"a disabled control", 90, 120, 0, 7},
      {"the client area", 250, 150, 0, 7},
      {"the desktop, one window open", 450, 300, 0, 7},
  };
  for (const Case& c : one_window) {
    SCOPED_TRACE(c.name);
    // No control has the number 7, so a 7 afterwards shows that the click left the focus alone.
    HotSpots().FocusNumber = 7;
    EXPECT_EQ(ClickTestAt(c.x, c.y), c.answer);
    EXPECT_EQ(HotSpots().FocusNumber, c.focus);
  }
  EXPECT_TRUE(host.tunes.empty()) << "nothing was refused";

  ASSERT_EQ(Open(320, 250, 620, 450, "B"), 0);
  Register(340, 300, 400, 320);
  Request(HsWindowRange);
  const std::vector<Case> two_windows = {
      {"the top window's control", 370, 310, kHsHit, 1},
      {"the desktop", 450, 100, 0, 7},
      {"a control of the window below", 90, 90, 0, 7},
      {"the top window's client area", 500, 400, 0, 7},
  };
  for (const Case& c : two_windows) {
    SCOPED_TRACE(c.name);
    HotSpots().FocusNumber = 7;
    EXPECT_EQ(ClickTestAt(c.x, c.y), c.answer);
    EXPECT_EQ(HotSpots().FocusNumber, c.focus);
  }
  // The two tunes come from the clicks outside window B, on the desktop and on A's control. The
  // click in B's client area is silent, and so was the desktop click while A was the only window.
  EXPECT_EQ(host.tunes, (std::vector<std::string>{kRefusalTune, kRefusalTune}));

  // The same point was a hit above, so the 0 here comes from the lock alone.
  HotSpots().ClickTestLock = -1;
  HotSpots().FocusNumber = 7;
  EXPECT_EQ(ClickTestAt(370, 310), 0) << "locked";
  EXPECT_EQ(HotSpots().FocusNumber, 7);
}

TEST_F(HotSpotTest, CloseBoxClickAndDragOff) {
  OpenA();
  HotSpotState& hs = HotSpots();
  hs.FocusNumber = 3;
  EXPECT_EQ(ClickTestAt(53, 53), kHsHit);
  // A hit with focus -1 reports the close box. The click test does not close the window itself,
  // which is why the raised box can still be read from the screen.
  EXPECT_EQ(hs.FocusNumber, -1);
  EXPECT_EQ(testing::PixelAt(48, 48), Config().FaceColour) << "raised again";
  EXPECT_EQ(testing::PixelAt(46, 46), Colours().BrightWhite);

  hs.FocusNumber = 3;
  PressAt(53, 53);
  host.Idle();
  host.Idle();
  // The button goes up only after the pointer has left the box, so the press counts for nothing:
  // answer 0, focus kept and no refusal tune.
  host.Move(53, 90);
  host.Buttons(0);
  EXPECT_EQ(Request(HsClickTest), 0);
  WaitMouseRelease();
  EXPECT_EQ(hs.FocusNumber, 3);
  EXPECT_TRUE(host.tunes.empty());
}

TEST_F(HotSpotTest, RefusedTitleBarAndMissingCloseBox) {
  struct Case {
    const char* name;
    int16_t fixed, no_menu_box;
    int x, y;
  };
  const std::vector<Case> cases = {
      {"title bar of a fixed window", -1, 0, 150, 50},
      {"close box place without a close box", 0, -1, 45, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    OpenA(c.fixed, c.no_menu_box);
    HotSpots().FocusNumber = 2;
    EXPECT_EQ(ClickTestAt(c.x, c.y), 0);
    EXPECT_EQ(HotSpots().FocusNumber, 2);
    EXPECT_EQ(host.tunes, std::vector<std::string>{kRefusalTune});
    TearDown();
    // Each case expects exactly one tune, so the list has to be emptied between cases.
    host.tunes.clear();
  }
}

TEST_F(HotSpotTest, TitleBarDragWithTheButtonHeld) {
  OpenA();
  const std::vector<uint8_t> before = testing::WindowTest::Screenshot();
  PressAt(150, 50);
  host.Idle();
  host.Idle();
  host.Move(163, 100);  // the outline's left edge at 53: dropped at 56
  host.Buttons(0);
  EXPECT_EQ(Request(HsClickTest), kHsHit);
  EXPECT_EQ(HotSpots().FocusNumber, 0);
  // The pointer moved by (13, 50), which puts the outline at (53, 90). 53 mod 8 is 5, so the left
  // edge goes up to 56; y is not snapped, and the size of 260 by 160 is kept. The window itself
  // has not moved: the drop is only recorded in MoveTarget and WindowMoving.
  const Rect16 t = Windows().MoveTarget;
  EXPECT_EQ(std::vector<int>({t.X1, t.Y1, t.X2, t.Y2}), std::vector<int>({56, 90, 316, 250}));
  EXPECT_EQ(Windows().WindowMoving, -1);
  EXPECT_TRUE(Screenshot() == before) << "the outline is erased";
}

TEST_F(HotSpotTest, TitleBarDragStartedByAClick) {
  Config().MoveSizeCheck = -1;
  struct Case {
    const char* name;
    bool drop_with_click;
    int16_t answer;
  };
  for (const Case& c : {Case{"Esc cancels", false, 0}, Case{"a click drops", true, kHsHit}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    Config().MoveSizeCheck = -1;
    OpenA();
    // Recognisable values, so that a cancelled drag can be seen to leave MoveTarget as it was.
    Windows().MoveTarget = Rect16{1, 2, 3, 4};
    HotSpots().FocusNumber = 2;
    PressAt(150, 50);
    host.Idle();
    host.Buttons(0);  // released on the title bar: the drag starts
    host.Idle();
    host.Idle();
    host.Move(250, 120);  // the outline follows with no button held
    if (c.drop_with_click) {
      host.Buttons(1);
      host.Buttons(0);
    } else {
      host.Key(0x01, 27);
    }
    EXPECT_EQ(Request(HsClickTest), c.answer);
    const Rect16 t = Windows().MoveTarget;
    if (c.drop_with_click) {
      EXPECT_EQ(HotSpots().FocusNumber, 0);
      // The move by (100, 70) puts the outline at (140, 110). 140 mod 8 is 4, which is not above
      // 4, so the left edge goes down to 136.
      EXPECT_EQ(std::vector<int>({t.X1, t.Y1, t.X2, t.Y2}), std::vector<int>({136, 110, 396, 270}));
    } else {
      EXPECT_EQ(HotSpots().FocusNumber, 2);
      EXPECT_EQ(t.X1, 1);
      EXPECT_EQ(Windows().WindowMoving, 0);
    }
    TearDown();
  }
}

TEST_F(HotSpotTest, APressReleasedOffTheTitleBarStartsNoDrag) {
  Config().MoveSizeCheck = -1;
  OpenA();
  Windows().MoveTarget = Rect16{1, 2, 3, 4};
  HotSpots().FocusNumber = 2;
  PressAt(150, 50);
  host.Idle();
  // The move and the release are one input here. Queued separately with the release first, the
  // button would go up on the title bar, and that starts a drag in this mode.
  host.MoveWithButtons(150, 120, 0);  // released only once off the title bar
  EXPECT_EQ(Request(HsClickTest), 0);
  WaitMouseRelease();
  EXPECT_EQ(HotSpots().FocusNumber, 2);
  EXPECT_EQ(Windows().MoveTarget.X1, 1);
  EXPECT_EQ(Windows().WindowMoving, 0);
}

TEST(DragDropTest, LeftEdgeSnapsToTheNearestMultipleOfEight) {
  // 13 mod 8 is 5 and goes up to 16, while 12 mod 8 is 4 and goes down to 8, so a tie rounds down.
  // 637 becomes 640, one past the last column of a 640-pixel screen: the snap does not hold the
  // edge on the screen.
  const std::vector<std::pair<int16_t, int16_t>> cases = {{13, 16}, {12, 8}, {8, 8}, {0, 0}, {637, 640}};
  for (auto [x, snapped] : cases)
    EXPECT_EQ(SnapDropX(x), snapped) << x;
}

}  // namespace
}  // namespace kova

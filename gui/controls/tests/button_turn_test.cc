// The button family on a fresh machine: the record reset after a call and Keep, the result codes of a
// turn for the keys and clicks that end it, and the display calls that never wait.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/controls/buttons.h"
#include "gui/controls/control_records.h"
#include "gui/controls/testing/control_test.h"
#include "gui/graphics/testing/graphics_test_support.h"
#include "gui/hw/keyboard_services.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/host_link.h"

namespace kova {
namespace {

// Exercises the push button, check box and scroll arrow through the shared record that
// TheButtonRec() returns by reference. A test fills fields of that record, calls the routine, then
// reads the return value, the record, the focus number or pixels. A call with Draw set only
// displays, while one without it runs a turn that lasts until some input ends it. Input is
// therefore queued before the call, and a mouse or Alt release is scheduled on host_ as a poll
// count, because the test has no control again until the turn returns. State left in the record
// carries over to the next call unless the routine resets it.
class ButtonTurnTest : public testing::ControlTest {
 protected:
  void SetUp() override { ControlTest::SetUp(); }

  // Three push buttons registered in tab order at x = 20, 120, 220 (y 20, 64 x 26); focus on the first.
  void RegisterThreeButtons() {
    for (int16_t x : {20, 120, 220}) {
      ButtonRec& rec = TheButtonRec();
      // Set again on every pass, since a call without Keep puts Draw back to 0, and the next call
      // would then be a turn waiting for input.
      rec.Header.Draw = rec.Header.Register = -1;
      rec.X = x;
      rec.Y = 20;
      CommandButton("Button");
    }
    // Focus numbers count from 1 in the order of registration, so this is the button at x = 20.
    HotSpots().FocusNumber = 1;
  }
};

// A record with a non-default value in every field.
ButtonRec FilledRecord() {
  ButtonRec rec;
  rec.Header = {0, 0, 5, -1, 0, 0, -2, 0, -1};  // Update -1 (a display call that draws nothing), Reserved 5
  rec.X = 40;
  rec.Y = 50;
  rec.Latch = 0;
  rec.NoUncheck = -1;
  rec.Height = 30;
  rec.Width = 70;
  rec.Style = 3;
  rec.Emphasis = -1;
  // Makes 0x0F01, the value that the Keep test reads back.
  rec.Colour = 0x0F00 + 1;
  rec.Value = -1;
  rec.Border = -1;
  rec.Font = 1;
  // This value tells the two routines apart: CommandButton leaves it in place and CheckBox sets it
  // to 0.
  rec.Edge3D = -2;
  rec.FocusAfter = 4;
  rec.OptionKind = 1;
  rec.Underline = 2;
  rec.IconFlag = 0;
  rec.IconDX = 3;
  rec.IconDY = 4;
  rec.IconMode = 2;
  rec.IconFile = "X.ICN";
  return rec;
}

struct FieldCase {
  const char* field;
  // Widens fields of different types to one integer so that a single loop can compare them; the
  // IconFile entry returns 1 for an empty string instead.
  std::function<int32_t(const ButtonRec&)> get;
  int32_t after_command;  // value after CommandButton with Keep 0
  int32_t after_check;    // value after CheckBox with Keep 0
};

// A reset does not mean zero throughout: Style goes back to 2, and TabStop, Enabled and FocusMark
// go back to -1. The two columns differ where a field belongs to one kind of control.
// CommandButton clears Value but leaves NoUncheck and Edge3D, while CheckBox clears those two and
// leaves Value, which carries its state to the caller.
TEST_F(ButtonTurnTest, ACallWithoutKeepResetsTheFamilyFieldsAndKeepsTheOthers) {
  const std::vector<FieldCase> cases = {
      {"Draw", [](const ButtonRec& r) { return r.Header.Draw; }, 0, 0},
      {"Update", [](const ButtonRec& r) { return r.Header.Update; }, 0, 0},
      {"TabStop", [](const ButtonRec& r) { return r.Header.TabStop; }, -1, -1},
      {"Enabled", [](const ButtonRec& r) { return r.Header.Enabled; }, -1, -1},
      {"FocusMark", [](const ButtonRec& r) { return r.Header.FocusMark; }, -1, -1},
      {"ReturnAtOnce", [](const ButtonRec& r) { return r.Header.FamilyFlag; }, 0, 0},
      {"Reserved", [](const ButtonRec& r) { return r.Header.Reserved; }, 5, 5},
      {"X", [](const ButtonRec& r) { return r.X; }, 40, 40},
      {"Y", [](const ButtonRec& r) { return r.Y; }, 50, 50},
      {"NoUncheck", [](const ButtonRec& r) { return r.NoUncheck; }, -1, 0},
      {"Height", [](const ButtonRec& r) { return r.Height; }, 0, 0},
      {"Width", [](const ButtonRec& r) { return r.Width; }, 0, 0},
      {"Style", [](const ButtonRec& r) { return r.Style; }, 2, 2},
      {"Emphasis", [](const ButtonRec& r) { return r.Emphasis; }, 0, 0},
      {"Colour", [](const ButtonRec& r) { return r.Colour; }, 0, 0},
      {"Value", [](const ButtonRec& r) { return r.Value; }, 0, -1},
      {"Border", [](const ButtonRec& r) { return r.Border; }, -1, -1},
      {"Font", [](const ButtonRec& r) { return r.Font; }, 1, 1},
      {"Edge3D", [](const ButtonRec& r) { return r.Edge3D; }, -2, 0},
      {"FocusAfter", [](const ButtonRec& r) { return r.FocusAfter; }, 0, 0},
      {"OptionKind", [](const ButtonRec& r) { return r.OptionKind; }, 0, 0},
      {"Underline", [](const ButtonRec& r) { return r.Underline; }, 2, 2},
      {"IconDX", [](const ButtonRec& r) { return r.IconDX; }, 0, 0},
      {"IconDY", [](const ButtonRec& r) { return r.IconDY; }, 0, 0},
      {"IconMode", [](const ButtonRec& r) { return r.IconMode; }, 0, 0},
      {"IconFile empty", [](const ButtonRec& r) { return r.IconFile.empty() ? 1 : 0; }, 1, 1},
  };
  TheButtonRec() = FilledRecord();
  CommandButton("Caption");
  // Must be a copy: a reference would show what the CheckBox call below makes of the same record.
  const ButtonRec after_command = TheButtonRec();
  // The first call has already reset fields, so the record is filled again to give both routines
  // the same start.
  TheButtonRec() = FilledRecord();
  CheckBox("Caption");
  const ButtonRec after_check = TheButtonRec();
  for (const FieldCase& c : cases) {
    EXPECT_EQ(c.get(after_command), c.after_command) << c.field << " after CommandButton";
    EXPECT_EQ(c.get(after_check), c.after_check) << c.field << " after CheckBox";
  }
}

TEST_F(ButtonTurnTest, KeepLetsTheRecordSurviveOneCall) {
  for (auto routine : {&CommandButton, &CheckBox}) {
    ButtonRec rec = FilledRecord();
    rec.Header.Keep = -1;
    TheButtonRec() = rec;
    routine("Caption");
    const ButtonRec& after = TheButtonRec();
    EXPECT_EQ(after.Header.Keep, 0) << "Keep is set back";
    // Because Update survives, the second call below is a display call too and does not wait for a
    // key.
    EXPECT_EQ(after.Header.Update, -1);
    EXPECT_EQ(after.Width, 70);
    EXPECT_EQ(after.Style, 3);
    EXPECT_EQ(after.Colour, 0x0F01);
    EXPECT_EQ(after.FocusAfter, 4);
    EXPECT_EQ(after.Edge3D, -2);
    EXPECT_EQ(after.IconFile, "X.ICN");
    routine("Caption");  // the second call resets
    EXPECT_EQ(TheButtonRec().Width, 0);
    EXPECT_EQ(TheButtonRec().Style, 2);
  }
}

TEST_F(ButtonTurnTest, ADisplayCallNeverWaitsAndLeavesTheFocus) {
  RegisterThreeButtons();
  // The focus is put on the second button while the calls draw at other places, so a display call
  // that took the focus would show up at the end.
  HotSpots().FocusNumber = 2;
  pc::KeyboardPress(0x0F, 9);  // a waiting Tab must stay for the turn that follows
  const int polls = host_.polls;
  ButtonRec& rec = TheButtonRec();
  rec.Header.Draw = -1;
  rec.X = 20;
  rec.Y = 20;
  EXPECT_EQ(CommandButton("Button"), 0);
  // The call above has set Draw back to 0. Without this line the check box would run a turn and
  // take the waiting Tab.
  rec.Header.Draw = -1;
  rec.X = 20;
  rec.Y = 200;
  EXPECT_EQ(CheckBox("Box"), 0);
  EXPECT_EQ(host_.polls, polls) << "no input was read";
  EXPECT_EQ(KbCount(), 1);
  EXPECT_EQ(HotSpots().FocusNumber, 2);
}

TEST_F(ButtonTurnTest, AbsurdColoursFromTheIniFileDrawWithoutOverflow) {
  // An INI file may give any number as a colour; packing text and background colours must not overflow
  // (the sanitizer build stops on signed overflow).
  Config().ActDialogBoxcolr = 0x7FFFFFF0;
  // The value lies 15 below the largest signed 32-bit number, so adding 16 to it or doubling it as
  // a signed int already overflows.
  Config().Controlcolr = 0x7FFFFFF0;
  Config().Controltextcolr = 0x7FFFFFF0;
  Config().FaceColour = 0x7FFFFFF0;
  Config().ActDialogBoxtextcolr = 0x7FFFFFF0;
  ButtonRec& rec = TheButtonRec();
  rec.Header.Draw = -1;
  rec.X = 20;
  rec.Y = 200;
  EXPECT_EQ(CheckBox("Box"), 0);
  rec.Header.Draw = -1;
  rec.X = 20;
  rec.Y = 20;
  EXPECT_EQ(CommandButton("Button"), 0);
}

// Width and Height are not set here, so the routine chooses the size itself. The far edges are
// stored as start plus size: 100 + 32 = 132 across and 60 + 26 = 86 down.
TEST_F(ButtonTurnTest, ADefaultSizedOkButtonIs32By26) {
  ButtonRec& rec = TheButtonRec();
  rec.Header.Register = -1;
  rec.X = 100;
  rec.Y = 60;
  CommandButton("OK");
  const auto& row = HotSpots().table[1];
  EXPECT_EQ(row[kHsColX1], 100);
  EXPECT_EQ(row[kHsColX2], 132);
  EXPECT_EQ(row[kHsColY2], 60 + 16 + 10);
  EXPECT_EQ(row[kHsColEnabled], -1);
  EXPECT_EQ(row[kHsColTabStop], -1);
}

// One turn: the state before it, the keys waiting in the buffer, and what must hold afterwards.
// Latch matters to the push button rows and Value to the check box rows; the other one is expected
// to stay as it was.
struct KeyCase {
  const char* name;
  bool check_box;
  int16_t latch;                                  // command button
  int16_t value;                                  // check box
  std::vector<std::pair<uint8_t, uint8_t>> keys;  // (scan code, character)
  int16_t result;
  int16_t latch_after;
  int16_t value_after;
  int16_t focus_after;
  // Zero even where an 'a' follows the key that ends the turn, which shows that such a key also
  // throws away what was typed behind it.
  int16_t keys_left;
};

// Tab and Shift+Tab share scan code 0x0F and differ in the character, 9 against 0. Going back from
// control 1 wraps to 3, the last one registered. Latch tells a plain button from a toggle: 0
// becomes -1 after a push, while a toggle swaps between -1 (up) and -2 (latched). Moving on with
// Tab gives kCtlTab from a button but kCtlFocusMoved from a check box.
TEST_F(ButtonTurnTest, KeysEndTheTurnWithTheirResults) {
  const std::vector<KeyCase> cases = {
      {"Tab on a button", false, 0, 0, {{0x0F, 9}}, kCtlTab, 0, 0, 2, 0},
      {"Shift+Tab on a button wraps", false, 0, 0, {{0x0F, 0}}, kCtlShiftTab, 0, 0, 3, 0},
      {"Esc empties the buffer", false, 0, 0, {{0x01, 27}, {0x1E, 'a'}}, kCtlKeyEnded, 0, 0, 1, 0},
      {"an unused extended key", false, 0, 0, {{0x3B, 0}, {0x1E, 'a'}}, kCtlKeyEnded, 0, 0, 1, 0},
      {"other keys are ignored", false, 0, 0, {{0x1E, 'a'}, {0x0F, 9}}, kCtlTab, 0, 0, 2, 0},
      {"Enter pushes and leaves Latch -1", false, 0, 0, {{0x1C, 13}}, kCtlActivated, -1, 0, 1, 0},
      {"Space latches a toggle", false, -1, 0, {{0x39, ' '}}, kCtlActivated, -2, 0, 1, 0},
      {"Space releases a latched toggle", false, -2, 0, {{0x39, ' '}}, kCtlActivated, -1, 0, 1, 0},
      {"Space sets a check box", true, 0, 0, {{0x39, ' '}}, kCtlKeyEnded, 0, -1, 1, 0},
      {"Space clears a check box", true, 0, -1, {{0x39, ' '}}, kCtlKeyEnded, 0, 0, 1, 0},
      {"Tab on a check box", true, 0, 0, {{0x0F, 9}}, kCtlFocusMoved, 0, 0, 2, 0},
      {"Shift+Tab on a check box", true, 0, 0, {{0x0F, 0}}, kCtlFocusMoved, 0, 0, 3, 0},
      {"Enter on a check box", true, 0, -1, {{0x1C, 13}, {0x1E, 'a'}}, kCtlKeyEnded, 0, -1, 1, 0},
  };
  RegisterThreeButtons();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have moved the focus, and leftover keys would end this turn too early.
    HotSpots().FocusNumber = 1;
    KbFlush();
    for (auto [scan, ch] : c.keys)
      pc::KeyboardPress(scan, ch);
    ButtonRec& rec = TheButtonRec();
    rec.X = 20;
    rec.Y = 20;
    rec.Latch = c.latch;
    rec.Value = c.value;
    // Has to be set for each case, because a call uses Keep up and sets it back to 0.
    rec.Header.Keep = -1;  // to read Latch and Value afterwards
    // Both kinds are called at 20, 20, the place of the first registered button, so the check box
    // cases need no row of their own.
    const int16_t result = c.check_box ? CheckBox("Box") : CommandButton("Button");
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rec.Latch, c.latch_after);
    EXPECT_EQ(rec.Value, c.value_after);
    EXPECT_EQ(HotSpots().FocusNumber, c.focus_after);
    EXPECT_EQ(KbCount(), c.keys_left);
    EXPECT_EQ(Controls().ActiveControlKind, kNoControl);
    // Keep has preserved the Latch that the turn produced; it is cleared so that no latched state
    // outlives the case.
    rec.Latch = 0;
  }
}

TEST_F(ButtonTurnTest, NoUncheckKeepsASetBoxSetAgainstSpaceAndClicks) {
  RegisterThreeButtons();
  ButtonRec& rec = TheButtonRec();
  // Keep lasts for one call, so the whole setup is repeated before each of the two turns.
  auto fill = [&rec] {
    rec.X = 20;
    rec.Y = 200;
    rec.Value = -1;
    rec.NoUncheck = -1;
    rec.Header.Keep = -1;
  };
  fill();
  pc::KeyboardPress(0x39, ' ');
  EXPECT_EQ(CheckBox("Box"), kCtlKeyEnded);
  EXPECT_EQ(rec.Value, -1);
  fill();
  rec.OptionKind = 1;
  // The point is 7 pixels right of and below the control's corner at 20, 200. The same pixel is
  // read at the end to look for the dot.
  pc::MouseMotion(27, 207);
  pc::MouseButtons(1);
  // Lets the button go five polls from now, while the call is already running.
  host_.release_after = host_.polls + 5;
  // A click reports activation even though the value may not change, whereas Space above reports
  // kCtlKeyEnded.
  EXPECT_EQ(CheckBox("Option"), kCtlActivated);
  EXPECT_EQ(rec.Value, -1);
  EXPECT_EQ(testing::PixelAt(27, 207), 0) << "the dot is still drawn";
}

TEST_F(ButtonTurnTest, TheTurnStartsOnlyAfterAltIsReleased) {
  RegisterThreeButtons();
  pc::KeyboardSetAlt(true);
  host_.alt_release_after = host_.polls + 50;
  // The Tab is already waiting while Alt is down. A turn that ignored Alt would return the same
  // kCtlTab, so the poll count checked last is what proves the wait.
  pc::KeyboardPress(0x0F, 9);
  TheButtonRec().X = 20;
  TheButtonRec().Y = 20;
  EXPECT_EQ(CommandButton("Button"), kCtlTab);
  EXPECT_GE(host_.polls, host_.alt_release_after);
}

TEST_F(ButtonTurnTest, ARightClickEndsTheTurnOnlyWhenAsked) {
  RegisterThreeButtons();
  Controls().RightButtonEnds = -1;
  // Clear of the three buttons, which reach no further than x = 284 and y = 46, so the right
  // button ends the turn wherever the pointer is.
  pc::MouseMotion(400, 300);
  pc::MouseButtons(2);
  host_.release_after = host_.polls + 5;
  EXPECT_EQ(CommandButton("Button"), kCtlRightClick);
  EXPECT_EQ(Controls().RightButtonEnds, 0) << "reset on exit";

  // Without RightButtonEnds the right button is ignored: the Tab that follows ends the turn.
  pc::MouseButtons(2);
  host_.release_after = host_.polls + 5;
  pc::KeyboardPress(0x0F, 9);
  TheButtonRec().X = 20;
  TheButtonRec().Y = 20;
  EXPECT_EQ(CommandButton("Button"), kCtlTab);
}

TEST_F(ButtonTurnTest, ClicksActivateMoveTheFocusOrMiss) {
  RegisterThreeButtons();
  // A press and release inside the button: activated; FocusAfter then takes the focus.
  ButtonRec& rec = TheButtonRec();
  rec.X = 20;
  rec.Y = 20;
  // Set for this turn alone: the call resets FocusAfter to 0, so the later turns are not sent to
  // control 3.
  rec.FocusAfter = 3;
  pc::MouseMotion(50, 30);
  pc::MouseButtons(1);
  host_.release_after = host_.polls + 5;
  EXPECT_EQ(CommandButton("Button"), kCtlActivated);
  EXPECT_EQ(HotSpots().FocusNumber, 3);

  // A press on the second button: the focus moves there and the turn ends with 0.
  HotSpots().FocusNumber = 1;
  rec.X = 20;
  rec.Y = 20;
  // Inside the second button, which covers x from 120 to 184 and y from 20 to 46.
  pc::MouseMotion(150, 30);
  pc::MouseButtons(1);
  host_.release_after = host_.polls + 5;
  EXPECT_EQ(CommandButton("Button"), kCtlFocusMoved);
  EXPECT_EQ(HotSpots().FocusNumber, 2);

  // A press on nothing keeps the turn; the Tab after it ends it.
  HotSpots().FocusNumber = 1;
  rec.X = 20;
  rec.Y = 20;
  pc::MouseMotion(400, 300);
  pc::MouseButtons(1);
  host_.release_after = host_.polls + 5;
  pc::KeyboardPress(0x0F, 9);
  EXPECT_EQ(CommandButton("Button"), kCtlTab);
  EXPECT_EQ(HotSpots().FocusNumber, 2);
}

// The arrow keeps its pressed state between calls in Controls().MousePressing. That lets it return
// while the mouse button is still down, so the caller can act and call again; a later call that
// finds the button up redraws the arrow and clears the flag.
TEST_F(ButtonTurnTest, AScrollArrowReturnsPressedAndTheNextCallReleasesIt) {
  int16_t x = 300, y = 200, show = -1, run = 0;
  EXPECT_EQ(ScrollArrowUp(x, y, show), 0);
  // Taken before the press so that the last check can show that the shadow is fully restored.
  const int shadow_before = testing::PixelAt(303, 217);
  pc::MouseMotion(310, 210);
  pc::MouseButtons(1);  // held: the arrow returns while pressed
  EXPECT_EQ(ScrollArrowUp(x, y, run), 0);
  EXPECT_EQ(Controls().MousePressing, -1);
  EXPECT_EQ(testing::PixelAt(302, 202), 0) << "dark line of the pressed look";
  pc::MouseButtons(0);
  // A display call is enough to finish the release; no further turn is needed.
  EXPECT_EQ(ScrollArrowUp(x, y, show), 0);
  EXPECT_EQ(Controls().MousePressing, 0);
  EXPECT_EQ(testing::PixelAt(302, 202), testing::PixelAt(310, 202)) << "the ring is face again";
  EXPECT_EQ(testing::PixelAt(303, 217), shadow_before);
}

}  // namespace
}  // namespace kova

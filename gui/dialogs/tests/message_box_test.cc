/*
 * Checks the message boxes at two levels. The functions that choose buttons, icons and text
 * positions are called directly and compared with expected values written out by hand. The boxes
 * themselves then run on a scripted machine: a test queues its keys, calls the box, which returns
 * only once it is answered, and then looks at the result and at what the box left behind. The keys
 * have to be queued first because the test cannot act while the call is running.
 */
#include "gui/dialogs/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/controls/control_records.h"
#include "gui/graphics/fonts.h"
#include "gui/kernel/testing/window_test_support.h"

namespace kova {
namespace {

using testing::ScriptedHost;

TEST(BoxKindTest, TypesGiveIconsAndButtons) {
  struct Case {
    int16_t type;
    int16_t normalised;
    bool own_icon;
    const char* icon;
    const char* first;
    const char* second;
  };
  // Only -6 to -1 select an own icon and are negated; -7 and -32768 fall outside that range, so
  // they become type 1 with its standard icon, just like 0 and 9.
  const Case cases[] = {
      {1, 1, false, "KVINFO.ICN", "OK", nullptr},     {2, 2, false, "KVWARN.ICN", "OK", nullptr},
      {3, 3, false, "KVSTOP.ICN", "Retry", "Cancel"}, {4, 4, false, "KVEROR.ICN", "OK", nullptr},
      {5, 5, false, nullptr, "OK", "Cancel"},         {6, 6, false, nullptr, "Yes", "No"},
      {-2, 2, true, nullptr, "OK", nullptr},          {-6, 6, true, nullptr, "Yes", "No"},
      {0, 1, false, "KVINFO.ICN", "OK", nullptr},     {9, 1, false, "KVINFO.ICN", "OK", nullptr},
      {-7, 1, false, "KVINFO.ICN", "OK", nullptr},    {-32768, 1, false, "KVINFO.ICN", "OK", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const BoxKind k = BoxKindOf(c.type);
    EXPECT_EQ(k.type, c.normalised);
    EXPECT_EQ(k.own_icon, c.own_icon);
    // A null caption or icon is turned into an empty string first, since a std::string must not be
    // built from a null pointer.
    EXPECT_EQ(k.icon == nullptr ? "" : std::string(k.icon), c.icon == nullptr ? "" : std::string(c.icon));
    EXPECT_EQ(std::string(k.first), c.first);
    EXPECT_EQ(k.second == nullptr ? "" : std::string(k.second),
              c.second == nullptr ? "" : std::string(c.second));
  }
}

// Font 0 is 16 pixels high only in screen mode 12 and 14 otherwise, so the expected rows depend on
// the mode set here. The mode is shared state, hence the reset after each test.
class BoxLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen().ScreenMode = 12; }
  void TearDown() override { ResetKernelState(); }
};

TEST_F(BoxLayoutTest, LinesStopAfterTheSixtyPixelBudget) {
  const std::vector<std::string> six{"", "1", "2", "3", "4", "5", "6"};
  struct Case {
    const char* name;
    std::vector<int16_t> fonts;
    std::vector<int> rows;  // of the lines drawn, from y1 + 32
  };
  const Case cases[] = {
      {"8x16 everywhere: four", {0, 0, 0, 0, 0, 0, 0}, {0, 16, 32, 48}},
      {"missing fonts are font 1, 8x14: five", {}, {0, 14, 28, 42, 56}},
      {"8x8 lines: eight fit, six given", {4, 4, 4, 4, 4, 4, 4}, {0, 8, 16, 24, 32, 40}},
      {"each line lower by its own font's height", {0, 4, 0, 1}, {0, 8, 24, 38, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BoxTextLine> out = LayoutBoxText(104, 164, true, six, c.fonts);
    // Stops the test on a wrong count, because the loop below indexes both vectors.
    ASSERT_EQ(out.size(), c.rows.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].row, 164 + 32 + c.rows[i]);
      EXPECT_EQ(out[i].index, static_cast<int>(i + 1));
    }
  }
  // Element 0 is the icon name and never text, so a single element lays out no lines.
  EXPECT_TRUE(LayoutBoxText(104, 164, true, {"icon.icn"}, {}).empty());
}

TEST_F(BoxLayoutTest, ColumnAndWidthDependOnTheIcon) {
  const std::string long_line(70, 'x');
  const std::vector<std::string> lines{"", long_line, "short"};
  const std::vector<BoxTextLine> with = LayoutBoxText(104, 164, true, lines, {});
  // 157 is not a multiple of 8: the division drops the remainder, giving 19 + 3 = 22.
  const std::vector<BoxTextLine> without = LayoutBoxText(157, 164, false, lines, {});
  ASSERT_EQ(with.size(), 2u);
  ASSERT_EQ(without.size(), 2u);
  EXPECT_EQ(with[0].column, 104 / 8 + 12);
  EXPECT_EQ(with[0].text.size(), 42u);
  EXPECT_EQ(without[0].column, 157 / 8 + 3);
  EXPECT_EQ(without[0].text.size(), 54u);
  EXPECT_EQ(with[1].text, "short");
  EXPECT_EQ(with[1].font, 1);
}

TEST(ErrorBoxLinesTest, MessageCodeAndPosition) {
  const std::string pad38 = std::string(38, ' ');
  // Takes at most 38 characters; substr throws for a longer text.
  auto padded = [&](const std::string& s) { return s + pad38.substr(s.size()); };

  const std::vector<std::string> from_table = ErrorBoxLines(53, "   ", "");
  ASSERT_EQ(from_table.size(), 2u);  // no position line for an empty position
  EXPECT_EQ(from_table[0], "Message: " + padded("File not found"));
  EXPECT_EQ(from_table[1], "Code:    53");

  // The message loses its outer blanks before padding, while the position is only cut: "Module "
  // takes 7 of the 38 characters, leaving 31 for the y's.
  const std::vector<std::string> given =
      ErrorBoxLines(-1, "  Disk trouble  ", "Module " + std::string(40, 'y'));
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0], "Message: " + padded("Disk trouble"));
  EXPECT_EQ(given[1], "Code:    -1");
  EXPECT_EQ(given[2], "Postion: Module " + std::string(31, 'y'));

  // A position of blanks counts as none, so only the message and code lines remain.
  EXPECT_EQ(ErrorBoxLines(2, "", "    ").size(), 2u);
  EXPECT_EQ(ErrorBoxLines(2, "", "")[0], "Message: " + padded("Undefined error"));
}

// The boxes run against the scripted machine: keys answer them, the screen and the caller's state are
// checked after they close.
class MessageBoxRunTest : public testing::WindowTest {
 protected:
  // Without a host the machine's clock runs on its own, so a pushed button's five-tick look passes; the keys
  // are put into the keyboard buffer before the call.
  void SetUp() override {
    WindowTest::SetUp();
    pc::SetHost(nullptr);
  }

  // Puts the key into the keyboard buffer, where the box's buttons read it.
  static void Key(int16_t key) {
    // Any key without a case of its own is entered as a space.
    switch (key) {
      case kKeyEnter:
        pc::KeyboardPress(0x1C, 13);
        break;
      case kKeyEsc:
        pc::KeyboardPress(0x01, 27);
        break;
      case kKeyTab:
        pc::KeyboardPress(0x0F, 9);
        break;
      default:
        pc::KeyboardPress(0x39, ' ');
        break;
    }
  }

  // A caller window with its focus on 3.
  void OpenCaller() {
    ASSERT_EQ(Open(16, 16, 623, 463, "Caller"), 0);
    // A box starts its own focus at 1, so finding 3 again afterwards shows that the caller's focus
    // came back.
    HotSpots().FocusNumber = 3;
  }

  // Builds fresh arguments for each call, because MessageBox empties both arrays and sets the type
  // to 1.
  int Run(int16_t type) {
    std::vector<std::string> lines{"", "First line", "Second line"};
    std::vector<int16_t> fonts{0, 1, 0};
    return MessageBox(lines, fonts, "Question", type);
  }
};

TEST_F(MessageBoxRunTest, KeysGiveTheResults) {
  struct Case {
    const char* name;
    int16_t type;
    std::vector<int16_t> keys;
    int result;
  };
  // Enter answers 13 whichever button has the focus and Esc answers 27 even with a single button;
  // only Space gives the focused button's own result.
  const Case cases[] = {
      {"Enter on OK", 5, {kKeyEnter}, 13},
      {"Enter on the focused Cancel", 5, {kKeyTab, kKeyEnter}, 13},
      {"Space on the focused Cancel", 5, {kKeyTab, kKeySpace}, 27},
      {"Esc on OK", 5, {kKeyEsc}, 27},
      {"Esc on the only button", 1, {kKeyEsc}, 27},
      {"Tab skips the hidden second button", 4, {kKeyTab, kKeySpace}, 13},
      {"Tab wraps to Yes", 6, {kKeyTab, kKeyTab, kKeySpace}, 13},
      {"Space on Retry", 3, {kKeySpace}, 13},
  };
  // The cases share one fixture and MessageBox does not flush the keyboard itself, so a case
  // should queue no more keys than its box reads.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int16_t k : c.keys)
      Key(k);
    EXPECT_EQ(Run(c.type), c.result);
    EXPECT_EQ(Windows().WindowCount, 0);
  }
}

TEST_F(MessageBoxRunTest, LeavesTheCallerAsItWas) {
  OpenCaller();
  Config().ActDialogBoxcolr = 7;
  Config().ActDialogBoxtextcolr = 1;
  const int16_t font = 4;
  SelectFont(font);
  const std::vector<uint8_t> before = Screenshot();

  Key(kKeyEnter);
  // Four fonts for two lines: both arrays must still come back with one element. Type -3 takes the
  // icon name from the first line and keeps the Retry and Cancel buttons.
  std::vector<std::string> lines{"  own.icn  ", "Text"};
  std::vector<int16_t> fonts{0, 0, 0, 0};
  int16_t type = -3;
  EXPECT_EQ(MessageBox(lines, fonts, "", type), 13);

  EXPECT_EQ(type, 1);
  EXPECT_EQ(lines, std::vector<std::string>{""});
  EXPECT_EQ(fonts, std::vector<int16_t>{0});
  EXPECT_EQ(Config().ActDialogBoxcolr, 7);
  EXPECT_EQ(Config().ActDialogBoxtextcolr, 1);
  EXPECT_EQ(Fonts().CurrentFont, 4);
  EXPECT_EQ(Windows().WindowCount, 1);
  EXPECT_EQ(HotSpots().FocusNumber, 3);
  EXPECT_TRUE(Screenshot() == before) << "the screen under the box was not restored";
}

TEST_F(MessageBoxRunTest, ErrorBoxAnswers27AndKeepsTheCode) {
  OpenCaller();
  const std::vector<uint8_t> before = Screenshot();
  // The error box empties the keyboard buffer first: the key comes from the host once the box waits.
  pc::SetHost(&host);
  // The second round opens the box over what the first one left, so state that was not put back
  // would show.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 5000; ++i)
      host.Idle();
    host.Key(0x01, 27);
    int16_t code = 53;
    EXPECT_EQ(ErrorBox(code, "", "Loader"), 27);
    EXPECT_EQ(code, 53);
    EXPECT_EQ(Windows().WindowCount, 1);
    EXPECT_EQ(HotSpots().FocusNumber, 3);
    EXPECT_TRUE(Screenshot() == before);
  }
}

TEST_F(MessageBoxRunTest, OverflowBoxTakesTheEighthSlotAndLeavesTheRecord) {
  InstallMessageBoxes();
  for (int i = 0; i < kMaxWindows; ++i)
    ASSERT_EQ(Open(20 + 10 * i, 20 + 10 * i, 300 + 10 * i, 200 + 10 * i, "W"), 0);
  HotSpots().FocusNumber = 2;
  WindowRec& rec = TheWindowRec();
  rec.X1 = 50;
  rec.Y1 = 60;
  rec.X2 = 250;
  rec.Y2 = 160;
  rec.TitlePos = 5;
  rec.Title = "Eighth";
  // A copy, since rec refers to the shared record that the overflow box fills with its own values.
  const WindowRec wanted = rec;

  Key(kKeyEnter);
  // The overflow box runs inside this call, which returns its refusal only after the queued Enter
  // has closed the box.
  EXPECT_EQ(OpenWindow(), kTooManyWindows);
  EXPECT_EQ(Windows().WindowCount, kMaxWindows);
  EXPECT_EQ(Windows().OverflowBoxShowing, 0);
  EXPECT_EQ(TheWindowRec().Title, wanted.Title);
  EXPECT_EQ(TheWindowRec().X1, wanted.X1);
  EXPECT_EQ(TheWindowRec().TitlePos, wanted.TitlePos);
  EXPECT_EQ(HotSpots().FocusNumber, 2);
}

TEST_F(MessageBoxRunTest, ABoxThatCannotOpenClosesNothing) {
  // Seven windows and no overflow handler: the box's window is refused, the caller's stay open.
  for (int i = 0; i < kMaxWindows; ++i)
    ASSERT_EQ(Open(20 + 10 * i, 20 + 10 * i, 300 + 10 * i, 200 + 10 * i, "W"), 0);
  std::vector<std::string> lines{"", "Text"};
  std::vector<int16_t> fonts;
  int16_t type = 5;
  // No key is queued: the refused window keeps the answer loop from starting. The arrays and the
  // type are reset on this path too.
  EXPECT_EQ(MessageBox(lines, fonts, "Refused", type), kBoxClosed);
  EXPECT_EQ(Windows().WindowCount, kMaxWindows);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace kova

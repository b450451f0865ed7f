/*
 * Checks ScriptPlayer against a fake screen and a simulated clock, so arrival times are exact and
 * no test sleeps. Play parses a script, hands its actions to a player and steps it until it stops,
 * runs out or reaches the poll limit. The player calls back into the FakeTarget, whose log Play
 * reads after each step and stamps with the current millisecond. The tests then compare the
 * stamped inputs, or the stop flag, exit status and message of the last step.
 */
#include "script_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace host {
namespace {

// A 4 x 2 screen whose attributes the test sets, recording every input it receives.
class FakeTarget final : public ScriptTarget {
 public:
  void MouseMotion(int x, int y) override { Log("move " + std::to_string(x) + "," + std::to_string(y)); }
  void MouseButtons(int buttons) override { Log("buttons " + std::to_string(buttons)); }
  void KeyboardPress(uint8_t scan, uint8_t character) override {
    // to_string widens both bytes to int, so the log holds numbers: the key a reads "key 30/97".
    Log("key " + std::to_string(scan) + "/" + std::to_string(character));
  }
  void KeyboardSetAlt(bool down) override { Log(std::string("alt ") + (down ? "1" : "0")); }
  int ScreenWidth() override { return 4; }
  int ScreenHeight() override { return 2; }
  // Row by row, four to a row: (2, 1) is index 1 * 4 + 2 = 6. The point must be on the screen, as
  // (4, 0) would land on index 4, which is pixel (0, 1).
  uint8_t PixelAttribute(int x, int y) override { return attributes[y * 4 + x]; }
  void RenderScreen(std::vector<uint32_t>& rgb) override {
    rgb.clear();
    for (uint8_t a : attributes)
      rgb.push_back(a * 0x111111u);
  }
  void Log(std::string entry) { log.push_back(std::move(entry)); }

  uint8_t attributes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<std::string> log;
};

std::vector<ScriptAction> Actions(std::string_view text) {
  std::vector<ScriptAction> actions;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(ParseScript(text, "p.script", actions, error)) << error;
  return actions;
}

// Runs the player as a headless host would: one millisecond passes at each poll that delivers nothing.
// Returns the inputs with the millisecond at which each arrived, and the final step.
struct PlayResult {
  std::vector<std::string> inputs;
  StepResult last;
  uint64_t polls = 0;
};

PlayResult Play(std::string_view text, FakeTarget& target, uint64_t max_polls = 100000) {
  ScriptPlayer player(Actions(text), target);
  PlayResult run;
  uint64_t now_ms = 0;
  // The limit keeps a player that never runs out of actions from hanging the test.
  for (; run.polls < max_polls && !player.Exhausted(); ++run.polls) {
    size_t before = target.log.size();
    run.last = player.Step(now_ms * 1000000u);
    for (size_t i = before; i < target.log.size(); ++i) {
      run.inputs.push_back(target.log[i] + " @" + std::to_string(now_ms));
    }
    // Fails when a step reports an input but logged none or two, and when it logged one without
    // reporting it.
    EXPECT_EQ(run.last.input, target.log.size() == before + 1) << "one input per step";
    if (run.last.stop) break;
    if (!run.last.input) ++now_ms;
  }
  return run;
}

TEST(ScriptPlayer, InputsArriveOnePerPollAndWaitsLetTicksPass) {
  FakeTarget target;
  // Two ticks are 109.85 ms, so the release of a click arrives at the 110th millisecond after its press.
  PlayResult run =
      Play("mouse 1 1\nkey a\nwait 1\nclick 2 0 right\nalt down\nkey f\nkey ,\nalt up\ntype x", target);
  // The wait of one tick (54.93 ms) starts at 0 and is over at poll 55. The release is due at 55 +
  // 109.85 = 164.85, so at poll 165, and the later keys share that time because nothing waits
  // between them. With Alt down, f carries character 0.
  const std::vector<std::string> expected = {
      "move 1,1 @0", "key 30/97 @0",  "move 2,0 @55",   "buttons 2 @55", "buttons 0 @165",
      "alt 1 @165",  "key 33/0 @165", "key 51/44 @165", "alt 0 @165",    "key 45/120 @165",
  };
  EXPECT_EQ(run.inputs, expected);
  EXPECT_FALSE(run.last.stop);
}

TEST(ScriptPlayer, DoubleClickPressesTwiceWithinSixTicks) {
  FakeTarget target;
  PlayResult run = Play("dblclick 3 1", target);
  // Each wait counts from the poll that began it, so the rounding adds up: 110 + 109.85 is seen at
  // 220, and 220 + 109.85 at 330.
  const std::vector<std::string> expected = {
      "move 3,1 @0", "buttons 1 @0", "buttons 0 @110", "buttons 1 @220", "buttons 0 @330",
  };
  EXPECT_EQ(run.inputs, expected);
}

TEST(ScriptPlayer, ExpectPixelPassesOrStopsWithStatusFour) {
  struct Case {
    const char* script;
    bool stops;
    const char* message;
  } cases[] = {
      {"expect-pixel 3 1 7\nexpect-pixel 0 0 0", false, ""},
      {"\nexpect-pixel 2 1 9", true,
       "script line 2: expect-pixel: pixel (2, 1): expected attribute 9, found 6"},
      {"expect-pixel 4 0 0", true, "script line 1: expect-pixel: pixel (4, 0) is outside the 4 x 2 screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    FakeTarget target;
    PlayResult run = Play(c.script, target);
    EXPECT_EQ(run.last.stop, c.stops);
    if (c.stops) {
      EXPECT_EQ(run.last.exit_status, kExitPixelMismatch);
      // With position 0, rfind can match only at the start, so this compares a prefix and leaves
      // the rest of the message free.
      EXPECT_EQ(run.last.message.rfind(c.message, 0), 0u) << run.last.message;
    }
  }
}

TEST(ScriptPlayer, QuitStopsWithStatusZeroAndNothingAfterItRuns) {
  FakeTarget target;
  PlayResult run = Play("key a\nquit\nkey b", target);
  EXPECT_TRUE(run.last.stop);
  EXPECT_EQ(run.last.exit_status, 0);
  EXPECT_EQ(run.inputs, std::vector<std::string>{"key 30/97 @0"});
}

TEST(ScriptPlayer, SnapWritesTheScreenAndReportsAFailure) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("player_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  FakeTarget target;
  const std::string ok = (dir / "s.png").string();
  // The second path lies in a directory that does not exist, so the run stops there after the
  // first picture is written.
  PlayResult run = Play("snap " + ok + "\nsnap " + (dir / "no/such/dir.png").string(), target);
  EXPECT_TRUE(std::filesystem::exists(ok));
  EXPECT_GT(std::filesystem::file_size(ok), 0u);
  EXPECT_TRUE(run.last.stop);
  EXPECT_EQ(run.last.exit_status, kExitScriptError);
  EXPECT_NE(run.last.message.find("script line 2: snap: cannot write"), std::string::npos)
      << run.last.message;
  std::filesystem::remove_all(dir);
}

TEST(ScriptPlayer, AnEmptyScriptIsExhaustedAtOnce) {
  FakeTarget target;
  ScriptPlayer player({}, target);
  EXPECT_TRUE(player.Exhausted());
  // Stepping a player that has nothing left is allowed and reports neither an input nor a stop.
  StepResult step = player.Step(0);
  EXPECT_FALSE(step.input);
  EXPECT_FALSE(step.stop);
}

}  // namespace
}  // namespace host

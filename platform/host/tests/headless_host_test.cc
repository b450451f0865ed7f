/*
 * Drives a HeadlessHost one Poll at a time and watches what it does to a counting target and a
 * recorded stop callback. A parsed script goes into the host; polls then deliver inputs, pass
 * simulated time or stop the run, and the tests read the outcome from target.inputs, stops.calls
 * and host.Clock(). The target and the owner of the callback are declared before the host, so they
 * outlive it.
 */
#include "headless_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace host {
namespace {

// Poses as a 1 x 1 screen of attribute 0 and counts input calls without telling them apart, which
// is enough to see when an input arrives.
class CountingTarget final : public ScriptTarget {
 public:
  void MouseMotion(int, int) override { ++inputs; }
  void MouseButtons(int) override { ++inputs; }
  void KeyboardPress(uint8_t, uint8_t) override { ++inputs; }
  void KeyboardSetAlt(bool) override { ++inputs; }
  int ScreenWidth() override { return 1; }
  int ScreenHeight() override { return 1; }
  uint8_t PixelAttribute(int, int) override { return 0; }
  void RenderScreen(std::vector<uint32_t>& rgb) override { rgb.assign(1, 0); }
  int inputs = 0;
};

// The callback captures this, so the object must stay in place for as long as the host may call
// it.
struct Stops {
  std::vector<std::pair<int, std::string>> calls;
  StopFunction Function() {
    return [this](int status, const std::string& message) { calls.emplace_back(status, message); };
  }
};

std::vector<ScriptAction> Actions(std::string_view text) {
  std::vector<ScriptAction> actions;
  std::string error;
  // EXPECT does not leave the function: a script that fails to parse marks the test as failed, and
  // the test goes on with whatever the vector holds.
  EXPECT_TRUE(ParseScript(text, "h.script", actions, error)) << error;
  return actions;
}

TEST(HeadlessHost, IdlePollsMoveTheClockAndInputPollsDoNot) {
  CountingTarget target;
  Stops stops;
  HeadlessHost host(Actions("key a\nkey b\nwait 18\nkey c"), target, {}, stops.Function());
  platform::ClockSource& clock = host.Clock();
  const double start = clock.SecondsSinceMidnight();
  EXPECT_EQ(start, 9 * 3600.0);
  host.Poll();
  host.Poll();
  EXPECT_EQ(target.inputs, 2);
  EXPECT_EQ(clock.MonotonicNanoseconds(), 0u);
  int polls = 0;
  // The bound ends the loop if the key never comes.
  while (target.inputs < 3 && polls < 10000) {
    host.Poll();
    ++polls;
  }
  // 18 ticks are 988.7 ms, one millisecond per idle poll; the poll that ends the wait delivers the key.
  EXPECT_EQ(polls, 990);
  EXPECT_EQ(clock.MonotonicNanoseconds(), 989'000'000u);
  EXPECT_TRUE(stops.calls.empty());
}

TEST(HeadlessHost, StopsWithStatusThreeThirtySecondsAfterTheScriptEnds) {
  CountingTarget target;
  Stops stops;
  HeadlessHost host(Actions("key a"), target, {}, stops.Function());
  host.Poll();
  // With the pauses below this makes exactly 30 s: 29 000 polls of 1 ms, then 1000 pauses of 1000
  // microseconds. The stop must come after that, within the next ten polls.
  for (int i = 0; i < 29'000; ++i)
    host.Poll();
  // Half the waiting is done by the program's own pauses rather than polls: both count.
  for (int i = 0; i < 1'000 && stops.calls.empty(); ++i)
    host.Clock().Pause(1000);
  EXPECT_TRUE(stops.calls.empty()) << "stopped after only 30 s";
  for (int i = 0; i < 10 && stops.calls.empty(); ++i)
    host.Poll();
  ASSERT_EQ(stops.calls.size(), 1u);
  EXPECT_EQ(stops.calls[0].first, kExitScriptExhausted);
  EXPECT_NE(stops.calls[0].second.find("script exhausted"), std::string::npos);
  EXPECT_TRUE(host.Stopped());
  // Once stopped (the program is on its way out) further polls and pauses do nothing.
  for (int i = 0; i < 100; ++i)
    host.Poll();
  host.Clock().Pause(60'000'000);
  EXPECT_EQ(stops.calls.size(), 1u);
}

// Both scripts end well within the 1000 polls: one tick is about 55 ms, so some 55 polls, and the
// target's attribute 0 differs from the expected 5. Zero inputs show that the key after quit is
// not delivered.
TEST(HeadlessHost, QuitAndPixelChecksStopOnce) {
  struct Case {
    const char* script;
    int status;
  } cases[] = {{"wait 1\nquit\nkey a", 0}, {"expect-pixel 0 0 5", kExitPixelMismatch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CountingTarget target;
    Stops stops;
    HeadlessHost host(Actions(c.script), target, {}, stops.Function());
    for (int i = 0; i < 1000; ++i)
      host.Poll();
    ASSERT_EQ(stops.calls.size(), 1u);
    EXPECT_EQ(stops.calls[0].first, c.status);
    EXPECT_EQ(target.inputs, 0);
  }
}

TEST(HeadlessHost, RecordsNotesAndAppendsThemToTheSoundLog) {
  const std::string log =
      (std::filesystem::temp_directory_path() / ("sound_log_test_" + std::to_string(getpid()) + ".txt"))
          .string();
  // The host appends, so a leftover file would put old lines first.
  std::filesystem::remove(log);
  CountingTarget target;
  Stops stops;
  HeadlessHost host({}, target, log, stops.Function());
  host.PlayNotes("L48N62L48N52");
  host.PlayNotes("T200O3C");
  EXPECT_EQ(host.RecordedNotes(), (std::vector<std::string>{"L48N62L48N52", "T200O3C"}));
  // The host is still alive here, so the lines must have reached the file by the time PlayNotes
  // returned, not at destruction.
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "L48N62L48N52");
  EXPECT_EQ(second, "T200O3C");
  std::filesystem::remove(log);
}

TEST(HeadlessHost, TheSameScriptGivesTheSameTimes) {
  auto run = [] {
    CountingTarget target;
    Stops stops;
    HeadlessHost host(Actions("click 1 1\nwait 3\ndblclick 2 2\ntype ab"), target, {}, stops.Function());
    std::vector<uint64_t> times;
    for (int i = 0; i < 2000; ++i) {
      const int before = target.inputs;
      host.Poll();
      // A poll that made two inputs would add one time, so ten entries for ten inputs also show
      // that they come one per poll.
      if (target.inputs != before) times.push_back(host.Clock().MonotonicNanoseconds());
    }
    return times;
  };
  const std::vector<uint64_t> first = run();
  EXPECT_EQ(first.size(), 10u);  // click 3 inputs, dblclick 5, type 2
  EXPECT_EQ(first, run());
}

}  // namespace
}  // namespace host

// The console keyboard through a real pseudo-terminal: a helper process reads keys from its terminal while
// the test types into the other side.
#include "platform/console_keyboard.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

using test_support::ReadLine;

// The test holds both ends of the pseudo-terminal: it types and reads output at master_, while the
// probe gets slave_ as its terminal. Keeping slave_ open lets the test inspect the settings after
// the probe has ended.
class ConsoleKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // The copies dup2 makes in StartChild do not carry this flag, so the probe keeps the terminal
    // as descriptors 0 and 1 but inherits neither of these two.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }

  // Starts the probe on the terminal and waits until it has switched the terminal.
  test_support::Child StartProbe(std::vector<std::string> args) {
    args.insert(args.begin(), test_support::HelperPath("console_key_probe"));
    test_support::Child child =
        test_support::StartChild(args, {.stdin_fd = slave_, .stdout_fd = slave_, .own_terminal = true});
    // Keys typed before "ready" could still be echoed, and the echo would be read back as probe
    // output.
    EXPECT_EQ(ReadLine(master_), "ready");
    return child;
  }

  bool Canonical() {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0;
  }

  void Type(const std::string& bytes) { test_support::WriteText(master_, bytes); }

  int master_ = -1;
  int slave_ = -1;
  termios original_{};
};

TEST_F(ConsoleKeyboardTest, TurnsKeysAndEscapeSequencesIntoPcKeyCodes) {
  struct Case {
    const char* bytes;
    int key;
  };
  // Several keys come in more than one spelling, such as Up as ESC [ A and ESC O A. A modifier is
  // dropped (1;5A is still Up), and the unknown ESC [ 99 ~ gives no key, so the z after it is the
  // next code.
  const std::vector<Case> cases = {
      {"a", 'a'},       {"\r", 13},         {"\t", 9},          {"\x7f", 8},        {"\x1b[A", -72},
      {"\x1b[B", -80},  {"\x1b[D", -75},    {"\x1b[C", -77},    {"\x1bOA", -72},    {"\x1b[H", -71},
      {"\x1b[F", -79},  {"\x1bOH", -71},    {"\x1b[1~", -71},   {"\x1b[4~", -79},   {"\x1b[5~", -73},
      {"\x1b[6~", -81}, {"\x1b[2~", -82},   {"\x1b[3~", -83},   {"\x1bOP", -59},    {"\x1bOS", -62},
      {"\x1b[[A", -59}, {"\x1b[15~", -63},  {"\x1b[21~", -68},  {"\x1b[23~", -133}, {"\x1b[24~", -134},
      {"\x1b[Z", -15},  {"\x1b[1;5A", -72}, {"\x1b[99~z", 'z'},
  };
  std::string typed;
  std::vector<int> expected;
  for (const Case& c : cases) {
    typed += c.bytes;
    expected.push_back(c.key);
  }
  test_support::Child probe = StartProbe({"keys", std::to_string(expected.size())});
  EXPECT_FALSE(Canonical()) << "raw while the program runs";
  // Everything arrives in one burst, so each sequence must end exactly where the next begins; one
  // byte too many or too few would shift the codes after it.
  Type(typed);
  for (size_t i = 0; i < expected.size(); ++i) {
    // The + 1 keeps the leading Esc byte out of the failure message; for one-byte cases the text
    // is empty.
    EXPECT_EQ(ReadLine(master_), std::to_string(expected[i])) << "key " << i << ": " << cases[i].bytes + 1;
  }
  int status = test_support::WaitChild(probe.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Canonical()) << "restored at normal exit";
}

TEST_F(ConsoleKeyboardTest, LoneEscIsEscAndEscBeforeALetterIsTwoKeys) {
  test_support::Child probe = StartProbe({"keys", "4"});
  Type("\x1b");
  EXPECT_EQ(ReadLine(master_), "27");
  // 100 ms is far longer than the few milliseconds the reader waits for the rest of a sequence, so
  // the Esc and the x count as separate keys.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Type("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Type("x");
  EXPECT_EQ(ReadLine(master_), "27");
  EXPECT_EQ(ReadLine(master_), "120");
  // Here both bytes arrive together, yet Esc q starts no known sequence, so Esc is still reported.
  // It is the fourth key, after which the probe exits without reporting the q.
  Type("\x1bq");
  EXPECT_EQ(ReadLine(master_), "27");
  test_support::WaitChild(probe.pid);
}

TEST_F(ConsoleKeyboardTest, TerminalIsRestoredWhenASignalEndsTheProgram) {
  struct Case {
    const char* name;
    bool from_terminal;  // Ctrl+C typed on the terminal rather than kill()
    int signal;
  };
  for (const Case& c :
       {Case{"SIGTERM", false, SIGTERM}, Case{"SIGHUP", false, SIGHUP}, Case{"Ctrl+C", true, SIGINT}}) {
    SCOPED_TRACE(c.name);
    test_support::Child probe = StartProbe({"hold"});
    ASSERT_FALSE(Canonical());
    if (c.from_terminal) {
      // The terminal itself turns this byte into SIGINT for its foreground process group, which
      // works because StartProbe made it the probe's controlling terminal.
      Type("\x03");
    } else {
      kill(probe.pid, c.signal);
    }
    int status = test_support::WaitChild(probe.pid);
    // The handler raises the signal again under its previous action, so the wait status shows
    // death by signal and not an exit code.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal) << "the signal's own exit status";
    EXPECT_TRUE(Canonical());
  }
}

TEST_F(ConsoleKeyboardTest, WithoutATerminalNoKeyWaitsAndTheTerminalIsLeftAlone) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  test_support::WriteText(input[1], "abc");  // bytes on a pipe are not keys
  // Standard output is still the terminal here, so the test also shows that standard input alone
  // decides whether keys are read.
  test_support::Child probe = test_support::StartChild(
      {test_support::HelperPath("console_key_probe"), "peek"}, {.stdin_fd = input[0], .stdout_fd = slave_});
  EXPECT_EQ(ReadLine(master_), "0 0");
  int status = test_support::WaitChild(probe.pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(Canonical());
  close(input[0]);
  close(input[1]);
}

TEST_F(ConsoleKeyboardTest, CtrlZGivesTheTerminalBackWhileStoppedAndContinuingSwitchesItAgain) {
  test_support::Child probe =
      test_support::StartChild({test_support::HelperPath("console_key_probe"), "job", "1"},
                               {.stdin_fd = slave_, .stdout_fd = slave_, .own_terminal = true});
  std::string child_line = ReadLine(master_).value_or("");
  ASSERT_EQ(child_line.rfind("child ", 0), 0u) << child_line;
  // Skips the six characters of "child ". This is the process that reads the keys; probe.pid is
  // its parent, which only waits and reports.
  pid_t job = static_cast<pid_t>(std::stoi(child_line.substr(6)));
  ASSERT_EQ(ReadLine(master_), "ready");
  ASSERT_FALSE(Canonical());
  Type("\x1a");
  EXPECT_EQ(ReadLine(master_), "stopped");
  EXPECT_TRUE(Canonical()) << "the shell gets its terminal back";
  // The parent never takes the foreground back, so the continued job can use the terminal at once.
  kill(job, SIGCONT);
  // The switch happens some time after SIGCONT, so it is polled for, with a bound of 5000 tries.
  for (int i = 0; i < 5000 && Canonical(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Canonical()) << "raw again once the program looks for keys";
  Type("x");
  EXPECT_EQ(ReadLine(master_), "120");
  int status = test_support::WaitChild(probe.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Canonical());
}

TEST_F(ConsoleKeyboardTest, ABackgroundProgramSeesNoKeysAndLeavesTheTerminalAlone) {
  // The terminal is still canonical here, so the Enter makes the line readable; "0 0" then means
  // that input was there and was left alone.
  Type("k\r");  // a whole line waiting on the terminal
  // Also takes the echo out of the way, or it would be read below as the probe's answer.
  EXPECT_EQ(ReadLine(master_), "k") << "the terminal's own echo";
  test_support::Child probe =
      test_support::StartChild({test_support::HelperPath("console_key_probe"), "peek-background"},
                               {.stdin_fd = slave_, .stdout_fd = slave_, .own_terminal = true});
  EXPECT_EQ(ReadLine(master_, 5000), "0 0") << "neither stopped by the terminal nor reading it";
  int status = test_support::WaitChild(probe.pid, 5000);
  // The probe passes on the exit status of its background child, so 0 covers both processes.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Canonical());
}

}  // namespace

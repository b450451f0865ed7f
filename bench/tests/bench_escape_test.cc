// Esc ends a test loop when the benchmark runs in a terminal: the program runs on a pseudo-terminal, and
// the report that follows shows the partial counts.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

#include "program_runner.h"

namespace bench_test {
namespace {

class TerminalRun {
 public:
  TerminalRun(const std::string& directory, const std::vector<std::string>& args) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until `done` holds for the output or the time is up; false on time-out or end of output.
  template <typename Predicate>
  bool ReadUntil(Predicate done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done(output_)) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof(buffer));
      if (n <= 0) return done(output_);  // the program ended
      for (ssize_t i = 0; i < n; ++i)
        if (buffer[i] != '\r') output_ += buffer[i];
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits (bounded) for the program to end; its exit status, or -1.
  int Wait(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    ReadUntil([](const std::string&) { return false; }, seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

size_t DotsAfter(const std::string& output, const std::string& marker) {
  size_t at = output.find(marker);
  if (at == std::string::npos) return 0;
  size_t dots = 0;
  for (size_t i = at + marker.size(); i < output.size(); ++i)
    dots += output[i] == '.';
  return dots;
}

const char* const kPrograms[] = {
#ifdef ZVBENCH_WITH_LIBRARY
    "zvbench",
#endif
    "zvbench_sqlite",
};

class EscapeKey : public ::testing::TestWithParam<const char*> {};

TEST_P(EscapeKey, EndsTheLoopAndTheReportShowsThePartialCount) {
  ScratchDirectory dir;
  // Far more inserts than the test will wait for.
  TerminalRun run(dir.path(), {ProgramPath(GetParam()), "I", "0", "100000000"});
  ASSERT_TRUE(run.started());
  const std::string marker = "Using Index: Null\n";
  ASSERT_TRUE(run.ReadUntil([&](const std::string& out) { return DotsAfter(out, marker) >= 20; }, 120))
      << run.output();
  // Another key is read and dropped; the loop goes on.
  run.Type("x");
  size_t before = DotsAfter(run.output(), marker);
  ASSERT_TRUE(
      run.ReadUntil([&](const std::string& out) { return DotsAfter(out, marker) >= before + 20; }, 120))
      << run.output();
  run.Type("\x1b");
  // Esc stopped the work before its end: status 3, after the whole report.
  ASSERT_EQ(run.Wait(60), 3) << run.output();
  std::smatch m;
  const std::string& out = run.output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Records before Test: 0  Record after test: (\\d+) \n")))
      << out;
  const long after = std::stol(m[1]);
  EXPECT_GE(after, 40);
  EXPECT_LT(after, 100000000);
  EXPECT_NE(out.find("\n\nTime for test:"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Programs, EscapeKey, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace bench_test

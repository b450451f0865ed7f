// Test helper: reads keys from the console keyboard and prints their codes, one a line.
//   console_key_probe keys N   switch the terminal (first check), print "ready", then print N key codes
//                              (gives up after 10 seconds) and exit normally
//   console_key_probe hold     switch the terminal, print "ready", then wait (at most 20 seconds) to be
//                              ended by a signal
//   console_key_probe job N    as "keys N", from a child in a process group of its own that is made the
//                              terminal's foreground job (as a shell runs a command); this process first
//                              prints "child PID", then "stopped" whenever the child is stopped
//   console_key_probe peek     print whether a key is waiting and what ConsoleReadKey gives, at once
//   console_key_probe peek-background
//                              the same from a process of its own process group, in the background of
//                              the terminal
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/console_keyboard.h"

namespace {

bool WaitedTooLong(uint64_t start_ns, uint64_t limit_s) {
  return platform::MonotonicNanoseconds() - start_ns > limit_s * 1000000000ull;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "peek-background") == 0) {
    pid_t child = fork();
    if (child != 0) {
      int status = 0;
      waitpid(child, &status, 0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    setpgid(0, 0);
  }
  if (std::strncmp(argv[1], "peek", 4) == 0) {
    bool waiting = platform::ConsoleKeyWaiting();
    std::printf("%d %d\n", waiting ? 1 : 0, platform::ConsoleReadKey());
    return 0;
  }
  if (std::strcmp(argv[1], "job") == 0) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      for (int i = 0; i < 5000 && tcgetpgrp(STDIN_FILENO) != getpgrp(); ++i)
        usleep(1000);
    } else {
      setpgid(child, child);
      std::printf("child %d\n", static_cast<int>(child));
      std::fflush(stdout);
      tcsetpgrp(STDIN_FILENO, child);
      int status = 0;
      while (waitpid(child, &status, WUNTRACED) == child) {
        if (!WIFSTOPPED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        std::printf("stopped\n");
        std::fflush(stdout);
      }
      return 1;
    }
  }
  platform::ConsoleKeyWaiting();
  std::printf("ready\n");
  std::fflush(stdout);
  uint64_t start = platform::MonotonicNanoseconds();
  if (std::strcmp(argv[1], "hold") == 0) {
    while (!WaitedTooLong(start, 20))
      platform::PauseBriefly(10000);
    return 1;
  }
  int wanted = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int got = 0; got < wanted && !WaitedTooLong(start, 10);) {
    if (!platform::ConsoleKeyWaiting()) {
      platform::PauseBriefly(1000);
      continue;
    }
    std::printf("%d\n", platform::ConsoleReadKey());
    std::fflush(stdout);
    ++got;
  }
  return 0;
}

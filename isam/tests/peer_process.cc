/*
 * Starts a helper program beside the test executable and talks to it in lines over a pair of
 * pipes. The constructor sets the pid and both descriptors, Call sends a line and collects the
 * answer through pending_, and CallStatus parses it. The destructor asks the helper to quit and
 * kills it if it lingers.
 */
#include "isam/tests/peer_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace zolva::testing {

PeerProcess::PeerProcess(const std::string& name) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string program = (self.parent_path() / name).string();
  int down[2];
  int up[2];
  if (pipe(down) != 0) return;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(down[0], STDIN_FILENO);
    dup2(up[1], STDOUT_FILENO);
    close(down[0]);
    // The child must drop its own copy of the write end, or its stdin would never reach end of
    // input.
    close(down[1]);
    close(up[0]);
    close(up[1]);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(down[0]);
  close(up[1]);
  to_peer_ = down[1];
  from_peer_ = up[0];
}

PeerProcess::~PeerProcess() {
  if (to_peer_ >= 0) {
    const std::string quit = "quit\n";
    [[maybe_unused]] ssize_t ignored = write(to_peer_, quit.data(), quit.size());
    close(to_peer_);
  }
  if (pid_ > 0) {
    // Give it a moment to end by itself, then make sure.
    for (int i = 0; i < 200; ++i) {
      // WNOHANG polls for about two seconds in all; success also reaps the child.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(10000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (from_peer_ >= 0) close(from_peer_);
}

std::string PeerProcess::Call(const std::string& command) {
  if (to_peer_ < 0) return "<not started>";
  const std::string line = command + "\n";
  if (write(to_peer_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "<write failed>";
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string answer = pending_.substr(0, end);
      // Bytes after the newline stay for the next Call: "1\n2" returns "1" and keeps "2".
      pending_.erase(0, end + 1);
      return answer;
    }
    pollfd fd{from_peer_, POLLIN, 0};
    // The 30 seconds start anew with each chunk received.
    if (poll(&fd, 1, 30000) <= 0) return "<no answer>";
    char buffer[256];
    const ssize_t got = read(from_peer_, buffer, sizeof buffer);
    if (got <= 0) return "<no answer>";
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

int PeerProcess::CallStatus(const std::string& command) {
  const std::string answer = Call(command);
  try {
    size_t used = 0;
    const int value = std::stoi(answer, &used);
    // Trailing text such as "7 ok" is rejected, because used is 1 and the size is 4.
    return used == answer.size() ? value : -9999;
  } catch (...) {
    return -9999;
  }
}

}  // namespace zolva::testing

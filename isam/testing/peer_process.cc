/*
 * Runs a program from the test executable's directory as a child process and exchanges
 * newline-ended text with it over two pipes. The constructor forks and sets the pid and
 * descriptors, which stay -1 when a pipe cannot be made. Call writes a command and takes its
 * answer from ReadLine; CallStatus turns that answer into a number. Nothing labels the lines, so
 * answers belong to commands by order alone.
 */
#include "isam/testing/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace zolva::testing {

PeerProcess::PeerProcess(const std::string& name, const std::vector<std::string>& args, int terminal) {
  // A peer that ended early must not end the test with SIGPIPE when it is written to.
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string program = (self.parent_path() / name).string();
  int down[2];
  int up[2];
  // Close-on-exec keeps these ends out of peers started later, whose copies would hold the pipe
  // open; dup2 clears the flag on the child's stdin and stdout.
  if (pipe2(down, O_CLOEXEC) != 0) return;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    if (terminal >= 0) {
      // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid comes
      // first.
      setsid();
      ioctl(terminal, TIOCSCTTY, 0);
      dup2(terminal, STDIN_FILENO);
      close(terminal);
    } else {
      dup2(down[0], STDIN_FILENO);
    }
    dup2(up[1], STDOUT_FILENO);
    close(down[0]);
    close(down[1]);
    close(up[0]);
    close(up[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  close(down[0]);
  // While the parent held this end, ReadLine would never see the peer's end of output.
  close(up[1]);
  from_peer_ = up[0];
  if (terminal >= 0) {
    close(down[1]);  // its input is the terminal
  } else {
    to_peer_ = down[1];
  }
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
      // 200 tries 10 ms apart wait about two seconds; a reaped pid must not be signalled, hence
      // the -1.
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
  return ReadLine(30000).value_or("<no answer>");
}

std::optional<std::string> PeerProcess::ReadLine(int timeout_ms) {
  if (from_peer_ < 0) return std::nullopt;
  // One deadline covers the whole line, so a peer sending fragments cannot extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return answer;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return std::nullopt;
    pollfd fd{from_peer_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t got = read(from_peer_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

int PeerProcess::CallStatus(const std::string& command) {
  const std::string answer = Call(command);
  try {
    size_t used = 0;
    const int value = std::stoi(answer, &used);
    // "12x" converts only two of its three characters and gives -9999.
    return used == answer.size() ? value : -9999;
  } catch (...) {
    return -9999;
  }
}

}  // namespace zolva::testing

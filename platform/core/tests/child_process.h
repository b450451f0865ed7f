// Starting the small helper programs of the tests as separate processes, talking to them line by line and
// waiting for them with bounded waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// The helper programs are built beside the test executables.
inline std::string HelperPath(const std::string& name) {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return name;
  std::string self(path, static_cast<size_t>(length));
  return self.substr(0, self.find_last_of('/') + 1) + name;
}

struct Child {
  pid_t pid = -1;
  int to_child = -1;    // the child's standard input (a pipe), -1 when the caller supplied it
  int from_child = -1;  // the child's standard output (a pipe), -1 when the caller supplied it
};

struct ChildOptions {
  int stdin_fd = -1;          // instead of a pipe
  int stdout_fd = -1;         // instead of a pipe
  bool own_terminal = false;  // new session with stdin_fd (a pseudo-terminal) as controlling terminal
};

inline Child StartChild(const std::vector<std::string>& args, const ChildOptions& options = {}) {
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  if (options.stdin_fd < 0 && pipe2(in_pipe, O_CLOEXEC) != 0) return {};
  if (options.stdout_fd < 0 && pipe2(out_pipe, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (options.own_terminal) {
      setsid();
      ioctl(options.stdin_fd, TIOCSCTTY, 0);
    }
    dup2(options.stdin_fd >= 0 ? options.stdin_fd : in_pipe[0], STDIN_FILENO);
    dup2(options.stdout_fd >= 0 ? options.stdout_fd : out_pipe[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Child child;
  child.pid = pid;
  if (options.stdin_fd < 0) {
    close(in_pipe[0]);
    child.to_child = in_pipe[1];
  }
  if (options.stdout_fd < 0) {
    close(out_pipe[1]);
    child.from_child = out_pipe[0];
  }
  return child;
}

// One line from fd (without its line end, '\r' dropped), or nothing when the line did not come within
// timeout_ms or the other side closed.
inline std::optional<std::string> ReadLine(int fd, int timeout_ms = 10000) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd descriptor{fd, POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char byte = 0;
    if (read(fd, &byte, 1) != 1) return std::nullopt;
    if (byte == '\n') return line;
    if (byte != '\r') line += byte;
  }
}

inline void WriteText(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The child's wait status; after timeout_ms it is killed and -1 returned.
inline int WaitChild(pid_t pid, int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

inline void CloseChildPipes(Child& child) {
  if (child.to_child >= 0) close(child.to_child);
  if (child.from_child >= 0) close(child.from_child);
  child.to_child = child.from_child = -1;
}

}  // namespace test_support

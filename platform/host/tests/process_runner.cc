/*
 * Starts programs for the tests, collects their output and exit status, and runs a virtual X
 * server for tests that need a display. StartProcess sends both output streams to temporary files;
 * WaitProcess polls for the end, kills a process that overruns its time, then reads and deletes
 * those files. RunProcess joins the two. VirtualDisplay owns its server process from the
 * constructor to the destructor and reports trouble through a text member instead of an exception.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace host::testing {
namespace {

// Builds the null-terminated array that posix_spawn expects. The pointers refer to the strings
// themselves, so the vector must outlive the result and not be changed meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Leaves out an inherited variable when extra names it too, as a lookup might otherwise find the
// old entry first. With DISPLAY=:0 inherited and DISPLAY= in extra, only the empty one is passed
// on.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra)
      replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string ExecutableDirectory() {
  char path[4096];
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
  if (size <= 0) return ".";
  // readlink does not terminate its result, so the length is given explicitly.
  std::string exe(path, static_cast<size_t>(size));
  return exe.substr(0, exe.rfind('/'));
}

StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& args,
                            const ProcessSetup& setup) {
  // The counter separates the processes of one test program and the process id separates test
  // programs, so no two runs share output files.
  static int serial = 0;
  StartedProcess process;
  const std::string stem = "/tmp/host_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  process.output_file = stem + ".out";
  process.error_file = stem + ".err";
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = EnvironmentWith(setup.environment);
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, process.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, process.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The child carries out these actions in order before it runs the program. The output paths are
  // absolute, so the change of directory does not affect them.
  if (!setup.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());
  const int rc = posix_spawn(&process.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number and leaves the pid unspecified on failure; -1 is what
  // WaitProcess recognises as not started.
  if (rc != 0) process.pid = -1;
  return process;
}

// Call it once per started process: it reaps the child and deletes the output files.
ProcessResult WaitProcess(const StartedProcess& process, double timeout_s) {
  ProcessResult result;
  // The check also keeps -1 away from waitpid and kill, where it would mean any child and every
  // process that may be signalled.
  if (process.pid <= 0) {
    result.error_output = "the process could not be started";
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(process.pid, &status, WNOHANG);
    if (done == process.pid) {
      result.finished = true;
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(process.pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child and fetches
      // the status. The finished flag is not set on this path.
      waitpid(process.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A signal is reported as shells do it: SIGKILL, number 9, gives 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = ReadFile(process.output_file);
  result.error_output = ReadFile(process.error_file);
  unlink(process.output_file.c_str());
  unlink(process.error_file.c_str());
  return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessSetup& setup, double timeout_s) {
  return WaitProcess(StartProcess(program, args, setup), timeout_s);
}

// Returns user plus system time, or -1 if the process has no readable entry. At 100 ticks per
// second, 250 user and 50 system ticks give 3.0.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // Fields after the command name (which is in parentheses and may hold blanks): state is field 3,
  // utime field 14 and stime field 15, in clock ticks.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// On failure problem_ holds the reason and display_ is not set.
VirtualDisplay::VirtualDisplay(const std::string& screen) {
  // Xvfb picks a free display number itself and writes it to the -displayfd descriptor when ready.
  int fds[2];
  if (pipe(fds) != 0) {
    problem_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  const std::string xvfb = "/usr/bin/Xvfb";
  if (access(xvfb.c_str(), X_OK) != 0) {
    problem_ = "Xvfb is not installed (package xvfb)";
    close(fds[0]);
    close(fds[1]);
    return;
  }
  // The child inherits the write end of the pipe under the same number, so that number can be
  // passed as text.
  std::vector<std::string> args = {xvfb,        "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                   "-nolisten", "tcp"};
  std::vector<char*> argv = Pointers(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the write end. Otherwise a server that dies early would
  // not cause an end of file, and the loop below would wait the full 30 s.
  close(fds[1]);
  if (rc != 0) {
    problem_ = std::string("cannot start Xvfb: ") + std::strerror(rc);
    pid_ = -1;
    close(fds[0]);
    return;
  }
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // The short timeout lets the loop look at the deadline about ten times a second while nothing
    // arrives.
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    // Reads up to the newline one byte at a time: 9, 9, newline becomes display :99. End of file
    // also ends the loop.
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not report a display within 30 s";
    // pid_ stays set, so the destructor still ends a server that is running but silent.
    return;
  }
  display_ = ":" + number;
}

// Ends the server abruptly, as in a crash. Resetting pid_ turns a second call and the destructor
// into no-ops.
void VirtualDisplay::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  // SIGTERM comes first so that the server can remove its lock file and socket; it gets 500 waits
  // of 10 ms, about 5 s.
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If the loop has already reaped the server, waitpid returns -1 here and not 0, so no signal
  // goes to a pid that is no longer ours.
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

}  // namespace host::testing

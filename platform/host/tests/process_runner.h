// Starting the test program and the display server as separate processes, with bounded waits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host::testing {

struct ProcessResult {
  bool finished = false;     // false: killed after the time limit
  int exit_status = -1;      // exit status, or 128 + signal
  std::string output;        // standard output
  std::string error_output;  // standard error
};

// The directory of the running test executable (the helper programs are built beside it).
std::string ExecutableDirectory();

struct ProcessSetup {
  std::vector<std::string> environment;  // extra entries, "NAME=value"
  std::string directory;                 // working directory (empty: ours)
};

// A started process whose standard output and error go to temporary files.
struct StartedProcess {
  pid_t pid = -1;
  std::string output_file, error_file;
};

StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& args,
                            const ProcessSetup& setup = {});

// Waits at most timeout_s for the process; kills it when it takes longer.
ProcessResult WaitProcess(const StartedProcess& process, double timeout_s);

// Runs a program to its end (at most timeout_s).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessSetup& setup = {}, double timeout_s = 60);

// Seconds of processor time (user and system) the process has used so far, from /proc; -1 on failure.
double ProcessCpuSeconds(pid_t pid);

// A virtual X display of our own (Xvfb on a free display number), stopped by the destructor.
class VirtualDisplay {
 public:
  // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
  explicit VirtualDisplay(const std::string& screen = "2000x1500x24");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Running() const { return pid_ > 0 && !display_.empty(); }
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // Why it could not start.
  const std::string& Problem() const { return problem_; }
  // Ends the server at once (SIGKILL), as a crash or a lost connection would end it for its clients.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string problem_;
};

}  // namespace host::testing

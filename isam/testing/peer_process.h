// A helper program started as a separate process and driven through its stdin and stdout, one line per
// command and answer. Every wait for an answer is bounded.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zolva::testing {

class PeerProcess {
 public:
  // Starts the program `name` from the directory of the running test executable, with the arguments.
  // With a terminal (the slave side of a pseudo-terminal) the program runs in its own session with that
  // terminal as its standard input and controlling terminal; commands cannot be sent then.
  explicit PeerProcess(const std::string& name, const std::vector<std::string>& args = {}, int terminal = -1);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends one command line and returns the answer line ("<no answer>" after 30 seconds).
  std::string Call(const std::string& command);
  // The answer as a number (-9999 when it is not one).
  int CallStatus(const std::string& command);
  // The next line the program writes, or nothing when none comes within timeout_ms.
  std::optional<std::string> ReadLine(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int to_peer_ = -1;
  int from_peer_ = -1;
  std::string pending_;
};

}  // namespace zolva::testing

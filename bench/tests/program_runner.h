// Running the benchmark programs and zvtool as real processes in a directory of their own, with their
// output captured and every wait bounded.
#pragma once

#include <string>
#include <vector>

namespace bench_test {

struct ProgramResult {
  int exit_status = -1;  // -1 when the program did not end normally
  std::string output;    // standard output
  std::string errors;    // standard error
};

// build/bin/NAME, found from the test executable's own place (build/tests).
std::string ProgramPath(const std::string& name);

// Runs the program with the arguments in `directory` with standard input from /dev/null; the process is
// killed when it runs longer than `timeout_seconds`.
ProgramResult RunProgram(const std::string& directory, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {}, int timeout_seconds = 300);

// A fresh empty directory under the system's temporary directory, removed with its files on destruction.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool FileExists(const std::string& path);

}  // namespace bench_test

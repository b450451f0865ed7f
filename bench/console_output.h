// The benchmark's console: text written to standard output, with the column tracked so that a line of
// dots is ended before the next message. Dots reach a terminal at once; other output is buffered.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zvbench {

class ConsoleOutput {
 public:
  explicit ConsoleOutput(std::FILE* stream);
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  // Text on the current line.
  void Write(std::string_view text);
  // Text on a line of its own (the current line is ended first when something is on it).
  void Line(std::string_view text = {});
  // Ends the current line when something is on it.
  void EndLine();
  // One progress dot.
  void Dot();
  void Flush();

 private:
  std::FILE* stream_;
  bool terminal_;
  bool mid_line_ = false;
};

}  // namespace zvbench

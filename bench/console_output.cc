/*
 * Writes the report through stdio and remembers whether the last text ended in a newline, so that
 * a message can close a row of dots without leaving a stray blank line.
 */
#include "bench/console_output.h"

#include <unistd.h>

namespace zvbench {

ConsoleOutput::ConsoleOutput(std::FILE* stream) : stream_(stream), terminal_(isatty(fileno(stream)) == 1) {}

ConsoleOutput::~ConsoleOutput() {
  Flush();
}

void ConsoleOutput::Write(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream_);
  mid_line_ = text.back() != '\n';
}

void ConsoleOutput::EndLine() {
  // A second call in a row writes nothing.
  if (mid_line_) Write("\n");
}

void ConsoleOutput::Line(std::string_view text) {
  EndLine();
  Write(text);
  Write("\n");
  if (text.empty()) mid_line_ = false;
}

void ConsoleOutput::Dot() {
  Write(".");
  if (terminal_) std::fflush(stream_);
}

void ConsoleOutput::Flush() {
  std::fflush(stream_);
}

}  // namespace zvbench

// The benchmark program: start-up (create or open the test database), one test chosen on the command
// line, and the report. The same runner drives the Zolva library and the SQLite peer.
#pragma once

#include <string_view>

#include "bench/bench_database.h"
#include "bench/console_output.h"

namespace zvbench {

inline constexpr std::string_view kBanner = "ZvBench  - A benchmark program for Zolva Plus";

// Runs the whole program for `command_line` (the arguments joined by blanks). Always returns 0, the
// program's exit status.
int RunBench(BenchDatabase& db, std::string_view banner, std::string_view command_line, ConsoleOutput& out);

}  // namespace zvbench

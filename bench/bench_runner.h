// The benchmark program: start-up (create or open the test database), one test chosen on the command
// line, and the report. The same runner drives the Zolva library and the SQLite peer.
#pragma once

#include <cstdio>
#include <string_view>

#include "bench/bench_database.h"
#include "bench/console_output.h"

namespace zvbench {

inline constexpr std::string_view kBanner = "ZvBench  - A benchmark program for Zolva Plus";

// The program's exit statuses. The console report is the same whatever the status; the status tells a
// script whether the run did its work.
inline constexpr int kExitDone = 0;     // the test ran to its end (or the help was asked for)
inline constexpr int kExitFailed = 1;   // a library call failed: its status line is in the report
inline constexpr int kExitUsage = 2;    // the command line names no test: nothing was created or changed
inline constexpr int kExitStopped = 3;  // Esc ended the test before its end

// Runs the whole program for `command_line` (the arguments joined by blanks) and returns its exit
// status. The report goes to `out`; when the run did not do its work, one line saying why goes to
// `errors`, beginning with `program` and a colon.
int RunBench(BenchDatabase& db, std::string_view banner, std::string_view command_line, ConsoleOutput& out,
             std::FILE* errors, std::string_view program);

}  // namespace zvbench

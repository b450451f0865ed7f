// zvbench_sqlite: the ten tests of zvbench on SQLite, with the same command line and the same report.
#include <cstdio>

#include "bench/bench_runner.h"
#include "bench/command_line.h"
#include "bench/sqlite_database.h"

int main(int argc, char** argv) {
  zvbench::SqliteDatabase db;
  zvbench::ConsoleOutput out(stdout);
  return zvbench::RunBench(db, "ZvBench  - The same benchmark on SQLite", zvbench::JoinArguments(argc, argv),
                           out, stderr, "zvbench_sqlite");
}

// zvbench: times one kind of operation of the Zolva library against the test database ZvBench.Dat.
#include <cstdio>

#include "bench/bench_runner.h"
#include "bench/command_line.h"
#include "bench/zolva_database.h"

int main(int argc, char** argv) {
  zvbench::ZolvaDatabase db;
  zvbench::ConsoleOutput out(stdout);
  return zvbench::RunBench(db, zvbench::kBanner, zvbench::JoinArguments(argc, argv), out, stderr, "zvbench");
}

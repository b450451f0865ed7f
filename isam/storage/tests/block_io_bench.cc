// Speed of the block layer on a real file: a whole-block read with and without its region lock (and with
// the lock already held, when it only nests), a data-list append and unlink, and a free-list allocation
// and release. Run: build/tests/isam_block_bench (not a test; nothing here is asserted).
#include <benchmark/benchmark.h>

#include <string>

#include "isam/storage/block_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"

namespace zolva {
namespace {

constexpr int32_t kBlock = 2048;

struct BenchFile {
  BenchFile() {
    testing::DbImage image(kBlock, 118, 64);
    for (int32_t b = 1; b < 32; ++b)
      image.FormatDataBlock(b);
    image.WriteTo(path);
    benchmark::DoNotOptimize(session.Attach(1, path));
  }
  testing::TempDir dir;
  std::string path = dir.Path("BENCH.DAT");
  testing::CoreSession session;
};

void BM_ReadBlock(benchmark::State& state) {
  BenchFile file;
  const auto mode = static_cast<int16_t>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(TransferBlock(SelectedSession(), 7, 1, mode));
}
BENCHMARK(BM_ReadBlock)->Arg(kNoLock)->Arg(kLockWaitUnlock);

void BM_ReadBlockUnderHeldLock(benchmark::State& state) {
  BenchFile file;
  benchmark::DoNotOptimize(LockRegion(Lib().File.DosHandle(), 7 * kBlock, kBlock, kLockForever));
  for (auto _ : state)
    benchmark::DoNotOptimize(TransferBlock(SelectedSession(), 7, 1, kLockWaitUnlock));
  UnlockRegion(Lib().File.DosHandle(), 7 * kBlock, kBlock);
}
BENCHMARK(BM_ReadBlockUnderHeldLock);

void BM_DataListAppendAndUnlink(benchmark::State& state) {
  BenchFile file;
  for (int32_t b = 1; b < 31; ++b)
    benchmark::DoNotOptimize(LinkBlock(SelectedSession(), b, 3, 1, kNoLock));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LinkBlock(SelectedSession(), 31, 3, 1, kLockWaitUnlock));
    benchmark::DoNotOptimize(LinkBlock(SelectedSession(), 31, 3, 0, kLockWaitUnlock));
  }
}
BENCHMARK(BM_DataListAppendAndUnlink);

void BM_AllocateAndRelease(benchmark::State& state) {
  BenchFile file;
  for (int32_t b = 40; b < 64; ++b)
    benchmark::DoNotOptimize(ReleaseBlock(SelectedSession(), b));
  for (auto _ : state) {
    int32_t block = 0;
    benchmark::DoNotOptimize(AllocateBlock(SelectedSession(), block));
    benchmark::DoNotOptimize(ReleaseBlock(SelectedSession(), block));
  }
}
BENCHMARK(BM_AllocateAndRelease);

}  // namespace
}  // namespace zolva

BENCHMARK_MAIN();

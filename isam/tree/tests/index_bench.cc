// Cost of the index engine's key operations on a 2048-byte-block file with a 30-byte text key: inserting
// keys in random order (splits included), finding a key by descending the tree, deleting keys (merges and
// redistribution included), and adding positions to one key's duplicate list.
//   build/tests/index_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "isam/format/status.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_delete.h"
#include "isam/tree/tree_insert.h"
#include "isam/tree/tree_search.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::IndexDefinition;
using testing::TempDir;

// Also the iteration count of the insert, delete and duplicate benchmarks, so their runs do equal
// work.
constexpr int kKeys = 20000;

// Ten digits hold the largest 32-bit value, so different numbers give different keys, and the zero
// padding makes text order follow number order.
std::vector<uint8_t> NameKey(uint32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "Name%010u", n);
  return testing::TextKey(text, 30);
}

// A file with one empty index, open as the current handle.
class Bench {
 public:
  Bench() {
    std::vector<IndexDefinition> indexes{{"ByName", {testing::Segment(15, 30)}, false}};
    testing::WriteIndexFile(path_, 2048, indexes);
    benchmark::DoNotOptimize(session_.Attach(1, path_));
    benchmark::DoNotOptimize(SelectIndex(SelectedSession(), "ByName"));
  }
  // Distinct keys in random order.
  static std::vector<uint32_t> Shuffled(int count, uint32_t seed) {
    std::vector<uint32_t> values(static_cast<size_t>(count));
    // The multiplier is odd, so multiplying modulo 2^32 maps no two indexes to one value: 0, 1, 2
    // become 0, 2654435761, 1013904226.
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<uint32_t>(i) * 2654435761u;
    // A fixed seed repeats the same order from run to run.
    std::shuffle(values.begin(), values.end(), std::mt19937(seed));
    return values;
  }
  int16_t Insert(uint32_t n, BlockPos record) {
    return InsertKey(SelectedSession(), NameKey(n).data(), record);
  }

 private:
  // The order of the members matters: path_ is built from dir_, and session_, declared last, is
  // destroyed before the directory.
  TempDir dir_;
  std::string path_ = dir_.Path("BENCH.DAT");
  CoreSession session_;
};

void BM_InsertKeysInRandomOrder(benchmark::State& state) {
  Bench bench;
  const std::vector<uint32_t> values = Bench::Shuffled(kKeys, 1);
  size_t i = 0;
  for (auto _ : state) {
    if (bench.Insert(values[i], static_cast<BlockPos>(i + 1)) != kZvOk) state.SkipWithError("insert failed");
    ++i;
  }
  state.SetItemsProcessed(static_cast<int64_t>(i));
}
// Each iteration uses up one value, so the count must not exceed kKeys or values[i] would run past
// the end.
BENCHMARK(BM_InsertKeysInRandomOrder)->Iterations(kKeys);

void BM_FindKeyByDescent(benchmark::State& state) {
  Bench bench;
  const std::vector<uint32_t> values = Bench::Shuffled(kKeys, 2);
  // Filling the tree happens before the timed loop and is not measured.
  for (size_t i = 0; i < values.size(); ++i)
    bench.Insert(values[i], static_cast<BlockPos>(i + 1));
  size_t i = 0;
  for (auto _ : state) {
    // Each search starts from the root again, since the descent is handed this variable to work
    // on.
    int32_t block = Lib().Current.CurRoot;
    int cmp = 0;
    // The modulo lets the library choose the number of iterations, going round the keys as often
    // as needed.
    benchmark::DoNotOptimize(DescendToLeaf(
        SelectedSession(), block, NameKey(values[i % values.size()]).data(), kSearchFirstNotSmaller, cmp));
    if (cmp != 0) state.SkipWithError("key not found");
    ++i;
  }
  // SearchDepth is left by the last descent and counts from 0, hence the 1 added.
  state.counters["levels"] = Lib().Current.SearchDepth + 1;
}
BENCHMARK(BM_FindKeyByDescent);

void BM_DeleteKeysInRandomOrder(benchmark::State& state) {
  Bench bench;
  const std::vector<uint32_t> values = Bench::Shuffled(kKeys, 3);
  for (size_t i = 0; i < values.size(); ++i)
    bench.Insert(values[i], static_cast<BlockPos>(i + 1));
  // Indexes are shuffled rather than values, because a deletion needs the key and its own record:
  // values[k] was inserted with k + 1.
  std::vector<size_t> order(values.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(4));
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = order[i++];
    if (DeleteKey(SelectedSession(), NameKey(values[k]).data(), static_cast<BlockPos>(k + 1)) != kZvOk)
      state.SkipWithError("delete failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(i));
}
// One deletion for each stored key; a further iteration would read past the end of order.
BENCHMARK(BM_DeleteKeysInRandomOrder)->Iterations(kKeys);

void BM_AddToOneDuplicateList(benchmark::State& state) {
  Bench bench;
  BlockPos record = 1;
  for (auto _ : state) {
    // The key is the same each time, so after the first insertion, which the leaf takes, the
    // records go to the list.
    if (bench.Insert(7, record++) != kZvOk) state.SkipWithError("insert failed");
  }
  // Records are numbered from 1 and record is already one ahead, so this is the number of
  // insertions.
  state.SetItemsProcessed(record - 1);
}
BENCHMARK(BM_AddToOneDuplicateList)->Iterations(kKeys);

}  // namespace
}  // namespace zolva

BENCHMARK_MAIN();

// Cost of the key comparison, the innermost loop of every tree search: one TypedCompare per segment
// type, and CompareKeys over a scan of a full leaf as a node search makes it.
//   build/bin/key_compare_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "isam/keys/key_compare.h"

namespace zolva {
namespace {

// Pairs of runs that agree in every byte but the last compared one, so that the whole run is read.
struct RunPairs {
  std::vector<uint8_t> a, b;
  RunPairs(int32_t length) : a(static_cast<size_t>(length), 'm'), b(a) {
    if (length > 0) b[static_cast<size_t>(length) - 1] = 'n';
  }
};

void BM_TypedCompare(benchmark::State& state) {
  const auto type = static_cast<int16_t>(state.range(0));
  const auto length = static_cast<int32_t>(state.range(1));
  const RunPairs runs(length);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TypedCompare(runs.a.data(), runs.b.data(), length, type));
  }
}
BENCHMARK(BM_TypedCompare)
    ->ArgNames({"type", "length"})
    ->Args({1, 4})
    ->Args({1, 30})
    ->Args({2, 4})
    ->Args({3, 4})
    ->Args({4, 2})
    ->Args({5, 4})
    ->Args({6, 4})
    ->Args({7, 8})
    ->Args({11, 4})
    ->Args({12, 8})
    ->Args({13, 8})
    ->Args({14, 30})
    ->Args({15, 30});

// A leaf of a two-segment name index (30-byte last name, 30-byte first name, both without case) in a
// 4096-byte block, scanned key by key for a search key that is greater than all of them.
void BM_CompareKeysLeafScan(benchmark::State& state) {
  const KeySegment segments[] = {
      {.SegOffset = 0, .SegLength = 30, .SegType = 15},
      {.SegOffset = 30, .SegLength = 30, .SegType = 15},
  };
  const int32_t keyLength = KeyLength(segments, 2);
  const int keyCount = (4096 - 32) / (keyLength + 8);
  std::mt19937 random(1);
  std::vector<uint8_t> leaf(static_cast<size_t>(keyCount * keyLength), ' ');
  for (int k = 0; k < keyCount; ++k) {
    uint8_t* key = leaf.data() + k * keyLength;
    std::memcpy(key, "Smith", 5);  // the same last name: every comparison reaches the first name
    for (int i = 30; i < 36; ++i)
      key[i] = static_cast<uint8_t>('a' + random() % 26);
  }
  std::vector<uint8_t> search(static_cast<size_t>(keyLength), ' ');
  std::memcpy(search.data(), "SMITH", 5);
  std::memcpy(search.data() + 30, "ZZZZZZ", 6);
  for (auto _ : state) {
    int last = 0;
    for (int k = 0; k < keyCount; ++k)
      last = CompareKeys(search.data(), leaf.data() + k * keyLength, segments, 2);
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(BM_CompareKeysLeafScan);

}  // namespace
}  // namespace zolva

BENCHMARK_MAIN();

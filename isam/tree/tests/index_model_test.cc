// Randomised insertions and deletions compared with an in-memory model of the index: a multiset of
// (key, record position) pairs. Small blocks make trees of three and more levels and many pool blocks;
// every few steps the index's pairs are compared with the model and the consistency check must be clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <string_view>
#include <tuple>

#include "isam/check/index_check.h"
#include "isam/check/integrity.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"
#include "isam/tree/tree_search.h"

namespace zolva {
namespace {

using testing::IndexTest;
using testing::IntKey;
using testing::Segment;
using testing::TextKey;

using Pair = std::pair<std::vector<uint8_t>, BlockPos>;

struct ModelCase {
  const char* name;
  int32_t block_size;
  std::vector<KeySegment> segments;
  bool unique;
  int distinct_keys;  // keys are drawn from this many values: many records share a key
  int steps;
  uint32_t seed;
  int16_t inner_split = 0;  // 0: the creation value
};

void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << c.name << ", seed " << c.seed;
}

// The key of value v for the case's segments: each segment gets its own view of v, so that multi-segment
// keys differ in several segments and ties in the first segment are broken by the later ones.
std::vector<uint8_t> MakeKey(const std::vector<KeySegment>& segments, int v) {
  std::vector<uint8_t> key;
  for (size_t s = 0; s < segments.size(); ++s) {
    const KeySegment& seg = segments[s];
    const int part = segments.size() == 1 ? v : s == 0 ? v / 7 : v % 7 + static_cast<int>(s);
    std::vector<uint8_t> bytes;
    if (seg.SegType == 5) {
      bytes = IntKey(part * 3 - 40);
    } else {
      char text[32];
      std::snprintf(text, sizeof text, "%c%05d", 'a' + part % 26, part);
      bytes = TextKey(text, static_cast<size_t>(seg.SegLength));
    }
    bytes.resize(static_cast<size_t>(seg.SegLength), ' ');
    key.insert(key.end(), bytes.begin(), bytes.end());
  }
  return key;
}

int Depth() {
  int32_t block = Lib().Current.CurRoot;
  if (block == 0) return 0;
  std::vector<uint8_t> probe(static_cast<size_t>(Lib().Current.CurKeyLength), 0);
  int cmp = 0;
  EXPECT_EQ(DescendToLeaf(SelectedSession(), block, probe.data(), 0, cmp), kZvOk);
  return Lib().Current.SearchDepth + 1;
}

// Each case runs twice: with the engine called bare, and under the header lock as the record operations
// call it, where it reads the block copies kept for the lock holding (the checks read the file itself).
class IndexModelTest : public IndexTest, public ::testing::WithParamInterface<std::tuple<ModelCase, bool>> {
 protected:
  // The index's pairs, sorted as the model holds them.
  std::multiset<Pair> IndexPairs() {
    std::multiset<Pair> out;
    for (const IndexPair& p : Pairs())
      out.emplace(p.key, p.record);
    return out;
  }
};

TEST_P(IndexModelTest, MatchesTheModelAfterInterleavedInsertsAndDeletes) {
  const ModelCase& c = std::get<0>(GetParam());
  under_header_lock_ = std::get<1>(GetParam());
  SCOPED_TRACE(std::string("seed ") + std::to_string(c.seed) + " (" + c.name + ")");
  Create(c.block_size, c.segments, c.unique, c.inner_split);
  const int64_t hits_before = CurrentCacheCounts().hits;
  std::mt19937 random(c.seed);
  std::multiset<Pair> model;
  std::vector<Pair> present;  // the model's pairs, for picking one to delete
  BlockPos next_record = 1;
  int max_depth = 0;
  int refused = 0;

  for (int step = 0; step < c.steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Grow for the first half, then shrink: the tree climbs to its full height and comes down again.
    const int insert_percent = step < c.steps / 2 ? 70 : 35;
    const bool insert = present.empty() || static_cast<int>(random() % 100) < insert_percent;
    if (insert) {
      const std::vector<uint8_t> key = MakeKey(c.segments, static_cast<int>(random() % c.distinct_keys));
      const BlockPos record = next_record++;
      const bool exists =
          std::any_of(present.begin(), present.end(), [&](const Pair& p) { return p.first == key; });
      const int16_t rc = Insert(key, record);
      if (c.unique && exists) {
        ASSERT_EQ(rc, kZvDuplicateKey);
        ++refused;
      } else {
        ASSERT_EQ(rc, kZvOk);
        model.emplace(key, record);
        present.emplace_back(key, record);
      }
    } else if (random() % 10 == 0) {
      // A pair that is not in the index: a known key with an unknown record.
      ASSERT_EQ(Delete(present[random() % present.size()].first, 0x7FFF0000), kZvInvalid);
    } else {
      const size_t i = random() % present.size();
      ASSERT_EQ(Delete(present[i].first, present[i].second), kZvOk);
      model.erase(model.find(present[i]));
      present[i] = present.back();
      present.pop_back();
    }
    max_depth = std::max(max_depth, Depth());
    if (step % 25 == 0 || step == c.steps - 1) {
      ASSERT_EQ(Violations(), std::vector<std::string>{});
      ASSERT_EQ(IndexPairs(), model);
    }
  }
  EXPECT_GE(max_depth, 3);
  // Under the header lock the engine read the block copies (unless ZOLVA_CACHE_KB=0 leaves it none).
  const char* room = std::getenv("ZOLVA_CACHE_KB");
  if (under_header_lock_ && (room == nullptr || std::string_view(room) != "0")) {
    EXPECT_GT(CurrentCacheCounts().hits, hits_before);
  }
  if (c.unique) {
    EXPECT_GT(refused, 0);
  }

  // Emptied completely, the index holds no node any more.
  for (const Pair& p : present)
    ASSERT_EQ(Delete(p.first, p.second), kZvOk);
  EXPECT_EQ(Lib().Current.CurRoot, 0);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  // The released nodes make a sound free list.
  for (const IntegrityProblem& problem : CheckBlockLists(SelectedSession()))
    ADD_FAILURE() << "block " << problem.block << ": " << problem.what;
}

const ModelCase kCases[] = {
    {"text key with many duplicates", 512, {Segment(14, 40)}, false, 300, 4000, 1},
    {"text key with many duplicates, other seed", 512, {Segment(15, 40)}, false, 150, 4000, 20261222},
    {"descending integer and text segments",
     512,
     {Segment(5, 4, true), Segment(15, 24)},
     false,
     400,
     4000,
     7},
    {"descending text segment after an integer",
     1024,
     {Segment(5, 4), Segment(14, 60, true)},
     false,
     600,
     4000,
     99},
    {"unique index", 512, {Segment(15, 30), Segment(5, 4, true)}, true, 900, 3000, 5},
    // Inner nodes that keep all but one key when they split (of 10): every inner node is below its
    // minimum, so deletions redistribute and merge inner nodes all the time.
    {"inner nodes split late", 512, {Segment(14, 40)}, false, 500, 4000, 31, 9},
    {"inner nodes split late, unique", 512, {Segment(14, 40)}, true, 700, 3000, 32, 8},
};

INSTANTIATE_TEST_SUITE_P(Trees, IndexModelTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ModelCase, bool>>& info) {
                           return "Case" + std::to_string(info.index / 2) + "Seed" +
                                  std::to_string(std::get<0>(info.param).seed) +
                                  (std::get<1>(info.param) ? "UnderHeaderLock" : "Bare");
                         });

}  // namespace
}  // namespace zolva

// Two processes changing one index of a shared file at the same time, kept apart by the index-entry
// lock: the tree and its duplicate lists come out whole and hold exactly what both left in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "isam/format/status.h"
#include "isam/storage/state.h"
#include "isam/testing/index_fixture.h"
#include "isam/testing/peer_process.h"

namespace zolva {
namespace {

using testing::IndexTest;
using testing::IntKey;
using testing::PeerProcess;
using testing::Segment;

class IndexSharedTest : public IndexTest {};

TEST_F(IndexSharedTest, ConcurrentChangesFromTwoProcessesLeaveASoundIndex) {
  constexpr int32_t kCount = 1500;
  Create(512, {Segment(5, 4)});
  const std::string go = dir_.Path("GO");
  {
    PeerProcess first("isam_index_peer", {path_, "ByKey", "1", std::to_string(kCount), go});
    PeerProcess second("isam_index_peer",
                       {path_, "ByKey", std::to_string(kCount + 1), std::to_string(kCount), go});
    for (PeerProcess* peer : {&first, &second})
      ASSERT_EQ(peer->ReadLine(30000).value_or("<no answer>"), "ready");
    std::ofstream(go).put('x');
    for (PeerProcess* peer : {&first, &second})
      ASSERT_EQ(peer->ReadLine(120000).value_or("<no answer>"), "done");
  }
  ASSERT_EQ(Violations(), std::vector<std::string>{});
  // Each process deleted its even-numbered steps: the odd ones of both remain.
  std::vector<IndexPair> expected;
  for (int32_t record = 1; record <= 2 * kCount; ++record) {
    if ((record - 1) % kCount % 2 == 1) expected.push_back({IntKey((record * 7) % 40), record});
  }
  std::vector<IndexPair> pairs = Pairs();
  const auto by_key_then_record = [](const IndexPair& a, const IndexPair& b) {
    return LoadLong(a.key, 0) != LoadLong(b.key, 0) ? LoadLong(a.key, 0) < LoadLong(b.key, 0)
                                                    : a.record < b.record;
  };
  std::sort(expected.begin(), expected.end(), by_key_then_record);
  std::sort(pairs.begin(), pairs.end(), by_key_then_record);
  EXPECT_EQ(pairs, expected);
  // Both counted every change.
  EXPECT_EQ(EntryLong(index_entry::kIndexChangeCount), INT32_MIN + 2 * (kCount + kCount / 2));
}

}  // namespace
}  // namespace zolva

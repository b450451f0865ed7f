// Several processes changing one file's block lists at the same time, kept apart by the header lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/testing/db_fixture.h"
#include "isam/testing/peer_process.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::DbImage;
using testing::DiskView;
using testing::PeerProcess;
using testing::TempDir;

TEST(SharedFile, ConcurrentAllocationsNeverHandOutABlockTwice) {
  constexpr int32_t kBlock = 512;
  constexpr int kPerProcess = 30;
  TempDir dir;
  const std::string path = dir.Path("SHARED.DAT");
  DbImage image(kBlock, 16, 22);
  // The chain names blocks 2 to 21 out of order and leaves out block 1, so neither process should
  // ever be given block 1.
  image.ChainFree({7, 2, 21, 9, 14, 3, 18, 5, 11, 20, 4, 16, 8, 13, 6, 19, 10, 15, 12, 17});
  image.WriteTo(path);

  PeerProcess first("isam_alloc_peer", {path, std::to_string(kPerProcess)});
  PeerProcess second("isam_alloc_peer", {path, std::to_string(kPerProcess)});
  std::map<int32_t, pid_t> owner;
  // Both peers are already running, so reading all of the first one's answers before the second's
  // does not put their allocations in order.
  for (PeerProcess* peer : {&first, &second}) {
    for (int i = 0; i < kPerProcess; ++i) {
      const std::string line = peer->ReadLine(60000).value_or("<no answer>");
      // An error text or a missing answer fails here with its wording shown, instead of making
      // stoi throw.
      ASSERT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
      const int32_t block = std::stoi(line);
      EXPECT_TRUE(owner.emplace(block, peer->pid()).second) << "block " << block << " handed out twice";
    }
    EXPECT_EQ(peer->ReadLine(60000), "done");
  }

  // The twenty free blocks and forty new ones, each stamped by the process that got it.
  std::vector<int32_t> expected(60);
  // The numbers 2 to 61. The map iterates in block order, so the comparison holds however the two
  // processes shared the blocks out.
  std::iota(expected.begin(), expected.end(), 2);
  std::vector<int32_t> got;
  for (auto [block, pid] : owner)
    got.push_back(block);
  EXPECT_EQ(got, expected);
  const DiskView disk(path, kBlock);
  // The 22 blocks of the image and the 40 that the free list could not supply.
  ASSERT_EQ(disk.BlockCount(), 62);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListHead), 0);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListCount), 0);
  CoreSession session;
  ASSERT_EQ(session.Attach(1, path), 0);
  EXPECT_EQ(testing::ListProblems(), "");
  for (auto [block, pid] : owner) {
    EXPECT_EQ(disk.Type(block), -1);
    EXPECT_EQ(disk.Link(block), block);
    // A block that the other process had also written could carry the wrong process number here,
    // even if the printed numbers were all different.
    EXPECT_EQ(LoadLong(disk.Block(block), 8), pid) << "block " << block;
  }
}

}  // namespace
}  // namespace zolva

/*
 * Runs CheckBlockLists on small database images built block by block. SoundImage gives a
 * consistent file that must yield no problem; each case then makes one change to a fresh image,
 * writes it to the same path, attaches it in a new session and expects a problem at a given block.
 */
#include "isam/check/integrity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "isam/format/status.h"
#include "isam/storage/session.h"
#include "isam/testing/db_fixture.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::DbImage;
using testing::TempDir;

constexpr int32_t kBlock = 512;
constexpr int32_t kRecord = 48;  // 7 slots

// Data blocks 1 (one record, on the free-slot chain) and 2 (full), free blocks 3 and 5, block 4 unused.
DbImage SoundImage() {
  DbImage image(kBlock, kRecord, 6);
  image.FormatDataBlock(1);
  image.FormatDataBlock(2);
  image.StoreRecord(1, 0, std::vector<uint8_t>(kRecord, 'a'));
  // Seven records fill block 2, so it has no free slot and rightly stays off the free-slot chain
  // set up below.
  for (int32_t k = 0; k < 7; ++k)
    image.StoreRecord(2, k, std::vector<uint8_t>(kRecord, 'b'));
  image.ChainData({1, 2});
  image.SetHeaderLong(header::kSpaceChainHead, 1);
  image.SetHeaderLong(header::kSpaceChainCount, 1);
  image.ChainFree({3, 5});
  return image;
}

std::string Describe(const std::vector<IntegrityProblem>& problems) {
  std::string text;
  for (const IntegrityProblem& p : problems)
    text += "[" + std::to_string(p.block) + "] " + p.what + "\n";
  return text;
}

TEST(Integrity, FindsEachDamageAtItsBlock) {
  TempDir dir;
  const std::string path = dir.Path("CHECK.DAT");
  struct Case {
    const char* what;
    std::function<void(DbImage&)> damage;
    int32_t block;
  } cases[] = {
      {"free count", [](DbImage& i) { i.SetHeaderLong(header::kFreeListCount, 3); }, 0},
      {"free link outside the file", [](DbImage& i) { StoreLong(i.Block(5), block_header::kLink, 60); }, 5},
      {"data block on the free list", [](DbImage& i) { StoreLong(i.Block(5), block_header::kLink, 2); }, 2},
      {"data list cycle", [](DbImage& i) { StoreLong(i.Block(2), data_block::kNextDataBlock, 1); }, 1},
      {"data back link", [](DbImage& i) { StoreLong(i.Block(2), data_block::kPrevDataBlock, 0); }, 2},
      {"last data block field", [](DbImage& i) { i.SetHeaderLong(header::kLastDataBlock, 1); }, 0},
      {"full block on the free-slot chain",
       [](DbImage& i) { StoreLong(i.Block(1), data_block::kNextSpaceBlock, 2); }, 2},
      {"free slots off the chain", [](DbImage& i) { i.SetHeaderLong(header::kSpaceChainHead, 0); }, 1},
      {"slot chain loop",
       [](DbImage& i) {
         // Slot 6 is linked back to slot 2, so the walk meets a slot it has already marked.
         StoreLong(i.Block(1), static_cast<size_t>(SlotOffset(6, kRecord)), SlotOffset(2, kRecord));
       },
       1},
  };
  {
    // The inner scope ends this session before the loop rewrites the file and opens its own.
    CoreSession session;
    SoundImage().WriteTo(path);
    ASSERT_EQ(session.Attach(1, path), kZvOk);
    EXPECT_EQ(Describe(CheckBlockLists(SelectedSession())), "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoreSession session;
    DbImage image = SoundImage();
    c.damage(image);
    image.WriteTo(path);
    ASSERT_EQ(session.Attach(1, path), kZvOk);
    const std::vector<IntegrityProblem> problems = CheckBlockLists(SelectedSession());
    ASSERT_FALSE(problems.empty());
    // One change can show at several blocks. Clearing the space chain's head leaves its count at
    // 1, which is reported at block 0, and leaves block 1 with free slots off the chain, which is
    // the problem that case looks for.
    bool at_block = false;
    for (const IntegrityProblem& p : problems)
      at_block = at_block || p.block == c.block;
    EXPECT_TRUE(at_block) << Describe(problems);
  }
}

}  // namespace
}  // namespace zolva

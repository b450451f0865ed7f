// A node change handed to the write batch with the bytes it changed (BatchedNodeChange): those bytes, and
// only those, reach the file when the batch ends; the journal holds the old bytes of their steps; and an
// operation abandoned after its first writes reached the file puts every byte back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/file_io.h"
#include "isam/storage/journal.h"
#include "isam/storage/state.h"
#include "isam/storage/tests/patterned_file_fixture.h"
#include "isam/testing/db_fixture.h"

namespace zolva {
namespace {

using testing::DiskView;
using testing::PatternedFileTest;
using testing::UnderHeaderLock;

constexpr int32_t kBlocks = 4;
constexpr int32_t kNode = 2;

class NodeChangeTest : public PatternedFileTest {
 protected:
  void SetUp() override { MakeFile("NODE.DAT", kBlocks, 5, 11, 3); }
};

TEST_F(NodeChangeTest, OnlyTheNamedBytesReachTheFileTheirStepsAreJournalledAndAnAbandonedChangeIsUndone) {
  // The counts, a run of keys across the two words of step bits, a run of list heads ending the block.
  const std::vector<ByteRange> ranges = {{14, 18}, {60 * kStep + 40, 66 * kStep + 8}, {kBlock - 100, kBlock}};
  const size_t start = static_cast<size_t>(kNode) * kBlock;
  std::vector<uint8_t> image(before_.begin() + static_cast<std::ptrdiff_t>(start),
                             before_.begin() + static_cast<std::ptrdiff_t>(start + kBlock));
  std::vector<uint8_t> after = before_;
  for (const ByteRange& r : ranges) {
    for (int32_t at = r.from; at < r.to; ++at) {
      image[static_cast<size_t>(at)] ^= 0x3C;
      after[start + static_cast<size_t>(at)] ^= 0x3C;
    }
  }
  image[1000] ^= 0xFF;  // outside every range: the copy's byte stays
  const int16_t dos = Lib().File.DosHandle();
  const auto change = [&]() -> int16_t {
    std::vector<uint8_t> block(kBlock);
    if (const int16_t read = ReadFileBytes(dos, int64_t{kNode} * kBlock, block); read != kZvOk) return read;
    return BatchedNodeChange(dos, kNode, image, ranges) ? kZvOk : kZvInvalid;
  };

  uint32_t tag = 0;
  std::vector<uint8_t> journal;
  ASSERT_EQ(UnderHeaderLock([&]() -> int16_t {
              WriteBatch batch(dos);
              if (const int16_t changed = change(); changed != kZvOk) return changed;
              if (const int16_t out = WriteBatchOut(dos); out != kZvOk) return out;
              tag = static_cast<uint32_t>(DiskView(path_, kBlock).HeaderLong(header::kJournalTag));
              if (!ReadJournalFile(JournalNameOf(path_), journal) || !FileHolds(after)) return kZvBadBlock;
              batch.Abandon();
              return kZvOk;
            }),
            kZvOk);
  std::vector<int64_t> journalled;
  for (const int64_t at : JournalledSteps(journal, tag))
    journalled.push_back(at - static_cast<int64_t>(start));
  std::vector<int64_t> steps = {0};
  for (int32_t s = 60; s <= 66; ++s)
    steps.push_back(int64_t{s} * kStep);
  steps.push_back(kBlock - 2 * kStep);
  steps.push_back(kBlock - kStep);
  EXPECT_EQ(journalled, steps);
  EXPECT_TRUE(FileHolds(before_));

  ASSERT_EQ(UnderHeaderLock([&]() -> int16_t {
              WriteBatch batch(dos);
              if (const int16_t changed = change(); changed != kZvOk) return changed;
              return batch.End();
            }),
            kZvOk);
  EXPECT_TRUE(FileHolds(after));
}

TEST_F(NodeChangeTest, ARangeThatHoldsWhatItHeldIsNotJournalledUntilItChangesLaterInTheBatch) {
  // A shift over cells that are all alike: the second range names bytes it did not change. A later
  // change of the same batch changes one byte in it, which must journal the file's bytes of that step
  // then (the copy still holds them).
  const ByteRange changed = {14, 18};
  const ByteRange alike = {20 * kStep + 8, 24 * kStep};
  const size_t start = static_cast<size_t>(kNode) * kBlock;
  std::vector<uint8_t> image(before_.begin() + static_cast<std::ptrdiff_t>(start),
                             before_.begin() + static_cast<std::ptrdiff_t>(start + kBlock));
  for (int32_t at = changed.from; at < changed.to; ++at)
    image[static_cast<size_t>(at)] ^= 0x5A;
  const int32_t later_byte = 22 * kStep + 3;
  const int16_t dos = Lib().File.DosHandle();

  const auto journalled_steps = [&](uint32_t tag, const std::vector<uint8_t>& journal) {
    std::vector<int64_t> steps;
    for (const int64_t at : JournalledSteps(journal, tag))
      steps.push_back(at - static_cast<int64_t>(start));
    return steps;
  };
  std::vector<uint8_t> journal;
  uint32_t tag = 0;
  ASSERT_EQ(UnderHeaderLock([&]() -> int16_t {
              WriteBatch batch(dos);
              std::vector<uint8_t> block(kBlock);
              if (const int16_t read = ReadFileBytes(dos, int64_t{kNode} * kBlock, block); read != kZvOk)
                return read;
              const std::vector<ByteRange> both = {changed, alike};
              if (!BatchedNodeChange(dos, kNode, image, both)) return kZvInvalid;
              // The same batch changes a byte of the alike range now.
              image[static_cast<size_t>(later_byte)] ^= 0xFF;
              const std::vector<ByteRange> later = {{later_byte, later_byte + 1}};
              if (!BatchedNodeChange(dos, kNode, image, later)) return kZvInvalid;
              if (const int16_t out = WriteBatchOut(dos); out != kZvOk) return out;
              tag = static_cast<uint32_t>(DiskView(path_, kBlock).HeaderLong(header::kJournalTag));
              if (!ReadJournalFile(JournalNameOf(path_), journal)) return kZvBadBlock;
              batch.Abandon();
              return kZvOk;
            }),
            kZvOk);
  EXPECT_EQ(journalled_steps(tag, journal), (std::vector<int64_t>{0, 22 * kStep}));
  EXPECT_TRUE(FileHolds(before_));
}

}  // namespace
}  // namespace zolva

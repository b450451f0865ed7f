// What a write batch journals and writes: the old bytes of exactly the 64-byte steps its gathered writes
// changed, however the writes fall (whole blocks, parts of blocks, a few bytes, a step changed twice, bytes
// written as they were), every changed byte in the file when the batch writes out, and everything put back
// when the operation is abandoned after its first writes reached the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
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

constexpr int32_t kBlocks = 6;

// One gathered write: `length` bytes at `from` in `block`, the bytes the block holds with those at
// `flips` (block offsets) changed.
struct GatheredWrite {
  int32_t block;
  int32_t from;
  int32_t length;
  std::vector<int32_t> flips;
};

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> offsets;
  for (int32_t at = from; at < to; ++at)
    offsets.push_back(at);
  return offsets;
}

class WriteBatchTest : public PatternedFileTest {
 protected:
  void SetUp() override { MakeFile("BATCH.DAT", kBlocks, 7, 13, 1); }
};

TEST_F(WriteBatchTest,
       TheJournalHoldsExactlyTheChangedStepsTheFileEveryChangedByteAndAnAbandonedBatchPutsThemBack) {
  const std::vector<GatheredWrite> writes = {
      // A whole block: a step's first and last bytes, the last step of the first word of step bits and
      // the first of the second, the block's last byte.
      {1,
       0,
       kBlock,
       {0, kStep + 63, 2 * kStep + 10, 63 * kStep + 63, 64 * kStep, 65 * kStep + 5, kBlock - 1}},
      // A run of changed bytes across the two words.
      {2, 0, kBlock, Range(60 * kStep + 32, 70 * kStep + 8)},
      // Part of a block, starting and ending inside steps, changed at both ends.
      {3, 100, 3900, {100, 3999, 40 * kStep + 20}},
      // A few bytes: in a step not changed yet, in one changed already, and bytes as they were.
      {3, 200, 4, {202}},
      {3, 96, 8, {101}},
      {3, 700, 4, {}},
      // A whole block written as it is, and a block written whole a second time with one more change.
      {4, 0, kBlock, {}},
      {2, 0, kBlock, {78 * kStep + 9}},
  };
  std::map<int32_t, std::set<int32_t>> changed_steps;  // block -> steps
  std::vector<uint8_t> after = before_;
  for (const GatheredWrite& w : writes) {
    for (const int32_t at : w.flips) {
      after[static_cast<size_t>(w.block) * kBlock + static_cast<size_t>(at)] ^= 0x5A;
      changed_steps[w.block].insert(at / kStep);
    }
  }
  const int16_t dos = Lib().File.DosHandle();
  // The writes, each with the bytes the block holds once its flips and those before it are made.
  const auto gather = [&]() -> int16_t {
    std::vector<uint8_t> image = before_;
    std::vector<uint8_t> block(kBlock);
    for (int32_t n = 1; n < kBlocks; ++n)  // every block among the copies, so that every write is gathered
      if (const int16_t read = ReadFileBytes(dos, int64_t{n} * kBlock, block); read != kZvOk) return read;
    for (const GatheredWrite& w : writes) {
      const size_t start = static_cast<size_t>(w.block) * kBlock;
      for (const int32_t at : w.flips)
        image[start + static_cast<size_t>(at)] ^= 0x5A;
      const std::span<const uint8_t> bytes = std::span<const uint8_t>(image).subspan(
          start + static_cast<size_t>(w.from), static_cast<size_t>(w.length));
      if (const int16_t wrote = WriteFileBytes(dos, int64_t{w.block} * kBlock + w.from, bytes);
          wrote != kZvOk)
        return wrote;
    }
    return kZvOk;
  };
  uint32_t tag = 0;
  std::vector<uint8_t> journal;
  const int16_t rc = UnderHeaderLock([&]() -> int16_t {
    WriteBatch batch(dos);
    if (const int16_t gathered = gather(); gathered != kZvOk) return gathered;
    // A read across two blocks, which the copies cannot serve, writes out what was gathered (the journal
    // record first, then the tag with the count); then the operation is abandoned.
    std::vector<uint8_t> across(8);
    if (const int16_t read = ReadFileBytes(dos, 5 * int64_t{kBlock} - 4, across); read != kZvOk) return read;
    const DiskView mid(path_, kBlock);
    tag = static_cast<uint32_t>(mid.HeaderLong(header::kJournalTag));
    if (!ReadJournalFile(JournalNameOf(path_), journal)) return kZvBadBlock;
    if (!FileHolds(after)) return kZvBadBlock;
    batch.Abandon();
    return kZvOk;
  });
  ASSERT_EQ(rc, kZvOk);
  ASSERT_NE(tag, 0U) << "the gathered writes reached the file under the operation's tag";

  ASSERT_EQ(DecodeJournal(journal, tag).records, 1);
  std::map<int32_t, std::set<int32_t>> journalled_steps;
  for (const int64_t at : JournalledSteps(journal, tag))
    journalled_steps[static_cast<int32_t>(at / kBlock)].insert(static_cast<int32_t>(at % kBlock / kStep));
  EXPECT_EQ(journalled_steps, changed_steps);

  // Every byte is back, and the header says that no operation is under way (the count moved on, even).
  const DiskView disk(path_, kBlock);
  EXPECT_EQ(disk.HeaderLong(header::kJournalTag), 0);
  EXPECT_EQ(disk.HeaderLong(header::kChangeCount) % 2, 0);
  EXPECT_TRUE(FileHolds(before_));

  // The same writes in a batch that ends write every changed byte.
  ASSERT_EQ(UnderHeaderLock([&]() -> int16_t {
              WriteBatch batch(dos);
              if (const int16_t gathered = gather(); gathered != kZvOk) return gathered;
              return batch.End();
            }),
            kZvOk);
  EXPECT_TRUE(FileHolds(after));
}

}  // namespace
}  // namespace zolva

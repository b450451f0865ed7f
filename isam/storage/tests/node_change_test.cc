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
#include "isam/testing/db_fixture.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::DbImage;
using testing::DiskView;
using testing::TempDir;
using testing::UnderHeaderLock;

constexpr int32_t kBlock = 8192;  // 128 steps: two words of step bits
constexpr int32_t kStep = 64;
constexpr int32_t kBlocks = 4;
constexpr int32_t kNode = 2;

class NodeChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DbImage image(kBlock, 48, kBlocks);
    for (int32_t n = 1; n < kBlocks; ++n) {
      std::span<uint8_t> b = image.Block(n);
      for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 5 + static_cast<size_t>(n) * 11 + 3);
    }
    image.WriteTo(path_);
    before_ = DbImage::ReadFile(path_);
    ASSERT_EQ(session_.Attach(1, path_), kZvOk);
    NameJournal(Lib().File.DosHandle(), path_);
  }

  // The file as `expected`, but for the change count and the tag, which the writes move on.
  bool FileHolds(const std::vector<uint8_t>& expected) const {
    std::vector<uint8_t> now = DiskView(path_, kBlock).bytes();
    if (now.size() != expected.size()) return false;
    for (size_t at = header::kChangeCount; at < header::kJournalTag + 4; ++at)
      now[at] = expected[at];
    return now == expected;
  }

  TempDir dir_;
  std::string path_ = dir_.Path("NODE.DAT");
  CoreSession session_;
  std::vector<uint8_t> before_;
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
  for (const UndoEntry& entry : DecodeJournal(journal, tag).entries) {
    for (size_t i = 0; i < entry.bytes.size(); ++i)
      EXPECT_EQ(entry.bytes[i], before_[static_cast<size_t>(entry.position) + i]);
    for (int64_t at = entry.position; at < entry.position + static_cast<int64_t>(entry.bytes.size());
         at += kStep)
      journalled.push_back(at - static_cast<int64_t>(start));
  }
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
    for (const UndoEntry& entry : DecodeJournal(journal, tag).entries) {
      for (size_t i = 0; i < entry.bytes.size(); ++i)
        EXPECT_EQ(entry.bytes[i], before_[static_cast<size_t>(entry.position) + i]);
      for (int64_t at = entry.position; at < entry.position + static_cast<int64_t>(entry.bytes.size());
           at += kStep)
        steps.push_back(at - static_cast<int64_t>(start));
    }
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

// Journal records as the write batches build them (entry by entry, in a buffer kept from one operation to
// the next) and as a roll-back reads them back.
#include "isam/storage/journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zolva {
namespace {

std::vector<uint8_t> Bytes(size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// What the file held, position by position, as the entries tell it.
std::vector<std::pair<int64_t, uint8_t>> OldBytes(const std::vector<UndoEntry>& entries) {
  std::vector<std::pair<int64_t, uint8_t>> out;
  for (const UndoEntry& e : entries)
    for (size_t i = 0; i < e.bytes.size(); ++i)
      out.emplace_back(e.position + static_cast<int64_t>(i), e.bytes[i]);
  return out;
}

TEST(JournalRecordTest, BytesAddedPieceByPieceComeBackWithNeighbouringPiecesInOneEntry) {
  const std::vector<uint8_t> a = Bytes(64, 1), b = Bytes(64, 100), c = Bytes(7, 200);
  // A buffer left over from a longer record: its stale bytes are written over, never read.
  std::vector<uint8_t> image(4096, 0xEE);
  JournalRecordBuilder record;
  record.Start(image, 0);
  EXPECT_TRUE(record.Empty());
  record.Add(16384, a);
  record.Add(16384 + 64, b);  // right after the last piece: the same entry
  record.Add(5632 + 40, c);   // elsewhere: an entry of its own
  const size_t end = record.Seal(0x1234, 0, 81920);

  const JournalContents found = DecodeJournal(std::span<const uint8_t>(image).first(end), 0x1234);
  ASSERT_EQ(found.records, 1);
  ASSERT_EQ(found.entries.size(), 2u);
  EXPECT_EQ(found.entries[0].position, 16384);
  EXPECT_EQ(found.entries[0].bytes.size(), 128u);
  EXPECT_EQ(found.size_before, 81920);
  std::vector<std::pair<int64_t, uint8_t>> expected;
  for (size_t i = 0; i < 64; ++i)
    expected.emplace_back(16384 + static_cast<int64_t>(i), a[i]);
  for (size_t i = 0; i < 64; ++i)
    expected.emplace_back(16384 + 64 + static_cast<int64_t>(i), b[i]);
  for (size_t i = 0; i < 7; ++i)
    expected.emplace_back(5632 + 40 + static_cast<int64_t>(i), c[i]);
  EXPECT_EQ(OldBytes(found.entries), expected);
}

// An operation's records follow each other; reading stops at a record of another operation, and at one
// that its writer's death cut short (no seal), wherever the cut fell.
TEST(JournalRecordTest, RecordsAreReadInSequenceUpToOneOfAnotherTagOrOneCutShort) {
  std::vector<uint8_t> image;
  const std::vector<uint8_t> old_a = Bytes(10, 1), old_b = Bytes(20, 50);
  const std::vector<UndoSpan> first{{1024, old_a}}, second{{2048, old_b}};
  const size_t one = EncodeJournalRecord(7, 0, 4096, first, image, 0);
  const size_t two = EncodeJournalRecord(7, 1, 8192, second, image, one);

  const JournalContents both = DecodeJournal(std::span<const uint8_t>(image).first(two), 7);
  EXPECT_EQ(both.records, 2);
  ASSERT_EQ(both.entries.size(), 2u);
  EXPECT_EQ(both.entries[1].position, 2048);
  EXPECT_EQ(both.size_before, 4096) << "the smallest size any record knew";

  EXPECT_EQ(DecodeJournal(std::span<const uint8_t>(image).first(two), 8).records, 0) << "another tag";
  for (size_t cut = one; cut < two; ++cut) {
    const JournalContents read = DecodeJournal(std::span<const uint8_t>(image).first(cut), 7);
    EXPECT_EQ(read.records, 1) << "cut at " << cut;
  }
  // A record written over an older, longer one of another operation ends the reading at its own end.
  const size_t again = EncodeJournalRecord(9, 0, 4096, second, image, 0);
  const JournalContents newer = DecodeJournal(image, 9);
  EXPECT_EQ(newer.records, 1);
  EXPECT_LT(again, image.size());
}

}  // namespace
}  // namespace zolva

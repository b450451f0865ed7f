/*
 * Pins the byte layouts and size arithmetic of the ISAM file format to literal numbers, so that a
 * change which would make existing files unreadable fails here. The format tests store values in
 * plain byte buffers and look at single bytes as well as at what the matching load returns, since
 * a store and a load that were wrong in the same way would still agree. The last two tests cover
 * the in-memory contexts and handle slots, which also have fixed sizes and offsets.
 */
#include "isam/format/format.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "isam/storage/context.h"
#include "isam/storage/state.h"

namespace zolva {
namespace {

TEST(FormatFields, AreLittleEndianAtTheirOffsets) {
  std::vector<uint8_t> block(512, 0);
  // The lowest byte comes first: 0x01020304 at offset 106 puts 04 in byte 106 and 01 in byte 109,
  // and -2 (0xFFFE) at 88 becomes FE FF.
  StoreLong(block, header::kFreeListHead, 0x01020304);
  StoreWord(block, header::kFieldCount, -2);
  EXPECT_EQ(block[106], 0x04);
  EXPECT_EQ(block[109], 0x01);
  EXPECT_EQ(block[88], 0xFE);
  EXPECT_EQ(block[89], 0xFF);
  EXPECT_EQ(LoadLong(block, header::kFreeListHead), 0x01020304);
  EXPECT_EQ(LoadWord(block, header::kFieldCount), -2);
  StoreLong(block, 0, -1);
  EXPECT_EQ(LoadLong(block, 0), -1);
}

TEST(FormatText, IsPaddedAndStrippedOfBlanksAndNuls) {
  // The 0xAA fill makes a write outside the field visible; a field of 30 bytes at offset 2 ends
  // with byte 31.
  std::vector<uint8_t> b(40, 0xAA);
  StoreText(b, 2, 30, "Name");
  EXPECT_EQ(b[2], 'N');
  EXPECT_EQ(b[6], ' ');
  EXPECT_EQ(b[31], ' ');
  EXPECT_EQ(b[32], 0xAA);  // nothing past the field
  EXPECT_EQ(LoadText(b, 2, 30), "Name");
  // The explicit length 5 carries the NULs inside the literal into the field, so blanks and NULs
  // are mixed in the tail that is stripped.
  StoreText(b, 2, 30, std::string_view("Ab\0 \0", 5), '\0');
  EXPECT_EQ(LoadText(b, 2, 30), "Ab");
  StoreText(b, 2, 4, "Truncated");
  EXPECT_EQ(LoadText(b, 2, 4), "Trun");

  // Padding is taken off eight bytes at a time where it can be: every length and mix around the steps.
  using namespace std::string_literals;
  // Blanks and NULs inside the text must survive, only the tail goes. The s suffix is needed where
  // a literal holds a NUL, because a plain literal would end there.
  const struct {
    std::string text, stripped;
  } cases[] = {
      {"", ""},
      {"        ", ""},
      {"\0\0 \0 \0\0 \0"s, ""},
      {"x       ", "x"},
      {"        x", "        x"},
      {"Full Name"s + std::string(21, ' '), "Full Name"},
      {"a b\0c"s + std::string(13, '\0'), "a b\0c"s},
      {"0123456789abcdef", "0123456789abcdef"},
      {"abcdefg!" + std::string(8, ' ') + "\0", "abcdefg!"},
      {"ab\x40" + std::string(9, ' '), "ab\x40"},  // 0x40 has no bit of 0x20 either: not padding
  };
  for (const auto& c : cases)
    EXPECT_EQ(StripTrailing(c.text), c.stripped) << c.text.size();
}

TEST(FormatPositions, SplitIntoBlockAndOffset) {
  // Block 65535 has its top bit set and must come back as 65535, not as a negative number.
  const BlockPos pos = MakeBlockPos(65535, 0x1234);
  EXPECT_EQ(BlockOfPos(pos), 65535);
  EXPECT_EQ(OffsetOfPos(pos), 0x1234);
  // The sum is 4261352500, too large for a signed 32-bit integer, so the LL suffix makes the
  // expected value 64-bit too.
  EXPECT_EQ(FilePositionOf(pos, 65024), 65535LL * 65024 + 0x1234);  // beyond 2 GB
  // Slots count from 0, start at offset 20 and take the record length plus 16 bytes: slot 2 of
  // 48-byte records lies at 20 + 2 * 64 = 148.
  EXPECT_EQ(RecordPosOfSlot(3, 2, 48), MakeBlockPos(3, 20 + 2 * 64));
  EXPECT_EQ(SlotNumber(20 + 2 * 64, 48), 2);
}

TEST(FormatDerived, CapacitiesFollowBlockSizeAndLengths) {
  struct Case {
    int32_t block_size;
    int32_t record_length;
    // Each count is (block size - 20) / (record length + 16) rounded down. A record of 476 bytes
    // fills a 512-byte block exactly (492 / 492 = 1), and one byte more leaves no room for a slot.
    int32_t slots;
  } slot_cases[] = {{512, 48, 7}, {2048, 48, 31}, {512, 476, 1}, {512, 477, 0}, {65024, 1, 3823}};
  for (const Case& c : slot_cases) {
    EXPECT_EQ(SlotsPerBlock(c.block_size, c.record_length), c.slots)
        << c.block_size << "/" << c.record_length;
    // Every slot lies wholly inside the block.
    if (c.slots > 0) {
      // The offset of the slot after the last one is the end of the last one.
      EXPECT_LE(SlotOffset(c.slots, c.record_length), c.block_size);
    }
    // Slots and remainder must account for the whole block, also with no slot: 20 + 492 = 512 for
    // a record of 477 bytes.
    EXPECT_EQ(SlotOffset(c.slots, c.record_length) + SlotRemainder(c.block_size, c.record_length),
              c.block_size);
  }
  // The free-slot bitmap of 512 bytes covers every block size and record length.
  EXPECT_LT(SlotsPerBlock(kMaxBlockSize, 0), 4096);

  // An inner node has a 32-byte head, n keys and n + 1 pointers of 4 bytes: 59 keys of 30 bytes
  // end at 2042, while 60 would need 2076.
  EXPECT_EQ(InnerCapacity(2048, 30), 59);
  // A leaf holds two 4-byte values for each key, so 53 keys end at 32 + 53 * 38 = 2046 and a 54th
  // would not fit.
  EXPECT_EQ(LeafCapacity(2048, 30), 53);
  EXPECT_EQ(InnerPtrStart(2048, 30), 32 + 59 * 30);
  EXPECT_EQ(LeafPtrStart(2048, 30), 32 + 53 * 30);
  EXPECT_EQ(LeafDupStart(2048, 30), 32 + 53 * 30 + 4 * 53);
  EXPECT_LE(LeafDupStart(2048, 30) + 4 * 53, 2048);
  EXPECT_LE(InnerPtrStart(2048, 30) + 4 * (59 + 1), 2048);  // KeyCount + 1 child pointers
  EXPECT_EQ(InnerSplitAtCreation(2048, 30), 29);

  EXPECT_EQ(DescriptorsPerBlock(2048), 6);
  EXPECT_EQ(DescriptorsPerBlock(512), 1);
  EXPECT_EQ(PoolDataStart(6), 14 + 6 * 32);
  EXPECT_EQ(FreshPoolUnused(2048, 6), 2048 - 6 * 32 - 14);
  // An entry is 64 bytes plus 16 for each key segment.
  EXPECT_EQ(IndexEntrySize(3), 64 + 48);
  EXPECT_EQ(EmptyDirectoryUnused(512), 502);
}

TEST(FormatDictionary, ThirtyEightFieldsFitBlockZeroOfTwoKilobytes) {
  EXPECT_EQ(DictEntriesInHeader(2048), 38);
  // Entries count from 0, so entry 37 is the 38th.
  EXPECT_LE(DictEntryOffsetInHeader(37) + 48, 2048);
  EXPECT_GT(DictEntryOffsetInHeader(38) + 48, 2048);  // a 39th entry would cross the block end
  EXPECT_EQ(DictEntriesInHeader(512), 6);
  EXPECT_EQ(DictEntriesInContinuation(512, 0), 10);
  // The second argument takes bytes away from the entries: (512 - 32 - 96) / 48 = 8.
  EXPECT_EQ(DictEntriesInContinuation(512, 96), 8);
  EXPECT_EQ(DictEntryOffsetInContinuation(1), 32 + 48);
}

TEST(FormatBlockSize, OnlyMultiplesOf512Count) {
  struct Case {
    int32_t size;
    // Being a multiple of 512 is not enough: 0, -512 and 65536 are multiples and are still
    // refused.
    bool valid;
  } cases[] = {{0, false},    {511, false},   {512, true},    {1000, false}, {2048, true},
               {65024, true}, {65535, false}, {65536, false}, {-512, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsValidBlockSize(c.size), c.valid) << c.size;
}

TEST(FormatChangeCount, NeverReturnsToItsStartingValue) {
  EXPECT_EQ(kInitialChangeCount, INT32_MIN);
  EXPECT_EQ(NextChangeCount(INT32_MIN), INT32_MIN + 1);
  EXPECT_EQ(NextChangeCount(-1), 0);
  // After INT32_MAX the count goes on at INT32_MIN + 1, stepping over the starting value, so a
  // count that has moved can't look like a fresh one.
  EXPECT_EQ(NextChangeCount(INT32_MAX), -2147483647);
}

TEST(FormatKeySegment, RoundTripsThroughItsSixteenBytes) {
  std::array<uint8_t, 40> b{};
  // A fill other than zero tells cleared bytes from untouched ones; the segment covers bytes 8 to
  // 23.
  b.fill(0x55);
  const KeySegment s{118, 30, 15, -1, 1};
  EncodeKeySegment(b, 8, s);
  EXPECT_EQ(LoadLong(b, 8), 118);
  EXPECT_EQ(LoadLong(b, 12), 30);
  EXPECT_EQ(LoadWord(b, 16), 15);
  EXPECT_EQ(LoadWord(b, 22), 0);  // unused tail cleared
  EXPECT_EQ(b[24], 0x55);         // the next segment untouched
  const KeySegment back = DecodeKeySegment(b, 8);
  EXPECT_EQ(back.SegOffset, 118);
  EXPECT_EQ(back.SegLength, 30);
  EXPECT_EQ(back.SegType, 15);
  EXPECT_EQ(back.SegDescending, -1);
  EXPECT_EQ(back.SegFixed, 1);
}

TEST(FormatFieldTypes, FixedLengthsOfTheTypeTable) {
  // Indexed by type code: -1 for type 0, which has no length, and 0 for types 1, 2, 14 and 15,
  // whose length comes from the field description.
  const int32_t expected[16] = {-1, 0, 0, 4, 2, 4, 4, 8, 10, 8, 10, 4, 8, 8, 0, 0};
  for (int16_t t = 0; t <= kMaxFieldType; ++t)
    EXPECT_EQ(FixedFieldLength(t), expected[t]) << "type " << t;
}

TEST(FormatFreshBlock, IsZerosWithFreeTypeAndOwnNumber) {
  std::vector<uint8_t> b(512, 0xEE);
  FormatFreshBlock(b, 77);
  EXPECT_EQ(LoadWord(b, block_header::kType), -1);
  EXPECT_EQ(LoadLong(b, block_header::kLink), 77);
  // The type word and the link take the first 6 bytes; ASSERT stops at the first wrong byte
  // instead of reporting hundreds.
  for (size_t i = 6; i < b.size(); ++i)
    ASSERT_EQ(b[i], 0) << "byte " << i;
}

TEST(Contexts, KeepTheirByteLayouts) {
  EXPECT_EQ(FileContext::kSize, 48u);
  EXPECT_EQ(IndexContext::kSize, 78u);

  std::vector<uint8_t> header_block(512, 0);
  StoreLong(header_block, header::kBlockSize, 2048);
  StoreLong(header_block, header::kRecordLength, 118);
  StoreWord(header_block, header::kVarFieldFlag, -1);
  StoreLong(header_block, header::kDescriptorsPerBlock, 6);
  FileContext file;
  // Set before the fill, so that the zero read at offset 16 shows that FillFromHeader resets it.
  file.SetCurrentRecord(12345);
  file.FillFromHeader(7, header_block);
  EXPECT_EQ(LoadWord(file.bytes(), 0), 7);
  EXPECT_EQ(LoadLong(file.bytes(), 2), 2048);
  EXPECT_EQ(LoadLong(file.bytes(), 6), 118);
  EXPECT_EQ(LoadWord(file.bytes(), 10), -1);
  EXPECT_EQ(LoadLong(file.bytes(), 16), 0);  // no current record after an open
  EXPECT_EQ(LoadWord(file.bytes(), 32), -1);
  EXPECT_EQ(LoadWord(file.bytes(), 34), -1);
  EXPECT_EQ(LoadLong(file.bytes(), 36), 6);

  IndexContext index;
  index.SetCurrentIndexName("Name");
  EXPECT_EQ(index.bytes()[29], ' ');
  EXPECT_TRUE(index.HasIndex());
  index.SetSeenChangeCount(99);
  index.SetCurElemSeq(5);
  index.SetCurLeaf(3);
  EXPECT_EQ(LoadWord(index.bytes(), 76), 5);
  // Clearing the cursor forgets the place in the index but keeps the chosen index and the change
  // count last seen.
  index.ClearCursor();
  EXPECT_EQ(index.CurrentIndexName(), "Name");
  EXPECT_EQ(index.SeenChangeCount(), 99);
  EXPECT_EQ(index.CurElemSeq(), 0);
  EXPECT_EQ(index.CurLeaf(), 0);
  index.SetCurrentIndexName("");
  EXPECT_FALSE(index.HasIndex());
}

TEST(HandleSlots, AreInUseExactlyWhileTheirFileContextHoldsItsBytes) {
  HandleSlot slot;
  EXPECT_FALSE(slot.InUse());
  // Only the length decides: 47 bytes are not a context, and 48 zero bytes are.
  slot.SavedFileContext.assign(47, 0);
  EXPECT_FALSE(slot.InUse());
  slot.SavedFileContext.assign(48, 0);
  EXPECT_TRUE(slot.InUse());
  slot.LockList[3] = 99;
  slot.LockListCount = 1;
  slot.FileNameOf = "X.DAT";
  slot.Free();
  EXPECT_FALSE(slot.InUse());
  EXPECT_TRUE(slot.SavedFileContext.empty());
  EXPECT_EQ(slot.LockList[3], 0);
  EXPECT_EQ(slot.LockListCount, 0);
}

}  // namespace
}  // namespace zolva

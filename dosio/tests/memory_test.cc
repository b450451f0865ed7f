// Memory moves, fills, peeks, pokes and the record CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dosio/dosio.h"

namespace {

// Checks the byte helpers against known results: checksums of fixed strings, moves and fills on
// small arrays, and integers stored at odd addresses. Crc wraps CrcUpdate, which reads and updates
// the running value through its last argument; a start of 0 begins a new checksum, and an earlier
// result continues it.
int32_t Crc(const std::string& bytes, int32_t start = 0) {
  int32_t crc = start;
  CrcUpdate(bytes.data(), static_cast<int32_t>(bytes.size()), crc);
  return crc;
}

TEST(CrcTest, IsTheStandardCrc32AndChainsOverChunks) {
  EXPECT_EQ(static_cast<uint32_t>(Crc("abc")), 0x352441C2u);
  EXPECT_EQ(static_cast<uint32_t>(Crc("123456789")), 0xCBF43926u);
  EXPECT_EQ(static_cast<uint32_t>(Crc("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  EXPECT_EQ(Crc(""), 0);

  std::string record;
  for (int i = 0; i < 200000; ++i)
    record += static_cast<char>(i * 7 + i / 256);
  int32_t chained = 0;
  // 200000 bytes make three chunks of 65521 and a last one of 3437, which substr cuts short by
  // itself.
  for (size_t at = 0; at < record.size(); at += 65521) {
    std::string chunk = record.substr(at, 65521);
    CrcUpdate(chunk.data(), static_cast<int32_t>(chunk.size()), chained);
  }
  EXPECT_EQ(chained, Crc(record));
  EXPECT_EQ(Crc(record.substr(3), Crc(record.substr(0, 3))), Crc(record));
}

TEST(MemoryTest, MovesInBothDirectionsOverOverlappingAreas) {
  char area[] = "abcdefghij";
  // The source comes first, and the negative count moves 6 bytes from the end down. Copied
  // upwards, the overlap would repeat "ab" instead of keeping "abcdef".
  MemMove(area, area + 2, -6);  // towards higher addresses: the backward copy
  EXPECT_STREQ(area, "ababcdefij");
  char other[] = "abcdefghij";
  MemMove(other + 3, other, 5);
  EXPECT_STREQ(other, "defghfghij");
  MemMove(other, other + 1, 0);
  EXPECT_STREQ(other, "defghfghij");

  char filled[8] = "1234567";
  MemFill(filled + 1, 5, '-');
  EXPECT_STREQ(filled, "1-----7");
  MemFill(filled, 0, 'x');
  EXPECT_EQ(filled[0], '1');
}

TEST(MemoryTest, PeeksAndPokesAreLittleEndianAtAnyAlignment) {
  unsigned char bytes[11] = {};
  PokeLong(bytes + 1, static_cast<int32_t>(0x89ABCDEFu));
  PokeWord(bytes + 6, static_cast<int16_t>(0xFE01));
  PokeByte(bytes + 9, 0x7F);
  // Bytes 0, 5, 8 and 10 are never poked and must stay 0, so a store that is too wide shows up.
  const unsigned char expected[11] = {0, 0xEF, 0xCD, 0xAB, 0x89, 0, 0x01, 0xFE, 0, 0x7F, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof(bytes)), 0);
  EXPECT_EQ(PeekLong(bytes + 1), static_cast<int32_t>(0x89ABCDEFu));
  EXPECT_EQ(PeekWord(bytes + 6), static_cast<int16_t>(0xFE01));
  // Bytes 3 and 4 are the upper half of the long, AB then 89, which read as 0x89AB.
  EXPECT_EQ(PeekWord(bytes + 3), static_cast<int16_t>(0x89AB));
  EXPECT_EQ(PeekByte(bytes + 9), 0x7F);
}

}  // namespace

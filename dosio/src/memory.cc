// Memory moves, fills, peeks and pokes, and the record CRC-32.
#include <array>
#include <cstring>

#include "dosio/dosio.h"

namespace {

// Tables of the reflected IEEE 802.3 polynomial for slicing by eight: table 0 is the classic byte table,
// table k advances a byte that lies k more bytes back, so eight bytes are folded in with eight lookups
// that do not wait on each other (the same CRC as one byte at a time, several times faster).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    tables[0][n] = value;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (size_t k = 1; k < 8; ++k)
      tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
  }
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

}  // namespace

void MemMove(const void* source, void* destination, int32_t count) {
  // A negative count asks for a copy from the last byte backwards, which is what makes a move towards
  // higher addresses within one area safe; memmove is safe in both directions.
  int64_t bytes = count < 0 ? -int64_t{count} : int64_t{count};
  if (bytes == 0) return;
  std::memmove(destination, source, static_cast<size_t>(bytes));
}

void MemFill(void* address, int32_t count, uint8_t value) {
  if (count <= 0) return;
  std::memset(address, value, static_cast<size_t>(count));
}

void PokeByte(void* address, uint8_t value) {
  *static_cast<uint8_t*>(address) = value;
}

void PokeWord(void* address, int16_t value) {
  auto* bytes = static_cast<uint8_t*>(address);
  auto bits = static_cast<uint16_t>(value);
  bytes[0] = static_cast<uint8_t>(bits);
  bytes[1] = static_cast<uint8_t>(bits >> 8);
}

void PokeLong(void* address, int32_t value) {
  auto* bytes = static_cast<uint8_t*>(address);
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint8_t PeekByte(const void* address) {
  return *static_cast<const uint8_t*>(address);
}

int16_t PeekWord(const void* address) {
  const auto* bytes = static_cast<const uint8_t*>(address);
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int32_t PeekLong(const void* address) {
  const auto* bytes = static_cast<const uint8_t*>(address);
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i)
    bits = (bits << 8) | bytes[i];
  return static_cast<int32_t>(bits);
}

void CrcUpdate(const void* address, int32_t length, int32_t& crc) {
  uint32_t value = ~static_cast<uint32_t>(crc);
  const auto* bytes = static_cast<const uint8_t*>(address);
  const auto& t = kCrcTables;
  int32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    // Bytes are taken one by one (little-endian order by construction), never through a wider load.
    const uint32_t low = value ^ (uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 |
                                  uint32_t{bytes[i + 2]} << 16 | uint32_t{bytes[i + 3]} << 24);
    value = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][bytes[i + 4]] ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
  }
  for (; i < length; ++i)
    value = t[0][(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  crc = static_cast<int32_t>(~value);
}

// Memory moves, fills, peeks and pokes, and the record CRC-32.
#include <array>
#include <cstring>

#include "dosio/dosio.h"

namespace {

// The 256-entry table of the reflected IEEE 802.3 polynomial.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t value = n;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[n] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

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
  for (int32_t i = 0; i < length; ++i)
    value = kCrcTable[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  crc = static_cast<int32_t>(~value);
}

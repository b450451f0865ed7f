// Little-endian byte output for the file encoders.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kova::tools {

// Appends bytes to one growing vector and splits the wider integers by shifts, low byte first, so
// the order does not depend on the host.
class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Text(std::string_view s) {
    for (char c : s)
      U8(static_cast<uint8_t>(c));
  }
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  size_t size() const { return bytes_.size(); }
  // Writable on purpose: EncodeKvih appends a finished block through it, and the encoders move the
  // result out.
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kova::tools

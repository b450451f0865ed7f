/*
 * Converts between memory and the on-disk layout where more than a single load or store is needed:
 * padded text, fresh blocks, key segments and the lengths of field types. Text is cut or padded on
 * the way out and trimmed on the way in.
 */
#include "isam/format/format.h"

#include <algorithm>
#include <cstring>

namespace zolva {

void StoreText(std::span<uint8_t> b, size_t at, size_t width, std::string_view text, char pad) {
  // Text longer than the field is cut without an error; this also keeps width - n from wrapping
  // below zero.
  size_t n = std::min(width, text.size());
  std::copy_n(text.begin(), n, b.begin() + static_cast<std::ptrdiff_t>(at));
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at + n), width - n, static_cast<uint8_t>(pad));
}

std::string_view StripTrailing(std::string_view text) {
  size_t end = text.size();
  // Eight bytes at a time while they are all blanks or NULs (a byte is 0x20 or 0 exactly when it has no
  // bit outside 0x20): names and texts are padded to fields of 20 to 64 bytes.
  while (end >= 8) {
    uint64_t word = 0;
    // Copying avoids an unaligned read, and byte order doesn't matter since the mask is the same
    // in every byte.
    std::memcpy(&word, text.data() + end - 8, 8);
    if ((word & ~0x2020202020202020ull) != 0) break;
    end -= 8;
  }
  // Finishes what the word loop left: "AB" padded to 20 bytes shrinks to 12, then 4, and here to
  // 2.
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0'))
    --end;
  return text.substr(0, end);
}

std::string_view LoadText(std::span<const uint8_t> b, size_t at, size_t width) {
  std::string_view raw(reinterpret_cast<const char*>(b.data() + at), width);
  // The result points into b, so it's valid only as long as that buffer is alive and unchanged.
  return StripTrailing(raw);
}

void FormatFreshBlock(std::span<uint8_t> block, int32_t number) {
  std::fill(block.begin(), block.end(), uint8_t{0});
  StoreWord(block, block_header::kType, TypeCode(BlockType::kFree));
  StoreLong(block, block_header::kLink, number);
}

int32_t FixedFieldLength(int16_t type) {
  switch (type) {
    case 0:
      return -1;
    case 3:
    case 5:
    case 6:
    case 11:
      return 4;
    case 4:
      return 2;
    case 7:
    case 9:
    case 12:
    case 13:
      return 8;
    case 8:
    case 10:
      return 10;
    // Codes outside 0..15 also land here, so a 0 doesn't prove that the type is valid.
    default:  // 1, 2, 14, 15: the creator gives the length
      return 0;
  }
}

KeySegment DecodeKeySegment(std::span<const uint8_t> b, size_t at) {
  KeySegment s;
  s.SegOffset = LoadLong(b, at + key_segment::kOffset);
  s.SegLength = LoadLong(b, at + key_segment::kLength);
  s.SegType = LoadWord(b, at + key_segment::kType);
  s.SegDescending = LoadWord(b, at + key_segment::kDescending);
  s.SegFixed = LoadWord(b, at + key_segment::kFixed);
  return s;
}

void EncodeKeySegment(std::span<uint8_t> b, size_t at, const KeySegment& segment) {
  StoreLong(b, at + key_segment::kOffset, segment.SegOffset);
  StoreLong(b, at + key_segment::kLength, segment.SegLength);
  StoreWord(b, at + key_segment::kType, segment.SegType);
  StoreWord(b, at + key_segment::kDescending, segment.SegDescending);
  StoreWord(b, at + key_segment::kFixed, segment.SegFixed);
  // Clears the last two bytes, so that all 16 are defined whatever the buffer held before.
  StoreWord(b, at + key_segment::kUnused, 0);
}

}  // namespace zolva

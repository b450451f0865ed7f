// One key segment of an index, as the library holds it in memory (decoded from the 16-byte on-disk
// segment of an index directory entry by the format module).
#pragma once

#include <cstdint>

namespace zolva {

struct KeySegment {
  int32_t SegOffset = 0;      // offset of the bytes in the record
  int32_t SegLength = 0;      // number of bytes
  int16_t SegType = 0;        // comparison type 1..15 (the field type codes)
  int16_t SegDescending = 0;  // nonzero: this segment sorts in descending order
  int16_t SegFixed = 0;       // nonzero: the segment may not change in an update
};

// At most this many segments fit a directory entry of the largest block size; the library keeps the
// current index's segments in an array of this size.
inline constexpr int kMaxKeySegments = (65024 - 10 - 64) / 16;

}  // namespace zolva

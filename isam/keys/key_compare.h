// Keys of an index and the typed comparison that orders them.
//
// A key is the concatenation of its segments' record bytes, stored exactly as cut out of the record; its
// order comes only from the comparison type of each segment. Every tree search compares keys in place
// (in the block buffer, against the search key), so nothing here allocates or copies.
//
// Comparison types (the field type codes) and the bytes each compares:
//
//   TYPE    BYTES    ORDER
//   0       -        always equal (not a key type)
//   1       length   unsigned little-endian integer
//   2, 3    length   signed little-endian integer (two's complement)
//   4       2        signed 16-bit integer
//   5       4        signed 32-bit integer
//   6       4        IEEE single: numeric order, -0 before +0, NaNs placed by their bits
//   7       8        IEEE double: as type 6
//   8..11   4        Microsoft Binary Format single: byte 3 exponent (bias 129), bit 7 of byte 2 the
//                    sign, the rest of byte 2 and bytes 1, 0 the mantissa; compared by sign, then
//                    exponent byte, then mantissa bits, the last two reversed for two negatives (so
//                    the exponent-0 patterns stay distinct: 00 00 80 00 < 00 00 00 00 < 01 00 00 00)
//   12      8        Microsoft Binary Format double: byte 7 exponent, bit 7 of byte 6 the sign, as 8..11
//   13      8        signed 64-bit integer
//   14      length   text, bytes as unsigned values from the first onwards
//   15      length   text with the ASCII letters a-z folded to A-Z
//   >15, <0 -        the first run is reported greater
//
// Types 4-13 compare their fixed byte count whatever the segment length (a 10-byte field of type 8
// compares its first 4 bytes). A run shorter than its type's fixed count is never read past its end:
// such a segment compares as equal (IsValidKeySegment refuses it for an index).
#pragma once

#include <cstdint>

#include "isam/format/key_segment.h"

namespace zolva {

// Highest comparison type an index segment may have (types 1..15 are key types).
inline constexpr int16_t kMaxKeyType = 15;

// True for the types an index segment may have: 1..15.
bool IsValidKeyType(int16_t type);

// The fixed number of bytes that types 4..13 compare (2, 4 or 8); 0 for the types that compare the
// whole run (1, 2, 3, 14, 15) and for the others.
int32_t FixedKeyTypeWidth(int16_t type);

// True when the segment can be part of an index over records of recordLength bytes: a key type, a
// length of at least one byte and at least the fixed count of its type, and a byte range inside the
// record.
bool IsValidKeySegment(const KeySegment& segment, int32_t recordLength);

// Sign of a - b for two runs of `length` bytes of one segment type: -1, 0 or 1.
int TypedCompare(const uint8_t* a, const uint8_t* b, int32_t length, int16_t type);

// Length of a key of these segments: the sum of the segment lengths (a negative length counts as 0).
// Returns -1 when the sum does not fit 32 bits.
int32_t KeyLength(const KeySegment* segments, int count);

// Cuts a key out of a record: the bytes of each segment, in segment order, end to end. The caller has
// checked that every segment lies inside the record and that key holds KeyLength bytes.
void BuildKey(const uint8_t* record, const KeySegment* segments, int count, uint8_t* key);

// Compares two keys of these segments. The result is 0 when they are equal, otherwise its sign is that
// of the first segment that differs (negated for a descending segment). Its magnitude is 1, or
// 10 * (i + 1) + 1 when segment i is the first differing segment marked SegFixed (segment i may lie after
// the one that decided the sign): an update refuses a change whose comparison exceeds 1 in magnitude.
int CompareKeys(const uint8_t* a, const uint8_t* b, const KeySegment* segments, int count);

}  // namespace zolva

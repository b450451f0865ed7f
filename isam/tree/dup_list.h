// Duplicate lists of the session's index: the record positions of the records whose key already occupies a
// leaf entry. A list is a chain of elements (ElemNext forwards, ElemPrev backwards; the first element's
// ElemPrev is the index's directory-entry position); each element is a packed array of record positions
// in a pool block (type 8) of the index, new positions at its front. The data areas of the elements in
// one block lie end to end from the start of the block's data area in ElemData order; the block's unused
// byte count says where they end (BlockSize - unused).
//
// Every element position read from the file is checked before it is used (a pool block of the file, a
// descriptor cell of it, a data range inside the used part of the data area), and every walk along
// ElemNext is bounded by the number of blocks in the file: a damaged list is -16, never a stray read or
// write or an endless loop.
#pragma once

#include <cstdint>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// One element descriptor as read from the file, with its block's unused-byte count.
struct DupElement {
  BlockPos pos = 0;
  int32_t prev = 0;
  int32_t next = 0;
  int32_t data = 0;
  int32_t bytes = 0;
  int32_t crc = 0;
  int32_t total = 0;
  int16_t seq = 0;
  int32_t block_unused = 0;
};

// The pool-block geometry of the session's file: D descriptors, the data area from DataStart to the end of
// the block. -16 when the header's descriptor count leaves no data area.
[[nodiscard]] int16_t PoolGeometry(const Session& s, int32_t& descriptors, int32_t& data_start);

// Reads and checks the element at pos (straight from the file): -16 unless pos is an in-use descriptor of
// a pool block of the file whose data lies in the used part of the block's data area.
[[nodiscard]] int16_t ReadDupElement(const Session& s, BlockPos pos, DupElement& element);

// The longest walk along a list: every element of a well-formed list lies in a block of its own.
int32_t MaxListElements(const Session& s);

// Finds record `target` in the list that starts at head: the element and the byte offset of the position
// in its data. -254 for head 0 or a position that is not in the list; -16 for a zero position or a damaged
// list.
[[nodiscard]] int16_t FindInDupList(const Session& s, BlockPos head, BlockPos target, BlockPos& elem_pos,
                                    int32_t& byte_offset);

// Adds record `target` to the list (creating it when head is 0, which then receives the new element). The
// position goes to the front of the first element whose block has 4 unused bytes; when none has, a new
// element in a new pool block is linked behind the last one.
[[nodiscard]] int16_t AddToDupList(const Session& s, BlockPos& head, BlockPos target);

// Removes record `target` from the list; an element left empty is freed and unlinked (head becomes the next
// element, or 0 when the list is gone) and the elements after it are numbered again.
[[nodiscard]] int16_t RemoveFromDupList(const Session& s, BlockPos& head, BlockPos target);

// A pool block of the session's index with at least `needed` unused bytes and a free descriptor (walking
// the index's block list from its last block), or a new one; on success the block is in BlockBuffer and
// number and offset are its free descriptor's (FindFreeDescriptor).
[[nodiscard]] int16_t FindPoolSpace(const Session& s, int32_t needed, int32_t& block, int32_t& number,
                                    int32_t& offset);

// Allocates a block, puts it at the end of the index's block list as a pool block and formats it.
[[nodiscard]] int16_t NewPoolBlock(const Session& s, int32_t& block);

// Reads the pool block into BlockBuffer and finds its first free descriptor: number and offset, number -1
// when every descriptor is in use. -16 when the block is not a pool block of the file.
[[nodiscard]] int16_t FindFreeDescriptor(const Session& s, int32_t block, int32_t& number, int32_t& offset);

}  // namespace zolva

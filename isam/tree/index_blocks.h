// The block list of the current index: every node and pool block of the index, doubly linked through the
// block offsets 2 (previous) and 6 (next), with its ends in the directory entry (LastIndexBlock at +43,
// FirstIndexBlock at +47). The list keeps no count.
#pragma once

#include <cstdint>

namespace zolva {

// Puts block at the end of the index's block list (link_flag nonzero) or takes it off, and writes the
// type word. -11 for a type other than 6, 7, 8; -16 for a block outside 1..65535 or the file; -19 when a
// block to take off is on no list (or its neighbours do not point back at it).
int16_t LinkIndexBlock(int32_t block, int16_t type, int16_t link_flag);

// Under the header lock: allocates a block and links it into the index's block list with the type; a
// block that cannot be linked is released again.
int16_t AllocateIndexBlock(int16_t type, int32_t& block);

// Under the header lock: takes block off the index's block list and releases it to the free list.
int16_t ReleaseIndexBlock(int32_t block, int16_t type);

}  // namespace zolva

// The block list of the session's index: every node and pool block of the index, doubly linked through the
// block offsets 2 (previous) and 6 (next), with its ends in the directory entry (LastIndexBlock at +43,
// FirstIndexBlock at +47). The list keeps no count.
//
// The order of the list means nothing to the tree, and this library keeps one of its own: the pool blocks
// that can take a new duplicate list (a free descriptor and room for a position) stay at the end, every
// other block goes to the front. New nodes are put at the front, new pool blocks at the end; a pool block
// that can no longer take a list moves to the front, and one that can take four again (all its
// descriptors, when it has fewer) moves to the end: a block waits for a few freed descriptors, so that
// its relink serves several lists (up to three descriptors of a block wait unused meanwhile). So the
// search for room for a new list looks at the last block only, at any size of the file. A program that
// keeps no such order may leave another block last; the search then makes a new pool block, which costs
// room but nothing else.
#pragma once

#include <cstdint>

namespace zolva {

struct Session;

// Puts block at the end of the index's block list (link_flag nonzero) or takes it off, and writes the
// type word. -11 for a type other than 6, 7, 8; -16 for a block outside 1..65535 or the file; -19 when a
// block to take off is on no list (or its neighbours do not point back at it).
[[nodiscard]] int16_t LinkIndexBlock(const Session& s, int32_t block, int16_t type, int16_t link_flag);

// Under the header lock: allocates a block and links it into the index's block list with the type (a
// node at the front, a pool block at the end); a block that cannot be linked is released again.
[[nodiscard]] int16_t AllocateIndexBlock(const Session& s, int16_t type, int32_t& block);

// Under the header lock: takes block off the index's block list and releases it to the free list.
[[nodiscard]] int16_t ReleaseIndexBlock(const Session& s, int32_t block, int16_t type);

// Moves a block of the index's list to its front or (to_end) its end.
[[nodiscard]] int16_t MoveIndexBlock(const Session& s, int32_t block, int16_t type, bool to_end);

}  // namespace zolva

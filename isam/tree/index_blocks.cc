/*
 * Maintains the doubly linked list of blocks belonging to the selected index. Allocating takes a
 * fresh block and links it, releasing unlinks before freeing, and moving unlinks and then links
 * again at the chosen end. These three hold the header lock throughout, while the linking helpers
 * take none themselves. The links and list ends live in the file, and CurFirstBlock and
 * CurLastBlock are reread from it after changes.
 */
#include "isam/tree/index_blocks.h"

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"

namespace zolva {

[[nodiscard]] int16_t LinkIndexBlock(const Session& s, int32_t block, int16_t type, int16_t link_flag) {
  if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode) &&
      type != TypeCode(BlockType::kDupPool)) {
    return kZvBadBlockType;
  }
  const DoubleList list{IndexEntryFieldPosition(s, index_entry::kLastIndexBlock), -1};
  int16_t rc = LinkDoubleListBlock(s, block, type, link_flag, kNoLock, list);
  // The ends are reread even when linking failed, so the session's copies follow the file; the
  // link's own status still takes precedence.
  const int16_t ends = ReadIndexListEnds(s);
  return rc != kZvOk ? rc : ends;
}

namespace {

// Puts a block that is on no list at the front of the index's block list: its previous link 0, its next
// link the old first block (whose previous link becomes the block), and the type word.
[[nodiscard]] int16_t PutAtFront(const Session& s, int32_t block, int16_t type) {
  const int16_t dos = s.Dos();
  const int32_t block_size = s.BlockSize();
  int16_t rc = ReadIndexListEnds(s);
  if (rc != kZvOk) return rc;
  const int32_t first = s.Current.CurFirstBlock;
  // Going on would make the block its own next link, and a walk along the list would never end.
  if (first == block)
    return Corrupt(kZvListInconsistent, block, "the block is first on the index's list already");
  if (first != 0 && !BlockInFile(s, first)) {
    return Corrupt(kZvBadBlock, BlockOfPos(s.Current.IndexEntryPos),
                   "the index's first block " + std::to_string(first) + " is outside the file");
  }
  const int64_t at = BlockFilePosition(block, block_size);
  if ((rc = WriteFileLong(dos, at + pool_block::kPrevBlock, 0)) != kZvOk) return rc;
  if ((rc = WriteFileLong(dos, at + pool_block::kNextBlock, first)) != kZvOk) return rc;
  // With list 5, 9 and block 7, 7 gets links 0 and 5, 5 points back to 7, and the last block stays
  // 9. In an empty list the block becomes the last one too.
  if (first != 0) {
    rc = WriteFileLong(dos, BlockFilePosition(first, block_size) + pool_block::kPrevBlock, block);
  } else {
    rc = WriteFileLong(dos, IndexEntryFieldPosition(s, index_entry::kLastIndexBlock), block);
  }
  if (rc != kZvOk) return rc;
  if ((rc = WriteFileLong(dos, IndexEntryFieldPosition(s, index_entry::kFirstIndexBlock), block)) != kZvOk) {
    return rc;
  }
  if ((rc = WriteFileWord(dos, at, type)) != kZvOk) return rc;
  return ReadIndexListEnds(s);
}

[[nodiscard]] int16_t LinkByKind(const Session& s, int32_t block, int16_t type) {
  return type == TypeCode(BlockType::kDupPool) ? LinkIndexBlock(s, block, type, 1)
                                               : PutAtFront(s, block, type);
}

}  // namespace

[[nodiscard]] int16_t MoveIndexBlock(const Session& s, int32_t block, int16_t type, bool to_end) {
  int16_t rc = LockHeader(s);
  if (rc != kZvOk) return rc;
  // PutAtFront needs a block that is on no list; without this step, a block already first would be
  // refused there.
  rc = LinkIndexBlock(s, block, type, 0);
  if (rc == kZvOk) rc = to_end ? LinkIndexBlock(s, block, type, 1) : PutAtFront(s, block, type);
  UnlockHeader(s);
  return rc;
}

[[nodiscard]] int16_t AllocateIndexBlock(const Session& s, int16_t type, int32_t& block) {
  // The caller sees 0 on every failure, since the number is handed over only once the block is
  // linked.
  block = 0;
  int16_t rc = LockHeader(s);
  if (rc != kZvOk) return rc;
  int32_t fresh = 0;
  rc = AllocateBlock(s, fresh);
  if (rc == kZvOk) {
    rc = LinkByKind(s, fresh, type);
    // The link's status is the one reported; the block goes back to the free list as best it can.
    if (rc != kZvOk)
      static_cast<void>(ReleaseBlock(s, fresh));
    else
      block = fresh;
  }
  UnlockHeader(s);
  return rc;
}

[[nodiscard]] int16_t ReleaseIndexBlock(const Session& s, int32_t block, int16_t type) {
  int16_t rc = LockHeader(s);
  if (rc != kZvOk) return rc;
  rc = LinkIndexBlock(s, block, type, 0);
  // Freed only after a successful unlink, so a block still on the index's list never reaches the
  // free list.
  if (rc == kZvOk) rc = ReleaseBlock(s, block);
  UnlockHeader(s);
  return rc;
}

}  // namespace zolva

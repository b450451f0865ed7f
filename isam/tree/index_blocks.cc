#include "isam/tree/index_blocks.h"
#include "isam/storage/session.h"

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/file_io.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"

namespace zolva {

[[nodiscard]] int16_t LinkIndexBlock(int32_t block, int16_t type, int16_t link_flag) {
  if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode) &&
      type != TypeCode(BlockType::kDupPool)) {
    return kZvBadBlockType;
  }
  const DoubleList list{IndexEntryFieldPosition(index_entry::kLastIndexBlock), -1};
  int16_t rc = LinkDoubleListBlock(SelectedSession(), block, type, link_flag, kNoLock, list);
  const int16_t ends = ReadIndexListEnds();
  return rc != kZvOk ? rc : ends;
}

namespace {

// Puts a block that is on no list at the front of the index's block list: its previous link 0, its next
// link the old first block (whose previous link becomes the block), and the type word.
[[nodiscard]] int16_t PutAtFront(int32_t block, int16_t type) {
  const int16_t dos = Lib().File.DosHandle();
  const int32_t block_size = Lib().File.FileBlockSize();
  int16_t rc = ReadIndexListEnds();
  if (rc != kZvOk) return rc;
  const int32_t first = Lib().Current.CurFirstBlock;
  if (first == block) return kZvListInconsistent;
  if (first != 0 && !BlockInFile(first)) return kZvBadBlock;
  const int64_t at = BlockFilePosition(block, block_size);
  if ((rc = WriteFileLong(dos, at + pool_block::kPrevBlock, 0)) != kZvOk) return rc;
  if ((rc = WriteFileLong(dos, at + pool_block::kNextBlock, first)) != kZvOk) return rc;
  if (first != 0) {
    rc = WriteFileLong(dos, BlockFilePosition(first, block_size) + pool_block::kPrevBlock, block);
  } else {
    rc = WriteFileLong(dos, IndexEntryFieldPosition(index_entry::kLastIndexBlock), block);
  }
  if (rc != kZvOk) return rc;
  if ((rc = WriteFileLong(dos, IndexEntryFieldPosition(index_entry::kFirstIndexBlock), block)) != kZvOk) {
    return rc;
  }
  if ((rc = WriteFileWord(dos, at, type)) != kZvOk) return rc;
  return ReadIndexListEnds();
}

[[nodiscard]] int16_t LinkByKind(int32_t block, int16_t type) {
  return type == TypeCode(BlockType::kDupPool) ? LinkIndexBlock(block, type, 1) : PutAtFront(block, type);
}

}  // namespace

[[nodiscard]] int16_t MoveIndexBlock(int32_t block, int16_t type, bool to_end) {
  int16_t rc = LockHeader();
  if (rc != kZvOk) return rc;
  rc = LinkIndexBlock(block, type, 0);
  if (rc == kZvOk) rc = to_end ? LinkIndexBlock(block, type, 1) : PutAtFront(block, type);
  UnlockHeader();
  return rc;
}

[[nodiscard]] int16_t AllocateIndexBlock(int16_t type, int32_t& block) {
  block = 0;
  int16_t rc = LockHeader();
  if (rc != kZvOk) return rc;
  int32_t fresh = 0;
  rc = AllocateBlock(SelectedSession(), fresh);
  if (rc == kZvOk) {
    rc = LinkByKind(fresh, type);
    // The link's status is the one reported; the block goes back to the free list as best it can.
    if (rc != kZvOk)
      static_cast<void>(ReleaseBlock(SelectedSession(), fresh));
    else
      block = fresh;
  }
  UnlockHeader();
  return rc;
}

[[nodiscard]] int16_t ReleaseIndexBlock(int32_t block, int16_t type) {
  int16_t rc = LockHeader();
  if (rc != kZvOk) return rc;
  rc = LinkIndexBlock(block, type, 0);
  if (rc == kZvOk) rc = ReleaseBlock(SelectedSession(), block);
  UnlockHeader();
  return rc;
}

}  // namespace zolva

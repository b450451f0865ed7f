#include "isam/tree/index_blocks.h"

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"

namespace zolva {

int16_t LinkIndexBlock(int32_t block, int16_t type, int16_t link_flag) {
  if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode) &&
      type != TypeCode(BlockType::kDupPool)) {
    return kZvBadBlockType;
  }
  const DoubleList list{IndexEntryFieldPosition(index_entry::kLastIndexBlock), -1};
  int16_t rc = LinkDoubleListBlock(block, type, link_flag, kNoLock, list);
  const int16_t ends = ReadIndexListEnds();
  return rc != kZvOk ? rc : ends;
}

int16_t AllocateIndexBlock(int16_t type, int32_t& block) {
  block = 0;
  int16_t rc = LockHeader();
  if (rc != kZvOk) return rc;
  int32_t fresh = 0;
  rc = AllocateBlock(fresh);
  if (rc == kZvOk) {
    rc = LinkIndexBlock(fresh, type, 1);
    if (rc != kZvOk)
      ReleaseBlock(fresh);
    else
      block = fresh;
  }
  UnlockHeader();
  return rc;
}

int16_t ReleaseIndexBlock(int32_t block, int16_t type) {
  int16_t rc = LockHeader();
  if (rc != kZvOk) return rc;
  rc = LinkIndexBlock(block, type, 0);
  if (rc == kZvOk) rc = ReleaseBlock(block);
  UnlockHeader();
  return rc;
}

}  // namespace zolva

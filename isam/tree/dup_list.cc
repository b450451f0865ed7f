#include "isam/tree/dup_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_blocks.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_node.h"

namespace zolva {

namespace {

constexpr int32_t kPositionBytes = 4;

// What a duplicate list walk that never ends reports: it has more elements than the file has blocks.
constexpr const char* kListTooLong = "a duplicate list is longer than the file";
constexpr const char* kBadUnused = "the pool block's unused byte count is impossible";

std::string PositionText(BlockPos pos) {
  return std::to_string(BlockOfPos(pos)) + ":" + std::to_string(OffsetOfPos(pos));
}

int64_t PosInFile(const Session& s, BlockPos pos, size_t field) {
  return FilePositionOf(pos, s.BlockSize()) + static_cast<int64_t>(field);
}

int32_t ElementCrc(const uint8_t* data, int32_t bytes) {
  int32_t crc = 0;
  CrcUpdate(data, bytes, crc);
  return crc;
}

// The descriptors a change of a pool block rewrote, first to last.
struct TouchedDescriptors {
  int32_t first = -1;
  int32_t last = -1;
  void Add(int32_t k) {
    first = first < 0 ? k : std::min(first, k);
    last = std::max(last, k);
  }
  void AddAt(int32_t offset) { Add((offset - DescriptorOffset(0)) / static_cast<int32_t>(element::kSize)); }
};

// Data offsets of the in-use descriptors above `data` move by delta when the bytes above it move.
void AdjustDataOffsets(std::span<uint8_t> block, int32_t descriptors, int32_t data, int32_t delta,
                       TouchedDescriptors& touched) {
  for (int32_t k = 0; k < descriptors; ++k) {
    const auto at = static_cast<size_t>(DescriptorOffset(k));
    if (LoadLong(block, at + element::kPrev) == 0) continue;
    const int32_t other = LoadLong(block, at + element::kData);
    if (other > data) {
      StoreLong(block, at + element::kData, other + delta);
      touched.Add(k);
    }
  }
}

// Writes the pool block in BlockBuffer back after a change of its unused byte count, of the descriptors
// `touched` and of its data bytes [data_from, data_to): only those bytes are handed to the write batch
// (as a node change's are), so the rest of the block is neither compared nor written.
[[nodiscard]] int16_t WritePoolChange(const Session& s, int32_t block, const TouchedDescriptors& touched,
                                      int32_t data_from, int32_t data_to) {
  NodeChange change;
  change.Add(pool_block::kUnusedBytes, pool_block::kUnusedBytes + 4);
  if (touched.first >= 0)
    change.Add(static_cast<size_t>(DescriptorOffset(touched.first)),
               static_cast<size_t>(DescriptorOffset(touched.last + 1)));
  change.Add(static_cast<size_t>(data_from), static_cast<size_t>(data_to));
  return WriteNodeChange(s, block, change);
}

void StoreDescriptor(std::span<uint8_t> block, int32_t offset, const DupElement& e) {
  const auto at = static_cast<size_t>(offset);
  std::fill(block.begin() + offset, block.begin() + offset + static_cast<int32_t>(element::kSize),
            uint8_t{0});
  StoreLong(block, at + element::kPrev, e.prev);
  StoreLong(block, at + element::kNext, e.next);
  StoreLong(block, at + element::kData, e.data);
  StoreLong(block, at + element::kBytes, e.bytes);
  StoreLong(block, at + element::kCrc, e.crc);
  StoreLong(block, at + element::kTotal, e.total);
  StoreWord(block, at + element::kSeq, e.seq);
}

// Writes ElemSeq = first_seq, first_seq + 1, ... into the elements from `from` to the end of the list.
[[nodiscard]] int16_t RenumberFrom(const Session& s, BlockPos from, int16_t first_seq) {
  BlockPos at = from;
  int16_t seq = first_seq;
  for (int32_t n = 0; at != 0; ++n) {
    if (n > MaxListElements(s)) return Corrupt(kZvBadBlock, BlockOfPos(at), kListTooLong);
    DupElement e;
    int16_t rc = ReadDupElement(s, at, e);
    if (rc != kZvOk) return rc;
    if (e.seq != seq) {
      rc = WriteFileWord(s.Dos(), PosInFile(s, at, element::kSeq), seq);
      if (rc != kZvOk) return rc;
    }
    ++seq;
    at = e.next;
  }
  return kZvOk;
}

// How many new lists the pool block could take: its free descriptors, bounded by its room for one
// position each.
int32_t NewListRoom(std::span<const uint8_t> block, int32_t descriptors) {
  const int32_t by_bytes = std::max(LoadLong(block, pool_block::kUnusedBytes), 0) / kPositionBytes;
  int32_t free = 0;
  for (int32_t k = 0; k < descriptors && free < by_bytes; ++k) {
    const auto at = static_cast<size_t>(DescriptorOffset(k)) + element::kPrev;
    if (at + 4 <= block.size() && LoadLong(block, at) == 0) ++free;
  }
  return free;
}

// A pool block that has filled up sits among the other blocks of the index's list until it can take this
// many new lists again (all its descriptors, when it has fewer). Taking it back to the end for every
// descriptor freed would cost a relink of it and its neighbours (the blocks around it, at a random place
// in the list, are seldom among the copies: two reads and three writes of blocks the operation has no
// other business with) for one list; so it waits for a few, and up to three descriptors of a block wait
// unused meanwhile.
constexpr int32_t kListsToReturn = 4;

// Keeps the order of the index's block list (isam/tree/index_blocks.h) after positions left a pool
// block: one whose room for new lists has just reached kListsToReturn goes to the end (unless it is
// last already).
[[nodiscard]] int16_t KeepPoolOrder(const Session& s, int32_t block, int32_t descriptors, int32_t room_before,
                                    int32_t room_now) {
  const int32_t wanted = std::min(kListsToReturn, descriptors);
  if (room_before >= wanted || room_now < wanted) return kZvOk;
  if (const int16_t rc = ReadIndexListEnds(s); rc != kZvOk) return rc;
  if (s.Current.CurLastBlock == block) return kZvOk;
  return MoveIndexBlock(s, block, TypeCode(BlockType::kDupPool), true);
}

// Pool blocks at the end of the list that cannot take a new list are moved to the front when the search
// meets them, at most this many in one search (each search fills at most one).
constexpr int kFullBlocksMovedPerSearch = 4;

}  // namespace

[[nodiscard]] int16_t PoolGeometry(const Session& s, int32_t& descriptors, int32_t& data_start) {
  descriptors = s.File.FileDescriptors();
  data_start = 0;
  if (descriptors < 1 || descriptors > s.BlockSize() / static_cast<int32_t>(element::kSize) ||
      PoolDataStart(descriptors) + kPositionBytes > s.BlockSize()) {
    return Corrupt(
        kZvBadBlock, 0,
        "the header's DescriptorsPerBlock " + std::to_string(descriptors) + " does not fit a block");
  }
  data_start = PoolDataStart(descriptors);
  return kZvOk;
}

int32_t MaxListElements(const Session& s) {
  return CurrentFileBlocks(s);
}

[[nodiscard]] int16_t ReadDupElement(const Session& s, BlockPos pos, DupElement& e) {
  e = DupElement{};
  int32_t descriptors = 0;
  int32_t data_start = 0;
  int16_t rc = PoolGeometry(s, descriptors, data_start);
  if (rc != kZvOk) return rc;
  const int32_t block = BlockOfPos(pos);
  const int32_t offset = OffsetOfPos(pos);
  const int32_t rel = offset - static_cast<int32_t>(pool_block::kDescriptors);
  if (!BlockInFile(s, block) || rel < 0 || rel % static_cast<int32_t>(element::kSize) != 0 ||
      rel / static_cast<int32_t>(element::kSize) >= descriptors) {
    return Corrupt(kZvBadBlock, block,
                   "a duplicate list element " + PositionText(pos) + " is not a descriptor");
  }
  std::array<uint8_t, pool_block::kDescriptors> head{};
  rc = ReadFileBytes(s.Dos(), BlockFilePosition(block, s.BlockSize()), head);
  if (rc != kZvOk) return rc;
  std::array<uint8_t, element::kSize> d{};
  rc = ReadFileBytes(s.Dos(), PosInFile(s, pos, 0), d);
  if (rc != kZvOk) return rc;
  e.pos = pos;
  e.block_unused = LoadLong(head, pool_block::kUnusedBytes);
  e.prev = LoadLong(d, element::kPrev);
  e.next = LoadLong(d, element::kNext);
  e.data = LoadLong(d, element::kData);
  e.bytes = LoadLong(d, element::kBytes);
  e.crc = LoadLong(d, element::kCrc);
  e.total = LoadLong(d, element::kTotal);
  e.seq = LoadWord(d, element::kSeq);
  const int64_t used_end = static_cast<int64_t>(s.BlockSize()) - e.block_unused;
  if (LoadWord(head, block_header::kType) != TypeCode(BlockType::kDupPool) || e.prev == 0 ||
      e.block_unused < 0 || used_end < data_start || e.data < data_start || e.bytes < 0 ||
      e.bytes % kPositionBytes != 0 || e.data > used_end - e.bytes) {
    return Corrupt(kZvBadBlock, block, "the duplicate list element " + PositionText(pos) + " is damaged");
  }
  return kZvOk;
}

[[nodiscard]] int16_t FindInDupList(const Session& s, BlockPos head, BlockPos target, BlockPos& elem_pos,
                                    int32_t& byte_offset) {
  elem_pos = 0;
  byte_offset = 0;
  if (head == 0) return kZvInvalid;
  std::vector<uint8_t> data;
  BlockPos at = head;
  for (int32_t n = 0; at != 0; ++n) {
    if (n > MaxListElements(s)) return Corrupt(kZvBadBlock, BlockOfPos(at), kListTooLong);
    DupElement e;
    int16_t rc = ReadDupElement(s, at, e);
    if (rc != kZvOk) return rc;
    data.resize(static_cast<size_t>(e.bytes));
    rc = ReadFileBytes(s.Dos(), BlockFilePosition(BlockOfPos(at), s.BlockSize()) + e.data, data);
    if (rc != kZvOk) return rc;
    for (int32_t i = 0; i < e.bytes; i += kPositionBytes) {
      const int32_t pos = LoadLong(data, static_cast<size_t>(i));
      if (pos == 0) return Corrupt(kZvBadBlock, BlockOfPos(at), "a duplicate list holds record position 0");
      if (pos == target) {
        elem_pos = at;
        byte_offset = i;
        return kZvOk;
      }
    }
    at = e.next;
  }
  return kZvInvalid;
}

[[nodiscard]] int16_t FindFreeDescriptor(const Session& s, int32_t block, int32_t& number, int32_t& offset) {
  number = -1;
  offset = 0;
  int32_t descriptors = 0;
  int32_t data_start = 0;
  int16_t rc = PoolGeometry(s, descriptors, data_start);
  if (rc != kZvOk) return rc;
  if (!BlockInFile(s, block))
    return Corrupt(kZvBadBlock, block, "a pool block " + std::to_string(block) + " is outside the file");
  // The descriptors are scanned in the block's copy when there is one; the block is read into BlockBuffer
  // when one is free (its caller starts the new list there) or when there is no copy.
  std::span<const uint8_t> b = CachedBlockView(s.Dos(), block);
  const bool in_copy = b.size() == static_cast<size_t>(s.BlockSize());
  if (!in_copy) {
    if ((rc = TransferBlock(s, block, 1, kNoLock)) != kZvOk) return rc;
    b = NodeBuffer(s);
  }
  if (LoadWord(b, block_header::kType) != TypeCode(BlockType::kDupPool))
    return Corrupt(kZvBadBlock, block, "the block is not a duplicate pool block");
  for (int32_t k = 0; k < descriptors; ++k) {
    if (static_cast<size_t>(DescriptorOffset(k)) + element::kPrev + 4 > b.size())
      return Corrupt(kZvBadBlock, block, "the pool block's descriptors do not fit it");
    if (LoadLong(b, static_cast<size_t>(DescriptorOffset(k)) + element::kPrev) == 0) {
      number = k;
      offset = DescriptorOffset(k);
      return in_copy ? TransferBlock(s, block, 1, kNoLock) : kZvOk;
    }
  }
  return kZvOk;
}

[[nodiscard]] int16_t NewPoolBlock(const Session& s, int32_t& block) {
  block = 0;
  int32_t descriptors = 0;
  int32_t data_start = 0;
  int16_t rc = PoolGeometry(s, descriptors, data_start);
  if (rc != kZvOk) return rc;
  rc = LockHeader(s);
  if (rc != kZvOk) return rc;
  int32_t fresh = 0;
  rc = AllocateIndexBlock(s, TypeCode(BlockType::kDupPool), fresh);
  if (rc == kZvOk) rc = TransferBlock(s, fresh, 1, kNoLock);
  if (rc == kZvOk) {
    StoreLong(NodeBuffer(s), pool_block::kUnusedBytes, FreshPoolUnused(s.BlockSize(), descriptors));
    rc = TransferBlock(s, fresh, 0, kNoLock);
  }
  UnlockHeader(s);
  if (rc == kZvOk) block = fresh;
  return rc;
}

[[nodiscard]] int16_t FindPoolSpace(const Session& s, int32_t needed, int32_t& block, int32_t& number,
                                    int32_t& offset) {
  block = 0;
  number = -1;
  offset = 0;
  // The pool blocks that can take a new list are kept at the end of the index's block list
  // (isam/tree/index_blocks.h): only the last block is looked at. One that has filled up since it came
  // there goes to the front, and the block before it is looked at next.
  for (int moved = 0;; ++moved) {
    int16_t rc = ReadIndexListEnds(s);
    if (rc != kZvOk) return rc;
    const BlockPos last = s.Current.CurLastBlock;
    if (last == 0) break;
    if (!BlockInFile(s, last))
      return Corrupt(kZvBadBlock, BlockOfPos(s.Current.IndexEntryPos),
                     "the index's last block " + std::to_string(last) + " is outside the file");
    std::array<uint8_t, pool_block::kDescriptors> head{};
    rc = ReadFileBytes(s.Dos(), BlockFilePosition(last, s.BlockSize()), head);
    if (rc != kZvOk) return rc;
    const int16_t type = LoadWord(head, block_header::kType);
    if (type != TypeCode(BlockType::kInnerNode) && type != TypeCode(BlockType::kLeafNode) &&
        type != TypeCode(BlockType::kDupPool)) {
      return Corrupt(kZvBadBlock, last, "a block on the index's list is of type " + std::to_string(type));
    }
    // A node last: a program that keeps no order of the list put it there.
    if (type != TypeCode(BlockType::kDupPool)) break;
    if (LoadLong(head, pool_block::kUnusedBytes) >= needed) {
      rc = FindFreeDescriptor(s, last, number, offset);
      if (rc != kZvOk) return rc;
      if (number >= 0) {
        block = last;
        return kZvOk;
      }
    }
    if (moved == kFullBlocksMovedPerSearch || last == s.Current.CurFirstBlock) break;
    if ((rc = MoveIndexBlock(s, last, type, false)) != kZvOk) return rc;
  }
  int16_t rc = NewPoolBlock(s, block);
  if (rc != kZvOk) return rc;
  return FindFreeDescriptor(s, block, number, offset);
}

[[nodiscard]] int16_t AddToDupList(const Session& s, BlockPos& head, BlockPos target) {
  const CurrentIndexValues& cur = s.Current;
  if (target == 0) return kZvInvalid;
  int32_t descriptors = 0;
  int32_t data_start = 0;
  int16_t rc = PoolGeometry(s, descriptors, data_start);
  if (rc != kZvOk) return rc;
  const int32_t block_size = s.BlockSize();

  DupElement e;              // the element that receives the position (as it is before)
  BlockPos link_behind = 0;  // a new element goes behind this one
  if (head == 0) {
    int32_t block = 0;
    int32_t number = -1;
    int32_t offset = 0;
    // The pool block stays in BlockBuffer from the search for its free descriptor.
    rc = FindPoolSpace(s, kPositionBytes, block, number, offset);
    if (rc != kZvOk) return rc;
    if (number < 0)
      return Corrupt(kZvBadBlock, block, "the pool block chosen for a new list has no free descriptor");
    e.pos = MakeBlockPos(block, offset);
    e.prev = cur.IndexEntryPos;
    const int32_t unused = LoadLong(NodeBuffer(s), pool_block::kUnusedBytes);
    if (unused < kPositionBytes || unused > block_size - data_start)
      return Corrupt(kZvBadBlock, block, kBadUnused);
    e.data = block_size - unused;
  } else {
    BlockPos at = head;
    BlockPos last = 0;
    int16_t count = 0;
    bool found = false;
    for (int32_t n = 0; at != 0 && !found; ++n) {
      if (n > MaxListElements(s)) return Corrupt(kZvBadBlock, BlockOfPos(at), kListTooLong);
      rc = ReadDupElement(s, at, e);
      if (rc != kZvOk) return rc;
      if (e.block_unused >= kPositionBytes) {
        found = true;
      } else {
        ++count;
        last = at;
        at = e.next;
      }
    }
    if (!found) {
      int32_t block = 0;
      rc = NewPoolBlock(s, block);
      if (rc != kZvOk) return rc;
      e = DupElement{};
      e.pos = MakeBlockPos(block, DescriptorOffset(0));
      e.prev = last;
      e.data = data_start;
      e.seq = count;
      link_behind = last;
    }
    rc = TransferBlock(s, BlockOfPos(e.pos), 1, kNoLock);
    if (rc != kZvOk) return rc;
  }

  std::span<uint8_t> b = NodeBuffer(s);
  const int32_t unused = LoadLong(b, pool_block::kUnusedBytes);
  if (unused < kPositionBytes || unused > block_size - data_start)
    return Corrupt(kZvBadBlock, BlockOfPos(e.pos), kBadUnused);
  const int32_t used_end = block_size - unused;
  if (e.data < data_start || e.data > used_end - e.bytes)
    return Corrupt(kZvBadBlock, BlockOfPos(e.pos), "a duplicate list element's data lies outside its block");
  // Room at the front of the element: everything from its data up moves by one position.
  std::memmove(b.data() + e.data + kPositionBytes, b.data() + e.data, static_cast<size_t>(used_end - e.data));
  TouchedDescriptors touched;
  AdjustDataOffsets(b, descriptors, e.data, kPositionBytes, touched);
  StoreLong(b, static_cast<size_t>(e.data), target);
  e.bytes += kPositionBytes;
  e.total += kPositionBytes;
  e.crc = ElementCrc(b.data() + e.data, e.bytes);
  StoreDescriptor(b, OffsetOfPos(e.pos), e);
  touched.AddAt(OffsetOfPos(e.pos));
  StoreLong(b, pool_block::kUnusedBytes, unused - kPositionBytes);
  rc = WritePoolChange(s, BlockOfPos(e.pos), touched, e.data, used_end + kPositionBytes);
  if (rc != kZvOk) return rc;
  if (link_behind != 0) {
    rc = WriteFileLong(s.Dos(), PosInFile(s, link_behind, element::kNext), e.pos);
    if (rc != kZvOk) return rc;
  }
  if (head == 0) head = e.pos;
  return kZvOk;
}

[[nodiscard]] int16_t RemoveFromDupList(const Session& s, BlockPos& head, BlockPos target) {
  const CurrentIndexValues& cur = s.Current;
  BlockPos elem = 0;
  int32_t offset = 0;
  int16_t rc = FindInDupList(s, head, target, elem, offset);
  if (rc != kZvOk) return rc;
  int32_t descriptors = 0;
  int32_t data_start = 0;
  rc = PoolGeometry(s, descriptors, data_start);
  if (rc != kZvOk) return rc;
  DupElement e;
  rc = ReadDupElement(s, elem, e);
  if (rc != kZvOk) return rc;
  rc = TransferBlock(s, BlockOfPos(elem), 1, kNoLock);
  if (rc != kZvOk) return rc;

  std::span<uint8_t> b = NodeBuffer(s);
  const int32_t block_size = s.BlockSize();
  const int32_t unused = LoadLong(b, pool_block::kUnusedBytes);
  if (unused < 0 || unused > block_size - data_start)
    return Corrupt(kZvBadBlock, BlockOfPos(elem), kBadUnused);
  const int32_t room_before = NewListRoom(b, descriptors);
  const int32_t used_end = block_size - unused;
  const int32_t at = e.data + offset;
  if (at + kPositionBytes > used_end)
    return Corrupt(kZvBadBlock, BlockOfPos(elem), "a duplicate list element's data lies outside its block");
  std::memmove(b.data() + at, b.data() + at + kPositionBytes,
               static_cast<size_t>(used_end - at - kPositionBytes));
  std::memset(b.data() + used_end - kPositionBytes, 0, kPositionBytes);
  TouchedDescriptors touched;
  AdjustDataOffsets(b, descriptors, e.data, -kPositionBytes, touched);
  touched.AddAt(OffsetOfPos(elem));
  StoreLong(b, pool_block::kUnusedBytes, unused + kPositionBytes);
  e.bytes -= kPositionBytes;
  if (e.bytes > 0) {
    e.crc = ElementCrc(b.data() + e.data, e.bytes);
    StoreDescriptor(b, OffsetOfPos(elem), e);
    const int32_t room_now = NewListRoom(b, descriptors);
    if ((rc = WritePoolChange(s, BlockOfPos(elem), touched, at, used_end)) != kZvOk) return rc;
    return KeepPoolOrder(s, BlockOfPos(elem), descriptors, room_before, room_now);
  }

  // The element is empty: free its descriptor and unlink it.
  std::memset(b.data() + OffsetOfPos(elem), 0, element::kSize);
  const int32_t room_now = NewListRoom(b, descriptors);
  rc = WritePoolChange(s, BlockOfPos(elem), touched, at, used_end);
  if (rc != kZvOk) return rc;
  if ((rc = KeepPoolOrder(s, BlockOfPos(elem), descriptors, room_before, room_now)) != kZvOk) return rc;
  const bool first = elem == head;
  int16_t next_seq = 0;
  if (!first) {
    DupElement before;
    rc = ReadDupElement(s, e.prev, before);
    if (rc != kZvOk) return rc;
    rc = WriteFileLong(s.Dos(), PosInFile(s, e.prev, element::kNext), e.next);
    if (rc != kZvOk) return rc;
    next_seq = static_cast<int16_t>(before.seq + 1);
  }
  if (e.next != 0) {
    DupElement after;
    rc = ReadDupElement(s, e.next, after);
    if (rc != kZvOk) return rc;
    rc = WriteFileLong(s.Dos(), PosInFile(s, e.next, element::kPrev), first ? cur.IndexEntryPos : e.prev);
    if (rc != kZvOk) return rc;
  }
  if (first) head = e.next;
  // ElemSeq stays the element's number in its list (0 for the first), which movement relies on to know
  // whether an element has a predecessor.
  return RenumberFrom(s, e.next, next_seq);
}

}  // namespace zolva

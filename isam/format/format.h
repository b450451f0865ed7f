// The on-disk format of a Zolva database: the one place that knows where every field lives.
//
// A database is one file of fixed-size blocks numbered from 0; block n covers the file bytes
// n * BlockSize .. (n + 1) * BlockSize - 1. All integers are little-endian: word = int16, long = int32.
// A BlockPos is a long whose high word is a block number and whose low word is a byte offset in it.
//
// Block header (every block)
//   OFFSET WIDTH NAME              MEANING
//   0      word  BlockType         kind of block (BlockType below)
//   2      long  BlockLink         first list link (own block number in a fresh block)
//   6      long  (NextLink)        doubly linked lists: the next block; 0 ends the list
//
// Header block (block 0)
//   0      word  BlockType         0
//   2      long  BlockLink         0
//   6      long  BlockSize         multiple of 512 in 512..65024
//   10     word  FileLockWord      file-wide lock word, blocks structural changes while not 0
//   12     word  OpenCount         handles of all processes that have the file open
//   14     2     reserved
//   16     64    Signature         NUL-padded text
//   80     word  reserved
//   82     word  reserved
//   84     long  RecordLength      bytes per record
//   88     word  FieldCount
//   90     word  VarFieldFlag      -1 when the last field is variable length
//   92     long  DictBlockHead     first dictionary continuation block
//   96     long  DictBlockCount    0 = whole dictionary in block 0
//   100    long  IndexDirBlock     0 = no index yet
//   104    word  IndexCount
//   106    long  FreeListHead
//   110    long  FreeListCount
//   114    long  LastDataBlock     (list-end pair: last, then first)
//   118    long  FirstDataBlock
//   122    long  DataBlockCount
//   126    long  SpaceChainHead    first data block with a free slot
//   130    long  SpaceChainCount
//   134    long  ExtListHead       reserved, 0
//   138    long  ExtListCount      reserved, 0
//   142    long  RecordCount
//   146    long  DescriptorsPerBlock  BlockSize / 320
//   150    8     FileChangeCount   raised by one in every lock holding that writes the file (blocks kept
//                                  by other programs are checked against it)
//   158    long  JournalTag        0, except while an operation is under way: its tag in the journal
//                                  beside the file, whose records roll it back (isam/storage/journal.h)
//   162    30    unused
//   192    ...   dictionary        field entries, when they all fit in block 0
//
// Field dictionary entry (48 bytes; in block 0 from 192, or in continuation blocks from 32)
//   0      30    FieldName         blank-padded
//   30     long  FieldLength
//   34     word  FieldType         0..15
//   36     long  AutoCounter       type 3: last value handed out
//   40     8     unused
//
// Dictionary continuation block (type 1)
//   0      word  BlockType         1
//   2      long  BlockLink         next continuation block
//   6      long  UnusedBytes       (BlockSize - UnusedBytes - 32) / 48 entries are held
//   32     ...   entries
//
// Data block (type 3)
//   0      word  BlockType         3
//   2      long  PrevDataBlock
//   6      long  NextDataBlock
//   10     long  NextSpaceBlock    next block on the free-slot chain
//   14     long  FirstFreeSlot     offset of the first free slot, -1 = none
//   18     word  unused
//   20     ...   slots             slot k at 20 + k * (RecordLength + 16)
//
// Slot (16-byte prefix, then the record)
//   0      long  SlotLink          free: next free slot offset (-1 = last); live: 0
//   4      word  RecordLockWord    free: -1; live: outstanding record locks
//   6      word                    free: -1; live: 0
//   8      long  reserved          0
//   12     long  RecordCrc         CRC-32 of the record bytes
//   16     ...   record            RecordLength bytes
//
// Index directory block (type 2)
//   0      word  BlockType         2
//   2      long  0
//   6      long  UnusedBytes       BlockSize - 10 when empty
//   10     ...   entries           packed IndexEntry records
//
// Index directory entry (64 + 16 * SegmentCount bytes)
//   0      30    IndexName         blank-padded
//   30     long  RootNode          0 = empty index
//   34     byte  DupAllowed        0 unique, 0xFF duplicates allowed
//   35     word  SegmentCount
//   37     long  KeyLength
//   41     word  InnerSplit
//   43     long  LastIndexBlock    (list-end pair: last, then first)
//   47     long  FirstIndexBlock
//   51     word  IndexUsers
//   53     long  IndexChangeCount
//   57     7     unused
//   64     ...   segments          one KeySegment each
//
// Key segment (16 bytes)
//   0      long  SegOffset
//   4      long  SegLength
//   8      word  SegType
//   10     word  SegDescending
//   12     word  SegFixed
//   14     2     unused
//
// Index node (type 6 inner, 7 leaf)
//   0      word  BlockType
//   2      long  previous block on the index's block list
//   6      long  next block on the index's block list
//   10     long  ParentNode        0 for the root
//   14     word  KeyCount
//   16     word  PtrCount
//   18     long  PrevLeaf          leaf only
//   22     long  NextLeaf          leaf only
//   26     6     unused
//   32     ...   keys, then pointers (inner: child blocks; leaf: record positions, then duplicate heads)
//
// Duplicate-list pool block (type 8)
//   0      word  BlockType         8
//   2      long  previous block on the index's block list
//   6      long  next block on the index's block list
//   10     long  UnusedBytes       unused bytes of the data area
//   14     32*D  descriptors       D = DescriptorsPerBlock; descriptor k at 14 + 32 * k
//   14+32D ...   data area         the elements' record positions
//
// Element descriptor (32 bytes)
//   0      long  ElemPrev          previous element, or the owning directory entry; 0 = free
//   4      word  unused
//   6      long  ElemNext
//   10     long  ElemData          offset of the data in the block
//   14     long  ElemBytes
//   18     long  ElemCrc
//   22     long  ElemTotal
//   26     word  ElemSeq
//   28     4     unused
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "isam/format/key_segment.h"

namespace zolva {

// --- little-endian field access ------------------------------------------------------------------------
// The buffer must hold the field; callers pass offsets from the constants below.

inline uint8_t LoadByte(std::span<const uint8_t> b, size_t at) {
  return b[at];
}
[[nodiscard]] inline int16_t LoadWord(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}
inline int32_t LoadLong(std::span<const uint8_t> b, size_t at) {
  uint32_t v = static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
               (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  return static_cast<int32_t>(v);
}
inline void StoreByte(std::span<uint8_t> b, size_t at, uint8_t v) {
  b[at] = v;
}
inline void StoreWord(std::span<uint8_t> b, size_t at, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  b[at] = static_cast<uint8_t>(u);
  b[at + 1] = static_cast<uint8_t>(u >> 8);
}
inline void StoreLong(std::span<uint8_t> b, size_t at, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Fixed-length text: written blank-padded (or NUL-padded), read back with trailing blanks and NULs
// stripped.
void StoreText(std::span<uint8_t> b, size_t at, size_t width, std::string_view text, char pad = ' ');
std::string_view LoadText(std::span<const uint8_t> b, size_t at, size_t width);
std::string_view StripTrailing(std::string_view text);

// --- blocks and positions ------------------------------------------------------------------------------

enum class BlockType : int16_t {
  kFree = -1,
  kHeader = 0,
  kDictionary = 1,
  kIndexDirectory = 2,
  kData = 3,
  kExtension = 5,
  kInnerNode = 6,
  kLeafNode = 7,
  kDupPool = 8,
};
inline constexpr int16_t TypeCode(BlockType t) {
  return static_cast<int16_t>(t);
}

inline constexpr int32_t kMinBlockSize = 512;
inline constexpr int32_t kMaxBlockSize = 65024;
inline constexpr int32_t kMaxBlockNumber = 65535;
// The block-size query treats values up to 65535 as block sizes, but only multiples of 512 count.
inline constexpr bool IsValidBlockSize(int32_t size) {
  return size >= kMinBlockSize && size <= 65535 && size % 512 == 0;
}

namespace block_header {
inline constexpr size_t kType = 0;
inline constexpr size_t kLink = 2;
inline constexpr size_t kNextLink = 6;
inline constexpr size_t kSize = 10;
}  // namespace block_header

using BlockPos = int32_t;
inline constexpr BlockPos MakeBlockPos(int32_t block, int32_t offset) {
  return static_cast<BlockPos>((static_cast<uint32_t>(block) << 16) |
                               (static_cast<uint32_t>(offset) & 0xFFFF));
}
inline constexpr int32_t BlockOfPos(BlockPos pos) {
  return static_cast<int32_t>(static_cast<uint32_t>(pos) >> 16);
}
inline constexpr int32_t OffsetOfPos(BlockPos pos) {
  return static_cast<int32_t>(static_cast<uint32_t>(pos) & 0xFFFF);
}
// File byte position of block n (a full unsigned 32-bit file offset, kept in an int64).
inline constexpr int64_t BlockFilePosition(int32_t block, int32_t block_size) {
  return static_cast<int64_t>(block) * block_size;
}
inline constexpr int64_t FilePositionOf(BlockPos pos, int32_t block_size) {
  return BlockFilePosition(BlockOfPos(pos), block_size) + OffsetOfPos(pos);
}

// Fills `block` (BlockSize bytes) as a fresh block: zeros, type -1, its own number as the link.
void FormatFreshBlock(std::span<uint8_t> block, int32_t number);

// --- header block --------------------------------------------------------------------------------------

namespace header {
inline constexpr size_t kBlockType = 0;
inline constexpr size_t kBlockLink = 2;
inline constexpr size_t kBlockSize = 6;
inline constexpr size_t kFileLockWord = 10;
inline constexpr size_t kOpenCount = 12;
inline constexpr size_t kReserved14 = 14;
inline constexpr size_t kReserved14Width = 2;
inline constexpr size_t kSignature = 16;
inline constexpr size_t kSignatureWidth = 64;
inline constexpr size_t kReserved80 = 80;
inline constexpr size_t kReserved82 = 82;
inline constexpr size_t kRecordLength = 84;
inline constexpr size_t kFieldCount = 88;
inline constexpr size_t kVarFieldFlag = 90;
inline constexpr size_t kDictBlockHead = 92;
inline constexpr size_t kDictBlockCount = 96;
inline constexpr size_t kIndexDirBlock = 100;
inline constexpr size_t kIndexCount = 104;
inline constexpr size_t kFreeListHead = 106;
inline constexpr size_t kFreeListCount = 110;
inline constexpr size_t kLastDataBlock = 114;
inline constexpr size_t kFirstDataBlock = 118;
inline constexpr size_t kDataBlockCount = 122;
inline constexpr size_t kSpaceChainHead = 126;
inline constexpr size_t kSpaceChainCount = 130;
inline constexpr size_t kExtListHead = 134;
inline constexpr size_t kExtListCount = 138;
inline constexpr size_t kRecordCount = 142;
inline constexpr size_t kDescriptorsPerBlock = 146;
inline constexpr size_t kChangeCount = 150;
inline constexpr size_t kChangeCountWidth = 8;
inline constexpr size_t kJournalTag = 158;
inline constexpr size_t kReservedTail = 162;  // 162..191: unused, 0
inline constexpr size_t kDictionary = 192;
}  // namespace header

inline constexpr std::string_view kDefaultSignature = "Varneck Development Corp. Zolva ISAM Version 1.00";

// --- field dictionary ----------------------------------------------------------------------------------

namespace field_entry {
inline constexpr size_t kName = 0;
inline constexpr size_t kNameWidth = 30;
inline constexpr size_t kLength = 30;
inline constexpr size_t kType = 34;
inline constexpr size_t kAutoCounter = 36;
inline constexpr size_t kSize = 48;
}  // namespace field_entry

namespace dict_block {
inline constexpr size_t kUnusedBytes = 6;
inline constexpr size_t kEntries = 32;
}  // namespace dict_block

// Field entries that fit in block 0 after the header.
inline constexpr int32_t DictEntriesInHeader(int32_t block_size) {
  return (block_size - static_cast<int32_t>(header::kDictionary)) / static_cast<int32_t>(field_entry::kSize);
}
inline constexpr int32_t DictEntryOffsetInHeader(int32_t j) {
  return static_cast<int32_t>(header::kDictionary) + static_cast<int32_t>(field_entry::kSize) * j;
}
// Entries held by a continuation block whose unused-byte count is `unused`.
inline constexpr int32_t DictEntriesInContinuation(int32_t block_size, int32_t unused) {
  return (block_size - unused - static_cast<int32_t>(dict_block::kEntries)) /
         static_cast<int32_t>(field_entry::kSize);
}
inline constexpr int32_t DictEntryOffsetInContinuation(int32_t j) {
  return static_cast<int32_t>(dict_block::kEntries) + static_cast<int32_t>(field_entry::kSize) * j;
}
// Entries that a fresh continuation block (nothing unused but the remainder) can hold.
inline constexpr int32_t DictEntriesPerContinuation(int32_t block_size) {
  return DictEntriesInContinuation(block_size, 0);
}

// Field type codes and the lengths stored for the fixed-length types (0 = given by the creator, -1 =
// variable length).
inline constexpr int16_t kFieldVariable = 0;
inline constexpr int16_t kFieldAutoIncrement = 3;
inline constexpr int16_t kMaxFieldType = 15;
int32_t FixedFieldLength(int16_t type);

// --- data blocks and slots -----------------------------------------------------------------------------

namespace data_block {
inline constexpr size_t kPrevDataBlock = 2;
inline constexpr size_t kNextDataBlock = 6;
inline constexpr size_t kNextSpaceBlock = 10;
inline constexpr size_t kFirstFreeSlot = 14;
inline constexpr size_t kSlots = 20;
}  // namespace data_block

namespace slot {
inline constexpr size_t kLink = 0;
inline constexpr size_t kLockWord = 4;
inline constexpr size_t kLockWord2 = 6;
inline constexpr size_t kReserved = 8;
inline constexpr size_t kCrc = 12;
inline constexpr size_t kRecord = 16;
inline constexpr size_t kPrefixSize = 16;
}  // namespace slot

inline constexpr int32_t kNoFreeSlot = -1;

inline constexpr int32_t SlotSize(int32_t record_length) {
  return record_length + static_cast<int32_t>(slot::kPrefixSize);
}
inline constexpr int32_t SlotsPerBlock(int32_t block_size, int32_t record_length) {
  return (block_size - static_cast<int32_t>(data_block::kSlots)) / SlotSize(record_length);
}
inline constexpr int32_t SlotRemainder(int32_t block_size, int32_t record_length) {
  return (block_size - static_cast<int32_t>(data_block::kSlots)) % SlotSize(record_length);
}
inline constexpr int32_t SlotOffset(int32_t k, int32_t record_length) {
  return static_cast<int32_t>(data_block::kSlots) + k * SlotSize(record_length);
}
inline constexpr int32_t SlotNumber(int32_t slot_offset, int32_t record_length) {
  return (slot_offset - static_cast<int32_t>(data_block::kSlots)) / SlotSize(record_length);
}
// True when `slot_offset` is the start of one of the block's slots.
inline constexpr bool IsSlotOffset(int32_t slot_offset, int32_t block_size, int32_t record_length) {
  // A link read from a damaged file may be any long: below the first slot it is none (and the difference
  // below could overflow).
  if (slot_offset < static_cast<int32_t>(data_block::kSlots)) return false;
  int32_t rel = slot_offset - static_cast<int32_t>(data_block::kSlots);
  return rel >= 0 && rel % SlotSize(record_length) == 0 &&
         rel / SlotSize(record_length) < SlotsPerBlock(block_size, record_length);
}
inline constexpr BlockPos RecordPosOfSlot(int32_t block, int32_t k, int32_t record_length) {
  return MakeBlockPos(block, SlotOffset(k, record_length));
}

// --- index directory -----------------------------------------------------------------------------------

namespace index_dir {
inline constexpr size_t kUnusedBytes = 6;
inline constexpr size_t kEntries = 10;
// The directory lock covers the block's first 10 bytes.
inline constexpr int32_t kLockLength = 10;
}  // namespace index_dir

namespace index_entry {
inline constexpr size_t kName = 0;
inline constexpr size_t kNameWidth = 30;
inline constexpr size_t kRootNode = 30;
inline constexpr size_t kDupAllowed = 34;
inline constexpr size_t kSegmentCount = 35;
inline constexpr size_t kKeyLength = 37;
inline constexpr size_t kInnerSplit = 41;
inline constexpr size_t kLastIndexBlock = 43;
inline constexpr size_t kFirstIndexBlock = 47;
inline constexpr size_t kIndexUsers = 51;
inline constexpr size_t kIndexChangeCount = 53;
inline constexpr size_t kSegments = 64;
inline constexpr size_t kFixedSize = 64;
}  // namespace index_entry

inline constexpr uint8_t kDupAllowedFlag = 0xFF;
inline constexpr int32_t IndexEntrySize(int32_t segment_count) {
  return static_cast<int32_t>(index_entry::kFixedSize) + 16 * segment_count;
}
inline constexpr int32_t EmptyDirectoryUnused(int32_t block_size) {
  return block_size - static_cast<int32_t>(index_dir::kEntries);
}

// IndexChangeCount starts at the lowest long and, after the highest, continues at -2147483647: the
// starting value is never seen again.
inline constexpr int32_t kInitialChangeCount = INT32_MIN;
inline constexpr int32_t NextChangeCount(int32_t count) {
  return count == INT32_MAX ? INT32_MIN + 1 : count + 1;
}

namespace key_segment {
inline constexpr size_t kOffset = 0;
inline constexpr size_t kLength = 4;
inline constexpr size_t kType = 8;
inline constexpr size_t kDescending = 10;
inline constexpr size_t kFixed = 12;
inline constexpr size_t kUnused = 14;
inline constexpr size_t kSize = 16;
}  // namespace key_segment

KeySegment DecodeKeySegment(std::span<const uint8_t> b, size_t at);
void EncodeKeySegment(std::span<uint8_t> b, size_t at, const KeySegment& segment);

// --- index nodes ---------------------------------------------------------------------------------------

namespace node {
inline constexpr size_t kPrevBlock = 2;
inline constexpr size_t kNextBlock = 6;
inline constexpr size_t kParentNode = 10;
inline constexpr size_t kKeyCount = 14;
inline constexpr size_t kPtrCount = 16;
inline constexpr size_t kPrevLeaf = 18;
inline constexpr size_t kNextLeaf = 22;
inline constexpr size_t kKeys = 32;
inline constexpr int32_t kHeaderSize = 32;
}  // namespace node

inline constexpr int32_t InnerCapacity(int32_t block_size, int32_t key_length) {
  return (block_size - 36) / (key_length + 4);
}
inline constexpr int32_t InnerPtrStart(int32_t block_size, int32_t key_length) {
  return node::kHeaderSize + InnerCapacity(block_size, key_length) * key_length;
}
inline constexpr int32_t InnerSplitAtCreation(int32_t block_size, int32_t key_length) {
  return InnerCapacity(block_size, key_length) / 2;
}
inline constexpr int32_t LeafCapacity(int32_t block_size, int32_t key_length) {
  return (block_size - node::kHeaderSize) / (key_length + 8);
}
inline constexpr int32_t LeafPtrStart(int32_t block_size, int32_t key_length) {
  return node::kHeaderSize + LeafCapacity(block_size, key_length) * key_length;
}
inline constexpr int32_t LeafDupStart(int32_t block_size, int32_t key_length) {
  return LeafPtrStart(block_size, key_length) + 4 * LeafCapacity(block_size, key_length);
}
inline constexpr int32_t KeyOffsetInNode(int32_t i, int32_t key_length) {
  return node::kHeaderSize + i * key_length;
}

// --- duplicate-list pool blocks ------------------------------------------------------------------------

namespace pool_block {
inline constexpr size_t kPrevBlock = 2;
inline constexpr size_t kNextBlock = 6;
inline constexpr size_t kUnusedBytes = 10;
inline constexpr size_t kDescriptors = 14;
}  // namespace pool_block

namespace element {
inline constexpr size_t kPrev = 0;
inline constexpr size_t kNext = 6;
inline constexpr size_t kData = 10;
inline constexpr size_t kBytes = 14;
inline constexpr size_t kCrc = 18;
inline constexpr size_t kTotal = 22;
inline constexpr size_t kSeq = 26;
inline constexpr size_t kUnusedWord = 4;   // 0
inline constexpr size_t kUnusedTail = 28;  // 4 bytes, 0
inline constexpr size_t kUnusedTailWidth = 4;
inline constexpr size_t kSize = 32;
}  // namespace element

inline constexpr int32_t DescriptorsPerBlock(int32_t block_size) {
  return block_size / 320;
}
inline constexpr int32_t DescriptorOffset(int32_t k) {
  return static_cast<int32_t>(pool_block::kDescriptors) + static_cast<int32_t>(element::kSize) * k;
}
inline constexpr int32_t PoolDataStart(int32_t descriptors) {
  return DescriptorOffset(descriptors);
}
inline constexpr int32_t FreshPoolUnused(int32_t block_size, int32_t descriptors) {
  return block_size - PoolDataStart(descriptors);
}

}  // namespace zolva

// Creating a database from a field list, and adding and removing indexes.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "isam/api/api_internal.h"
#include "isam/api/frame.h"
#include "isam/api/handles.h"
#include "isam/api/record_keys.h"
#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"

#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "isam/tree/tree_insert.h"
#include "zolva/zolva.h"

namespace zolva {

namespace {

constexpr int32_t kSizeStep = 512;
// The longest key the block-size rules make room for: twenty of them, with their 8 bytes of pointers, and
// the node overhead fit one node.
constexpr int32_t kLargestKey = 256;
// This comes to 20 * 256 + 176 = 5296 bytes, so the smallest size BlockSizes can report, apart
// from 0, is 5632, the next multiple of 512.
constexpr int32_t kNodeDemand = 20 * kLargestKey + 176;
// Room of one five-segment index descriptor in the directory.
constexpr int32_t kDescriptorDemand = 144;

int64_t RoundUp(int64_t value, int64_t step) {
  // Works for values from 0 up: 5296 with step 512 gives 5807 / 512 = 11 steps, or 5632. The
  // 64-bit type keeps the sum from overflowing for values near INT32_MAX.
  return (value + step - 1) / step * step;
}

// What LayOutFields learns about the list. count covers the fields before the terminating entry,
// so it can be smaller than the caller's span.
struct FieldLayout {
  int32_t record_length = 0;
  int32_t count = 0;
  bool var_field_last = false;
};

// Lengths and offsets of the field list (written back into it).
[[nodiscard]] int16_t LayOutFields(std::span<FieldDesc> fields, FieldLayout& layout) {
  int64_t total = 0;
  for (FieldDesc& field : fields) {
    // A name that begins with a blank or control character ends the list; entries after it are
    // neither checked nor changed.
    if (static_cast<unsigned char>(field.Name[0]) <= 32) break;
    if (layout.var_field_last) return kZvBadField;  // a field after the one without length
    // A positive result replaces whatever length the caller gave. A negative one marks a field
    // without length, which has to be the last. Zero leaves the length to the caller, who must
    // give at least 1.
    const int32_t fixed = FixedFieldLength(field.FieldType);
    if (fixed > 0) {
      field.FieldLen = fixed;
    } else if (fixed < 0) {
      field.FieldLen = 0;
      layout.var_field_last = true;
    } else if (field.FieldLen < 1) {
      return kZvBadFieldLength;
    }
    // Fields lie back to back without padding: lengths 4, 20 and 8 get offsets 0, 4 and 24 and
    // make a 32-byte record.
    field.FieldOffset = static_cast<int32_t>(total);
    total += field.FieldLen;
    // Tested after each field, so the cast of the next offset and of the final record length
    // cannot overflow.
    if (total > INT32_MAX) return kZvBlockTooSmall;
    ++layout.count;
  }
  if (layout.count == 0) return kZvBadField;
  layout.record_length = static_cast<int32_t>(total);
  return kZvOk;
}

// The smallest block size the record, the directory room and the largest key allow (0: none), and the
// one that wastes least in a data block.
void BlockSizes(const FieldLayout& layout, int16_t index_room, int32_t& smallest, int32_t& preferred) {
  smallest = 0;
  preferred = 0;
  // Each field takes 48 bytes after the first 192: 30 fields need 1632 bytes, rounded to 2048.
  // From 1351 fields on the rounded value passes 65535, and the header no longer has to hold the
  // dictionary.
  int64_t header_demand = RoundUp(192 + 48 * static_cast<int64_t>(layout.count), kSizeStep);
  if (header_demand > 65535) header_demand = kSizeStep;  // the dictionary goes to continuation blocks
  const int64_t data_demand = static_cast<int64_t>(layout.record_length) + 16;
  // Ten indexes ask for 144 * 10 + 10 = 1450 bytes; an index_room of 0 or less makes no demand.
  const int64_t dir_demand = index_room > 0 ? kDescriptorDemand * static_cast<int64_t>(index_room) + 10 : 0;
  // Returning here leaves both results at 0, which ChooseBlockSize passes on and Create turns into
  // kZvBlockTooSmall.
  if (data_demand > 65535 || dir_demand > 65535 || kNodeDemand > 65535) return;
  const int64_t largest =
      RoundUp(std::max({header_demand, data_demand, dir_demand, int64_t{kNodeDemand}}), kSizeStep);
  if (largest > kMaxBlockSize) return;
  smallest = static_cast<int32_t>(largest);
  const int64_t slot = data_demand;
  int64_t best_waste = -1;
  for (int64_t size = smallest; size <= kMaxBlockSize; size += kSizeStep) {
    // The remainder is what whole record slots leave over. A 100-byte record has a slot of 116, so
    // size 5632 wastes 5612 % 116 = 44 bytes and 6144 wastes 92. The slot is at least 16, even for
    // a record of length 0, so the division is defined.
    const int64_t waste = (size - 20) % slot;
    // The strict comparison keeps the smaller size when two waste the same.
    if (best_waste < 0 || waste < best_waste) {
      best_waste = waste;
      preferred = static_cast<int32_t>(size);
    }
  }
}

int32_t ChooseBlockSize(int32_t requested, int32_t smallest, int32_t preferred) {
  if (smallest == 0) return 0;
  // 0 asks for the size with the least waste. Other requests are held between smallest and
  // kMaxBlockSize: with a smallest of 5632, a request for 2048 becomes 5632.
  if (requested == 0) return preferred;
  if (requested < smallest) return smallest;  // -1 (the smallest) included
  return std::min(requested, kMaxBlockSize);
}

int32_t DosHandleNow(const Session& s) {
  return s.Dos();
}

// Block 0 grows to the chosen size: the block size and the descriptor count in the header, zeros after the
// first 512 bytes.
[[nodiscard]] int16_t WriteSizedHeader(const Session& s, int32_t block_size) {
  LibraryState& lib = Lib();
  // The shared buffer must hold a whole block of the new size before a span of that length is cut
  // from it.
  int16_t rc = EnsureBuffer(lib.BlockBuffer, block_size, lib.BufferMemoryMode);
  if (rc != kZvOk) return rc;
  std::span<uint8_t> b = s.BlockBuffer().first(static_cast<size_t>(block_size));
  std::fill(b.begin(), b.end(), uint8_t{0});
  if ((rc = ReadFileBytes(lib.File.DosHandle(), 0, b.first(kMinBufferBytes))) != kZvOk) return rc;
  StoreLong(b, header::kBlockSize, block_size);
  StoreLong(b, header::kDescriptorsPerBlock, DescriptorsPerBlock(block_size));
  if ((rc = WriteFileBytes(lib.File.DosHandle(), 0, b)) != kZvOk) return rc;
  if ((rc = DosCommit(lib.File.DosHandle())) != kZvOk) return rc;
  // The state in memory takes the new size only after the header is written and committed, so a
  // failed write does not leave it ahead of the file.
  lib.File.SetFileBlockSize(block_size);
  lib.File.SetFileDescriptors(DescriptorsPerBlock(block_size));
  SaveHandle();
  return kZvOk;
}

// The file grows to initial_size bytes, and its blocks initial_size / block_size down to 2 go to the free
// list.
[[nodiscard]] int16_t PreExtend(const Session& s, int32_t initial_size, int32_t block_size) {
  const uint8_t zero = 0;
  // One byte written at the last position is enough to set the file's length: for 11264 bytes it
  // goes to offset 11263.
  int16_t rc = WriteFileBytes(DosHandleNow(s), int64_t{initial_size} - 1, std::span<const uint8_t>(&zero, 1));
  if (rc != kZvOk) return rc;
  // Held over the whole run of releases and let go on return, before WriteDictionary takes a
  // header lock of its own.
  HeaderLock header_lock(s);
  if (header_lock.Status() != kZvOk) return header_lock.Status();
  for (int32_t block = initial_size / block_size; block >= 2; --block) {
    if ((rc = ReleaseBlock(s, block)) != kZvOk) return rc;
  }
  return kZvOk;
}

void PutFieldEntry(std::span<uint8_t> b, int32_t at, const FieldDesc& field) {
  const auto base = static_cast<size_t>(at);
  // Clearing the entry first keeps leftovers of the buffer out of bytes the stores below do not
  // reach. The offset is not stored; it follows from the lengths of the fields before it.
  std::fill_n(b.begin() + at, field_entry::kSize, uint8_t{0});
  const std::string_view name(field.Name.data(), field.Name.size());
  StoreText(b, base + field_entry::kName, field_entry::kNameWidth, StripTrailing(name));
  StoreLong(b, base + field_entry::kLength, field.FieldLen);
  StoreWord(b, base + field_entry::kType, field.FieldType);
}

// Writes the field dictionary (in block 0 when it fits, else in continuation blocks chained in order)
// and the record layout in the header.
[[nodiscard]] int16_t WriteDictionary(const Session& s, std::span<const FieldDesc> fields,
                                      const FieldLayout& layout) {
  LibraryState& lib = Lib();
  const int32_t block_size = lib.File.FileBlockSize();
  const int16_t dos = lib.File.DosHandle();
  HeaderLock header_lock(s);
  if (header_lock.Status() != kZvOk) return header_lock.Status();
  int16_t rc = kZvOk;
  int32_t dict_head = 0, dict_blocks = 0;
  // Either the header holds all the entries or the continuation blocks do; the dictionary is never
  // split between them.
  if (layout.count > DictEntriesInHeader(block_size)) {
    const int32_t per_block = DictEntriesPerContinuation(block_size);
    if (per_block < 1) return kZvBlockTooSmall;
    // Rounds up: at 100 entries per block, 250 fields need 349 / 100 = 3 blocks, holding 100, 100
    // and 50.
    const int32_t needed = (layout.count + per_block - 1) / per_block;
    std::vector<int32_t> blocks(static_cast<size_t>(needed));
    // All blocks are allocated before the first is filled, because each one stores the number of
    // its successor. The last stores 0 to end the chain.
    for (int32_t& block : blocks) {
      if (AllocateBlock(s, block) != kZvOk) return kZvNoDictionaryBlock;
    }
    for (int32_t i = 0; i < needed; ++i) {
      std::span<uint8_t> b = s.BlockBuffer().first(static_cast<size_t>(block_size));
      std::fill(b.begin(), b.end(), uint8_t{0});
      const int32_t first = i * per_block;
      const int32_t held = std::min(per_block, layout.count - first);
      StoreWord(b, block_header::kType, TypeCode(BlockType::kDictionary));
      StoreLong(b, block_header::kLink, i + 1 < needed ? blocks[static_cast<size_t>(i + 1)] : 0);
      StoreLong(b, dict_block::kUnusedBytes,
                block_size - static_cast<int32_t>(dict_block::kEntries) - 48 * held);
      for (int32_t j = 0; j < held; ++j) {
        PutFieldEntry(b, DictEntryOffsetInContinuation(j), fields[static_cast<size_t>(first + j)]);
      }
      if ((rc = TransferBlock(s, blocks[static_cast<size_t>(i)], 0, kNoLock)) != kZvOk) return rc;
    }
    dict_head = blocks.front();
    dict_blocks = needed;
  }
  // TransferBlock reads with 1 and writes with 0. After the loop above the shared buffer holds the
  // last continuation block, so block 0 must be read again, or dictionary entries would be written
  // over the header.
  if ((rc = TransferBlock(s, 0, 1, kNoLock)) != kZvOk) return rc;
  std::span<uint8_t> h = s.BlockBuffer().first(static_cast<size_t>(block_size));
  if (dict_blocks == 0) {
    for (int32_t j = 0; j < layout.count; ++j) {
      PutFieldEntry(h, DictEntryOffsetInHeader(j), fields[static_cast<size_t>(j)]);
    }
  }
  StoreLong(h, header::kRecordLength, layout.record_length);
  StoreWord(h, header::kFieldCount, static_cast<int16_t>(layout.count));
  StoreWord(h, header::kVarFieldFlag, layout.var_field_last ? -1 : 0);
  // The continuation blocks are already written at this point, so the header does not lead to a
  // chain that is still to be filled. With the dictionary in the header, both values are 0.
  StoreLong(h, header::kDictBlockHead, dict_head);
  StoreLong(h, header::kDictBlockCount, dict_blocks);
  if ((rc = TransferBlock(s, 0, 0, kNoLock)) != kZvOk) return rc;
  if ((rc = DosCommit(dos)) != kZvOk) return rc;
  lib.File.SetFileRecordLength(layout.record_length);
  lib.File.SetFileVarField(layout.var_field_last ? -1 : 0);
  SaveHandle();
  // Sized last, since it depends on the block size and on the record length that has just been
  // settled.
  return EnsureBuffer(lib.WorkBuffer, WorkBufferBytesFor(block_size, layout.record_length),
                      kMemConventionalOnly);
}

[[nodiscard]] int16_t Create(std::string_view file_name, int32_t& block_size, int32_t& initial_size,
                             std::span<FieldDesc> fields, int16_t index_room, int16_t& handle) {
  const Session s = SelectedSession();
  ForgetCorruption();
  // 5000 becomes 5120. Zero and negative requests pass unrounded because ChooseBlockSize gives
  // them their own meaning. The cap only keeps the cast in range; kMaxBlockSize is applied later.
  if (block_size > 0 && block_size % kSizeStep != 0) {
    block_size = static_cast<int32_t>(std::min<int64_t>(RoundUp(block_size, kSizeStep), INT32_MAX / 2));
  }
  file_name = StripTrailing(file_name);
  if (file_name.empty()) return kZvFileNotOpenable;
  // This has to come before the open: the failure paths below delete the file by name, and that
  // must not hit one that was there before the call.
  if (DosFileExists(file_name) != 0) return kZvFileExists;
  FieldLayout layout;
  int16_t rc = LayOutFields(fields, layout);
  if (rc != kZvOk) return rc;
  int32_t smallest = 0, preferred = 0;
  BlockSizes(layout, index_room, smallest, preferred);
  const int32_t chosen = ChooseBlockSize(block_size, smallest, preferred);
  if (chosen <= 0) return kZvBlockTooSmall;
  // Written back before the remaining checks, so the caller learns the chosen size even when a
  // later step fails.
  block_size = chosen;
  if (initial_size > 0) {
    // The file is made a whole number of blocks long: 10000 bytes at block size 5632 become 11264.
    // An initial size of 0 or less skips this and PreExtend.
    const int64_t rounded = RoundUp(initial_size, chosen);
    if (rounded > INT32_MAX) return kZvShortWrite;
    initial_size = static_cast<int32_t>(rounded);
    const int64_t free_bytes = DiskFreeBytes(file_name);
    // A negative result from DiskFreeBytes skips the test. When space is short, the caller gets
    // the free byte count back in initial_size together with kZvShortWrite.
    if (free_bytes >= 0 && rounded > free_bytes) {
      initial_size = static_cast<int32_t>(std::min<int64_t>(free_bytes, INT32_MAX));
      return kZvShortWrite;
    }
  }

  rc = OpenDatabase(file_name, handle);
  if (rc != kZvOk) {
    // The open may have created the file before it failed; the name was free before this call.
    DosDeleteFile(file_name);
    return rc;
  }
  // The block size has to be settled first, as the two steps after it work in blocks of that size.
  // Each step runs only if the one before it succeeded.
  rc = WriteSizedHeader(s, chosen);
  if (rc == kZvOk && initial_size > 0) rc = PreExtend(s, initial_size, chosen);
  if (rc == kZvOk) rc = WriteDictionary(s, fields.first(static_cast<size_t>(layout.count)), layout);
  if (rc != kZvOk) {
    // The handle is closed before its file is deleted, so no open handle is left pointing at a
    // file that is gone.
    CloseHandle(handle);
    DosDeleteFile(file_name);
  }
  return rc;
}

// --- indexes ---------------------------------------------------------------------------------------------

bool SameName(std::string_view a, std::string_view b) {
  // Letter case is ignored, but lengths must match, so a trailing blank makes a name different.
  // The casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

[[nodiscard]] int16_t KeySegments(const Session& s, std::span<const std::string> key_fields,
                                  std::vector<KeySegment>& segments) {
  for (const std::string& element : key_fields) {
    const std::string_view name = StripTrailing(element);
    // A blank element ends the list. The segments keep the order of the names, which makes the
    // first field the leading part of the key.
    if (name.empty()) break;
    if (static_cast<unsigned char>(name[0]) <= 32) return kZvBadField;
    const auto field = std::find_if(s.Fields.begin(), s.Fields.end(),
                                    [&](const FieldInfo& f) { return SameName(f.Name, name); });
    if (field == s.Fields.end()) return kZvBadField;
    KeySegment segment;
    segment.SegOffset = field->Offset;
    segment.SegLength = field->Length;
    segment.SegType = field->Type;
    segments.push_back(segment);
  }
  return segments.empty() ? kZvBadField : kZvOk;
}

[[nodiscard]] int16_t CheckSegments(const Session& s, const std::vector<KeySegment>& segments,
                                    int32_t& key_length) {
  const int32_t record_length = s.RecordLength();
  for (const KeySegment& seg : segments) {
    if (!IsValidKeyType(seg.SegType)) return kZvBadField;
    // With a record length of 32, a segment at 32 is outside, and one at 24 with length 10 is
    // beyond because it ends at 34. A field without length that ends the record starts at the
    // record length itself, so it counts as outside too.
    if (seg.SegOffset < 0 || seg.SegOffset >= record_length) return kZvSegmentOutside;
    if (static_cast<int64_t>(seg.SegOffset) + seg.SegLength > record_length) return kZvSegmentBeyond;
    if (!IsValidKeySegment(seg, record_length)) return kZvBadField;
  }
  key_length = KeyLength(segments.data(), static_cast<int>(segments.size()));
  // A leaf must have room for at least four keys of this length; otherwise the block size is too
  // small for the index.
  if (key_length <= 0 || LeafCapacity(s.BlockSize(), key_length) < 4) return kZvBlockTooSmall;
  return kZvOk;
}

// Writes the descriptor into the directory (created when the file has none), under the header lock the
// caller holds and the directory lock.
[[nodiscard]] int16_t AddDescriptor(const Session& s, std::string_view name, int16_t unique,
                                    const std::vector<KeySegment>& segments, int32_t key_length) {
  const int16_t dos = s.File.DosHandle();
  const int32_t block_size = s.File.FileBlockSize();
  int32_t dir_block = 0;
  int16_t count = 0;
  int16_t rc = ReadFileLong(dos, header::kIndexDirBlock, dir_block);
  if (rc == kZvOk) rc = ReadFileWord(dos, header::kIndexCount, count);
  if (rc != kZvOk) return rc;
  const int32_t entry_size = IndexEntrySize(static_cast<int32_t>(segments.size()));
  // Tested against an empty directory first, so that no block is allocated for an entry that could
  // never fit.
  if (entry_size > EmptyDirectoryUnused(block_size)) return kZvDirectoryFull;
  if (dir_block == 0) {
    if ((rc = AllocateBlock(s, dir_block)) != kZvOk) return rc;
    std::span<uint8_t> b = s.BlockBuffer().first(static_cast<size_t>(block_size));
    std::fill(b.begin(), b.end(), uint8_t{0});
    StoreWord(b, block_header::kType, TypeCode(BlockType::kIndexDirectory));
    StoreLong(b, index_dir::kUnusedBytes, EmptyDirectoryUnused(block_size));
    if ((rc = TransferBlock(s, dir_block, 0, kNoLock)) != kZvOk) return rc;
    // The header gets the block number only after the empty directory is written; a failure before
    // this line leaves the header still saying there is none.
    if ((rc = WriteFileLong(dos, header::kIndexDirBlock, dir_block)) != kZvOk) return rc;
  }
  // The number may come straight from the file, so it is checked before it becomes a file
  // position. Block 0 is the header and cannot be the directory.
  if (dir_block < 1 || dir_block >= FileBlockCount(dos, block_size))
    return Corrupt(kZvBadBlock, 0,
                   "the index directory's block " + std::to_string(dir_block) + " is outside the file");
  const int64_t dir_lock = BlockFilePosition(dir_block, block_size);
  if ((rc = LockRegion(dos, dir_lock, index_dir::kLockLength, kLockForever)) != kZvOk) return rc;
  // From here to the unlock, errors are carried in rc instead of returned, because an early return
  // would leave the directory region locked.
  rc = TransferBlock(s, dir_block, 1, kNoLock);
  std::span<uint8_t> b = s.BlockBuffer().first(static_cast<size_t>(block_size));
  if (rc == kZvOk && LoadWord(b, block_header::kType) != TypeCode(BlockType::kIndexDirectory))
    rc = Corrupt(kZvBadBlockType, dir_block, "the index directory's block is of another type");
  const int32_t unused = rc == kZvOk ? LoadLong(b, index_dir::kUnusedBytes) : 0;
  if (rc == kZvOk && (unused < 0 || unused > EmptyDirectoryUnused(block_size)))
    rc = Corrupt(kZvListInconsistent, dir_block, "the index directory's unused byte count is impossible");
  if (rc == kZvOk && unused - entry_size < 0) rc = kZvDirectoryFull;
  // Existing names.
  int32_t at = static_cast<int32_t>(index_dir::kEntries);
  for (int16_t i = 0; rc == kZvOk && i < count; ++i) {
    // Entries vary in size with their segment count, so the fixed part must lie inside the block
    // before the count in it can be read, and the whole entry before the walk steps over it.
    if (at + IndexEntrySize(0) > block_size) {
      rc = Corrupt(kZvListInconsistent, dir_block, "the index directory holds fewer entries than counted");
      break;
    }
    const int16_t seg_count = LoadWord(b, static_cast<size_t>(at) + index_entry::kSegmentCount);
    if (seg_count < 0 || at + IndexEntrySize(seg_count) > block_size) {
      rc = Corrupt(kZvListInconsistent, dir_block,
                   "an index entry's segment count does not fit the directory");
      break;
    }
    if (SameName(LoadText(b, static_cast<size_t>(at) + index_entry::kName, index_entry::kNameWidth), name)) {
      // Setting rc also ends the loop through its condition and skips the store below.
      rc = kZvIndexExists;
    }
    at += IndexEntrySize(seg_count);
  }
  if (rc == kZvOk) {
    // Free space is at the end of the block, so entries stop at block_size - unused: 5632 with
    // 5000 unused puts the new one at 632. The max keeps it from landing before the first entry
    // position.
    const auto put =
        static_cast<size_t>(std::max(block_size - unused, static_cast<int32_t>(index_dir::kEntries)));
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(put), entry_size, uint8_t{0});
    StoreText(b, put + index_entry::kName, index_entry::kNameWidth, name);
    // No tree exists yet, so the root is 0; CreateIndex goes on to RebuildIndex, which inserts the
    // keys.
    StoreLong(b, put + index_entry::kRootNode, 0);
    StoreByte(b, put + index_entry::kDupAllowed, unique == 0 ? kDupAllowedFlag : 0);
    StoreWord(b, put + index_entry::kSegmentCount, static_cast<int16_t>(segments.size()));
    StoreLong(b, put + index_entry::kKeyLength, key_length);
    StoreWord(b, put + index_entry::kInnerSplit,
              static_cast<int16_t>(InnerSplitAtCreation(block_size, key_length)));
    StoreLong(b, put + index_entry::kIndexChangeCount, kInitialChangeCount);
    for (size_t k = 0; k < segments.size(); ++k) {
      EncodeKeySegment(b, put + index_entry::kSegments + key_segment::kSize * k, segments[k]);
    }
    StoreLong(b, index_dir::kUnusedBytes, unused - entry_size);
    rc = TransferBlock(s, dir_block, 0, kNoLock);
  }
  // Raised only after the directory block is written, so a failed write does not leave the count
  // including an entry that is not there.
  if (rc == kZvOk) rc = WriteFileWord(dos, header::kIndexCount, static_cast<int16_t>(count + 1));
  UnlockRegion(dos, dir_lock, index_dir::kLockLength);
  return rc;
}

[[nodiscard]] int16_t CreateIndex(int16_t handle, std::string_view index_name, int16_t unique,
                                  std::span<const std::string> key_fields) {
  const Session s = SelectedSession();
  // The key field list is checked before the handle is selected: no name, or one that begins with a
  // blank or control character, is -7.
  bool any = false;
  for (const std::string& element : key_fields) {
    const std::string_view name = StripTrailing(element);
    if (name.empty()) break;
    if (static_cast<unsigned char>(name[0]) <= 32) return kZvBadField;
    any = true;
  }
  if (!any) return kZvBadField;
  int16_t rc = SelectHandle(handle, "", true, true);
  if (rc != kZvOk) return rc;
  std::vector<KeySegment> segments;
  // Names are looked up in the session's fields, so this has to wait until the handle is selected.
  if ((rc = KeySegments(s, key_fields, segments)) != kZvOk) return rc;
  {
    // The lock lasts for this block only and is released before RebuildIndex takes its own. Under
    // it, the file lock word, the segment checks and the new descriptor belong together.
    HeaderLock header_lock(s);
    if (header_lock.Status() != kZvOk) return header_lock.Status();
    int16_t file_lock = 0;
    if ((rc = ReadFileWord(s.Dos(), header::kFileLockWord, file_lock)) != kZvOk) return rc;
    if (file_lock != 0) return kZvLocked;
    const std::string_view name = StripTrailing(index_name);
    if (name.empty() || name.size() > index_entry::kNameWidth) return kZvNoSuchIndex;
    int32_t key_length = 0;
    if ((rc = CheckSegments(s, segments, key_length)) != kZvOk) return rc;
    if ((rc = AddDescriptor(s, name, unique, segments, key_length)) != kZvOk) return rc;
  }
  return RebuildIndex(handle, index_name);
}

}  // namespace

[[nodiscard]] int16_t RebuildIndex(int16_t handle, std::string_view index_name) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandle(handle, index_name, true, false);
  if (rc != kZvOk) return rc;
  LibraryState& lib = Lib();
  HandleSlot& slot = lib.Slot(handle);
  // Both copies are taken before the walk, which changes the current record and index, and they go
  // back into the slot at the end.
  const std::vector<uint8_t> kept_file = slot.SavedFileContext;
  const IndexContext kept_index = slot.SavedIndexContext;
  {
    HeaderLock header_lock(s);
    if ((rc = header_lock.Status()) != kZvOk) return rc;
    int16_t file_lock = 0;
    rc = ReadFileWord(lib.File.DosHandle(), header::kFileLockWord, file_lock);
    if (rc == kZvOk && file_lock != 0) rc = kZvLocked;
    // A blank name has no tree to clear and goes straight on to SelectIndex.
    if (rc == kZvOk && !StripTrailing(index_name).empty()) rc = ClearIndex(s, index_name);
    if (rc == kZvOk) rc = SelectIndex(s, index_name);
    if (rc == kZvOk) rc = CheckIndexGeometry(s);
    // The walk goes in physical order on the current state; the handle's own index and position are put
    // back afterwards (its index's user count is never touched).
    lib.Index.SetCurrentIndexName("");
    if (rc == kZvOk) rc = MovePhysicalOrder(s, Move::kFirst);
    const Scratch scratch = ScratchOf(s);
    // BuildKey writes through a bare pointer, so the room for a whole key is checked before the
    // walk starts.
    if (rc == kZvOk && scratch.key_a.size() < static_cast<size_t>(lib.Current.CurKeyLength)) rc = kZvInvalid;
    // A current record of 0 marks the end of the walk. In a file without records that holds from
    // the start, and the index stays empty.
    while (rc == kZvOk && lib.File.CurrentRecord() != 0) {
      const BlockPos pos = lib.File.CurrentRecord();
      rc = ReadRecordAt(s, pos, scratch.record_a, 0);
      if (rc != kZvOk) break;
      const CurrentIndexValues& cur = lib.Current;
      BuildKey(scratch.record_a.data(), cur.CurSegments.data(), cur.CurSegmentCount, scratch.key_a.data());
      if ((rc = InsertKey(s, scratch.key_a.data(), pos)) != kZvOk) break;
      rc = MovePhysicalOrder(s, Move::kNext);
    }
  }
  // Reached on success and on failures inside the walk alike, so the caller's position survives
  // both. The slot is filled before RestoreHandle is called.
  slot.SavedFileContext = kept_file;
  slot.SavedIndexContext = kept_index;
  RestoreHandle(handle);
  return rc;
}

}  // namespace zolva

using namespace zolva;

void ZvCreate(std::string_view FileName, int32_t& BlockSize, int32_t& InitialSize,
              std::span<FieldDesc> Fields, const int16_t& IndexRoom, int16_t& Handle, int16_t& Status) {
  // BlockSize, InitialSize and the lengths and offsets in Fields may be changed by the call, so
  // the caller should read them back.
  Status = Create(FileName, BlockSize, InitialSize, Fields, IndexRoom, Handle);
}

void ZvCreateIndex(const int16_t& Handle, std::string_view IndexName, const int16_t& Unique,
                   std::span<const std::string> KeyFields, int16_t& Status) {
  Status = CreateIndex(Handle, IndexName, Unique, KeyFields);
}

void ZvDeleteIndex(const int16_t& Handle, std::string_view IndexName, int16_t& Status) {
  const Session s = SelectedSession();
  Status = SelectHandle(Handle, IndexName, false, false);
  // The tree is cleared while the directory entry that records its root still exists; the entry
  // goes last, and only if the clearing succeeded.
  if (Status == kZvOk) Status = ClearIndex(s, IndexName);
  if (Status == kZvOk) Status = RemoveIndexEntry(s, IndexName);
}

int16_t ZvSetInnerSplit(std::string_view IndexName, const int16_t& Keep) {
  const Session s = SelectedSession();
  // With no handle parameter, this acts on the library's current handle.
  int16_t rc = SelectHandleContext(Lib().CurrentHandle);
  return rc != kZvOk ? rc : SetInnerSplit(s, IndexName, Keep);
}

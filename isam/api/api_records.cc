// Record operations: insert, read, update and delete with record locks, and the auto-increment counters.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dosio/dosio.h"
#include "isam/api/api_internal.h"
#include "isam/api/frame.h"
#include "isam/api/handles.h"
#include "isam/api/record_keys.h"
#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_cache.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "platform/clock.h"
#include "platform/console_keyboard.h"
#include "zolva/zolva.h"

namespace zolva {

namespace {

constexpr int kEscKey = 27;

int32_t RecordCrc(const uint8_t* bytes, int32_t length) {
  int32_t crc = 0;
  CrcUpdate(bytes, length, crc);
  return crc;
}

// True when a key press during a wait was Esc; other keys are taken and ignored.
bool EscPressed() {
  while (platform::ConsoleKeyWaiting()) {
    if (platform::ConsoleReadKey() == kEscKey) return true;
  }
  return false;
}

// -254 unless pos names a slot of a data block inside the file.
[[nodiscard]] int16_t CheckRecordPos(const Session& s, BlockPos pos) {
  const int32_t block = BlockOfPos(pos);
  if (pos == 0 || block < 1 || block >= FileBlockCount(s.Dos(), s.BlockSize())) return kZvInvalid;
  if (!IsSlotOffset(OffsetOfPos(pos), s.BlockSize(), s.RecordLength())) return kZvInvalid;
  return kZvOk;
}

// Checks of the data block of pos in b (BlockBuffer unless given): a data block (-34) whose slot holds a
// live record (a free slot is -254: nothing to read, update or delete there).
[[nodiscard]] int16_t CheckLiveSlot(BlockPos pos, std::span<const uint8_t> b) {
  if (LoadWord(b, block_header::kType) != TypeCode(BlockType::kData))
    return Corrupt(kZvNotDataBlock, BlockOfPos(pos), "the record's block is not a data block");
  const auto at = static_cast<size_t>(OffsetOfPos(pos));
  if (LoadLong(b, at + slot::kLockWord) == -1) return kZvInvalid;
  return kZvOk;
}
[[nodiscard]] int16_t CheckLiveSlot(const Session& s, BlockPos pos) {
  return CheckLiveSlot(pos, s.Block());
}

[[nodiscard]] int16_t FileLockWordSet(const Session& s) {
  int16_t word = 0;
  const int16_t rc = ReadFileWord(s.Dos(), header::kFileLockWord, word);
  if (rc != kZvOk) return rc;
  return word != 0 ? kZvLocked : kZvOk;
}

// The record's block region (block lock), held while the object lives once Take succeeded.
class BlockLock {
 public:
  BlockLock(const Session& s, int32_t block) : s_(s), block_(block) {}
  ~BlockLock() { Release(); }
  // Reads the block into BlockBuffer under its lock (waiting without limit).
  int16_t TakeAndRead() {
    const int16_t rc = TransferBlock(s_, block_, 1, kLockWaitKeep);
    held_ = rc == kZvOk;
    // A failed read after a granted lock: the transfer keeps the lock only on success, so release here.
    if (!held_ && rc != kZvLockFailed) {
      UnlockRegion(s_.Dos(), BlockFilePosition(block_, s_.BlockSize()), s_.BlockSize());
    }
    return rc;
  }
  // Reads the block into BlockBuffer, under its lock only when the record's lock word is to change.
  // Every process that takes a block lock holds the header lock first, and so does every writer of a
  // data block; the caller holds the header lock, so the block lock adds nothing else. The lock-word
  // functions (LockRecord, UnlockRecord) keep their rule that the block lock is held.
  int16_t Read(bool lock_word_changes) {
    return lock_word_changes ? TakeAndRead() : TransferBlock(s_, block_, 1, kNoLock);
  }
  void Release() {
    if (held_) UnlockRegion(s_.Dos(), BlockFilePosition(block_, s_.BlockSize()), s_.BlockSize());
    held_ = false;
  }

 private:
  const Session& s_;
  int32_t block_;
  bool held_ = false;
};

// True for the options whose AfterOption changes the record's lock word.
bool ChangesLockWord(int16_t option) {
  return option == zv::kOptionWaitAndLock || option == zv::kOptionLockNoWait || option == zv::kOptionUnlock;
}

[[nodiscard]] int16_t AfterOption(const Session& s, BlockPos pos, int16_t option) {
  if (option == zv::kOptionWaitAndLock || option == zv::kOptionLockNoWait) return LockRecord(s, pos);
  if (option == zv::kOptionUnlock) return UnlockRecord(s, pos);
  return kZvOk;
}

const FieldInfo* FindField(const Session& s, std::string_view name) {
  name = StripTrailing(name);
  for (const FieldInfo& field : s.Fields) {
    if (field.Name.size() == name.size() &&
        std::equal(name.begin(), name.end(), field.Name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return &field;
    }
  }
  return nullptr;
}

[[nodiscard]] int16_t AutoField(const Session& s, std::string_view name, const FieldInfo*& field) {
  field = nullptr;
  if (s.RecordLength() <= 0 || s.Fields.empty()) return kZvBadField;
  field = FindField(s, name);
  if (field == nullptr || field->Type != kFieldAutoIncrement) return kZvBadField;
  return kZvOk;
}

// True when block is on the data list (walked from FirstDataBlock, bounded by the file's blocks).
[[nodiscard]] int16_t OnDataList(const Session& s, int32_t block, bool& on_list) {
  on_list = false;
  int32_t at = 0;
  int16_t rc = ReadFileLong(s.Dos(), header::kFirstDataBlock, at);
  const int32_t blocks = FileBlockCount(s.Dos(), s.BlockSize());
  for (int32_t steps = 0; rc == kZvOk && at != 0 && steps < blocks; ++steps) {
    if (at == block) {
      on_list = true;
      return kZvOk;
    }
    if (at < 1 || at >= blocks)
      return Corrupt(kZvListInconsistent, 0,
                     "the data list leads to block " + std::to_string(at) + " outside the file");
    rc = ReadFileLong(s.Dos(), BlockFilePosition(at, s.BlockSize()) + data_block::kNextDataBlock, at);
  }
  return rc;
}

// Formats the data block in BlockBuffer (its header links kept): every slot free, chained in ascending
// order.
void FormatDataSlots(const Session& s, std::span<uint8_t> b) {
  // A damaged header's block size may leave no room for even the block's own fields: no slot then.
  if (b.size() < data_block::kSlots) return;
  const int32_t slots = SlotsPerBlock(s.BlockSize(), s.RecordLength());
  std::fill(b.begin() + data_block::kSlots, b.end(), uint8_t{0});
  for (int32_t k = 0; k < slots; ++k) {
    const auto at = static_cast<size_t>(SlotOffset(k, s.RecordLength()));
    StoreLong(b, at + slot::kLink, k + 1 < slots ? SlotOffset(k + 1, s.RecordLength()) : kNoFreeSlot);
    StoreWord(b, at + slot::kLockWord, -1);
    StoreWord(b, at + slot::kLockWord2, -1);
  }
  StoreLong(b, data_block::kNextSpaceBlock, 0);
  StoreLong(b, data_block::kFirstFreeSlot, slots > 0 ? SlotOffset(0, s.RecordLength()) : kNoFreeSlot);
}

// Takes the first free slot of the block in BlockBuffer off its chain. `was_empty`: the block held no
// record before; `now_full`: no free slot is left.
[[nodiscard]] int16_t TakeFreeSlot(const Session& s, int32_t& slot_offset, bool& was_empty, bool& now_full) {
  std::span<uint8_t> b = s.Block();
  int32_t slots = 0, free_count = 0, remainder = 0;
  int16_t rc = ScanFreeSlots(s, slots, free_count, remainder);
  if (rc != kZvOk) return rc;
  slot_offset = LoadLong(b, data_block::kFirstFreeSlot);
  if (slot_offset == kNoFreeSlot || !IsSlotOffset(slot_offset, s.BlockSize(), s.RecordLength())) {
    return kZvListInconsistent;
  }
  was_empty = free_count == slots;
  const int32_t next = LoadLong(b, static_cast<size_t>(slot_offset) + slot::kLink);
  StoreLong(b, data_block::kFirstFreeSlot, next);
  now_full = next == kNoFreeSlot;
  return kZvOk;
}

// Finds a slot for a new record (the header lock is held): the first block of the free-slot chain, or a
// new data block. On success BlockBuffer holds the block (its region locked) with the slot taken.
[[nodiscard]] int16_t FindSlot(const Session& s, int32_t& block, int32_t& slot_offset) {
  const int16_t dos = s.Dos();
  int32_t chain_head = 0, chain_count = 0;
  int16_t rc = ReadFileLong(dos, header::kSpaceChainHead, chain_head);
  if (rc == kZvOk) rc = ReadFileLong(dos, header::kSpaceChainCount, chain_count);
  if (rc != kZvOk) return rc;
  const int32_t blocks = FileBlockCount(dos, s.BlockSize());

  int16_t chain_rc = kZvLockFailed;
  if (chain_count > 0 && chain_head >= 1 && chain_head < blocks) {
    chain_rc = TransferBlock(s, chain_head, 1, kLockTimedKeep);
    if (chain_rc != kZvOk && chain_rc != kZvLockFailed) {
      // Locked but not read: a damaged file, reported rather than passed over.
      UnlockRegion(dos, BlockFilePosition(chain_head, s.BlockSize()), s.BlockSize());
      return chain_rc;
    }
  }
  // A chain block that could not be locked in time is passed over: a new block is taken instead.
  if (chain_rc == kZvOk) {
    block = chain_head;
    bool was_empty = false, now_full = false;
    rc = LoadWord(s.Block(), block_header::kType) == TypeCode(BlockType::kData) ? kZvOk : kZvNotDataBlock;
    if (rc == kZvOk) rc = TakeFreeSlot(s, slot_offset, was_empty, now_full);
    rc = NoteDamage(rc, block, "the block on the free-slot chain has no usable free slot");
    if (rc == kZvOk && now_full) {
      rc = WriteFileLong(dos, header::kSpaceChainHead, LoadLong(s.Block(), data_block::kNextSpaceBlock));
      if (rc == kZvOk) rc = WriteFileLong(dos, header::kSpaceChainCount, std::max(chain_count - 1, 0));
      if (rc == kZvOk) StoreLong(s.Block(), data_block::kNextSpaceBlock, 0);
    }
    bool on_list = true;
    if (rc == kZvOk && was_empty) rc = OnDataList(s, block, on_list);
    if (rc == kZvOk && !on_list) {
      // The data list was emptied when the file's last record went; the block joins it again.
      rc = TransferBlock(s, block, 0, kNoLock);
      if (rc == kZvOk) rc = LinkBlock(s, block, TypeCode(BlockType::kData), 1, kNoLock);
      if (rc == kZvOk) rc = TransferBlock(s, block, 1, kNoLock);
    }
    if (rc != kZvOk) UnlockRegion(dos, BlockFilePosition(block, s.BlockSize()), s.BlockSize());
    return rc;
  }

  rc = AllocateBlock(s, block);
  if (rc != kZvOk) return rc;
  rc = LinkBlock(s, block, TypeCode(BlockType::kData), 1, kNoLock);
  if (rc != kZvOk) return rc;
  rc = TransferBlock(s, block, 1, kLockWaitKeep);
  if (rc != kZvOk) return rc;
  std::span<uint8_t> b = s.Block();
  if (b.size() < data_block::kSlots) {
    UnlockRegion(dos, BlockFilePosition(block, s.BlockSize()), s.BlockSize());
    return kZvBlockTooSmall;
  }
  FormatDataSlots(s, b);
  slot_offset = LoadLong(b, data_block::kFirstFreeSlot);
  if (slot_offset == kNoFreeSlot) rc = kZvBlockTooSmall;
  const int32_t next = rc == kZvOk ? LoadLong(b, static_cast<size_t>(slot_offset) + slot::kLink) : 0;
  StoreLong(b, data_block::kFirstFreeSlot, next);
  if (rc == kZvOk && next != kNoFreeSlot) {
    // A new block with room left joins the free-slot chain in front of the blocks already on it (their
    // free slots stay reachable when the chain's first block could not be locked).
    StoreLong(b, data_block::kNextSpaceBlock, chain_count > 0 ? chain_head : 0);
    rc = WriteFileLong(dos, header::kSpaceChainHead, block);
    if (rc == kZvOk) rc = WriteFileLong(dos, header::kSpaceChainCount, std::max(chain_count, 0) + 1);
  }
  if (rc != kZvOk) UnlockRegion(dos, BlockFilePosition(block, s.BlockSize()), s.BlockSize());
  return rc;
}

}  // namespace

[[nodiscard]] int16_t NextAutoValue(const Session& s, std::string_view field_name, int32_t& value) {
  const FieldInfo* field = nullptr;
  int16_t rc = AutoField(s, field_name, field);
  if (rc != kZvOk) return rc;
  // The counter is read from the file, not from the cache: another process may have advanced it since
  // the dictionary was loaded (the caller holds the header lock, so nobody can between read and write).
  const int64_t at = field->EntryPosition + field_entry::kAutoCounter;
  int32_t counter = 0;
  rc = ReadFileLong(s.Dos(), at, counter);
  if (rc != kZvOk) return rc;
  value = counter == INT32_MAX ? 0 : counter + 1;
  rc = WriteFileLong(s.Dos(), at, value);
  if (rc == kZvOk) const_cast<FieldInfo*>(field)->AutoCounter = value;
  return rc;
}

[[nodiscard]] int16_t SetAutoValue(const Session& s, std::string_view field_name, int32_t value) {
  const FieldInfo* field = nullptr;
  int16_t rc = AutoField(s, field_name, field);
  if (rc != kZvOk) return rc;
  rc = WriteFileLong(s.Dos(), field->EntryPosition + field_entry::kAutoCounter, value);
  if (rc == kZvOk) const_cast<FieldInfo*>(field)->AutoCounter = value;
  return rc;
}

[[nodiscard]] int16_t ReadRecordAt(const Session& s, BlockPos pos, std::span<uint8_t> record,
                                   int16_t option) {
  const int32_t length = s.RecordLength();
  if (length <= 0 || record.size() < static_cast<size_t>(length)) return kZvInvalid;
  const auto at = static_cast<size_t>(OffsetOfPos(pos));
  const bool changes_lock_word = ChangesLockWord(option);
  int16_t rc = kZvOk;
  for (;;) {
    // A plain read shares the header lock with other readers; one that changes the lock word writes.
    HeaderLock header_lock(s, changes_lock_word ? HeaderAccess::kWrite : HeaderAccess::kRead);
    if (header_lock.Status() != kZvOk) return header_lock.Status();
    if ((rc = CheckRecordPos(s, pos)) != kZvOk) return rc;
    BlockLock block_lock(s, BlockOfPos(pos));
    // A plain read takes the record from the block's copy in place when there is one.
    std::span<const uint8_t> b;
    if (!changes_lock_word) b = CachedBlockView(s.Dos(), BlockOfPos(pos));
    if (b.size() != static_cast<size_t>(s.BlockSize())) {
      if ((rc = block_lock.Read(changes_lock_word)) != kZvOk) return rc;
      b = s.Block();
    }
    if ((rc = CheckLiveSlot(pos, b)) != kZvOk) return rc;
    const bool wants_lock = option == zv::kOptionWaitAndLock || option == zv::kOptionLockNoWait;
    if (wants_lock && LoadWord(b, at + slot::kLockWord) != 0) {
      if (option == zv::kOptionLockNoWait || EscPressed()) return kZvLocked;
      block_lock.Release();
      header_lock.Release();
      platform::PauseBriefly();
      continue;
    }
    if (RecordCrc(b.data() + at + slot::kRecord, length) != LoadLong(b, at + slot::kCrc)) {
      return Corrupt(kZvBadCrc, BlockOfPos(pos),
                     "the record at offset " + std::to_string(at) + " does not match its CRC");
    }
    std::memcpy(record.data(), b.data() + at + slot::kRecord, static_cast<size_t>(length));
    return AfterOption(s, pos, option);
  }
}

namespace {

[[nodiscard]] int16_t RetrieveCurrentOnce(int16_t handle, std::span<uint8_t> record, int16_t option) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandle(handle, "", false, false);
  if (rc != kZvOk) return rc;
  FileContext& file = s.File;
  if (file.CurrentRecord() == 0) return kZvInvalid;
  rc = ReadRecordAt(s, file.CurrentRecord(), record, option);
  if (rc != kZvOk) return rc;
  file.SetCurrentCrc(RecordCrc(record.data(), s.RecordLength()));
  file.SetCurrentExtension(0);
  file.SetCurrentExtLength(0);
  SaveHandle();
  return kZvOk;
}

}  // namespace

[[nodiscard]] int16_t RetrieveCurrent(int16_t handle, std::span<uint8_t> record, int16_t option) {
  // A plain retrieve only reads, and runs without a lock first (isam/api/frame.h, RunRead); the lock
  // options change the record's lock word.
  if (ChangesLockWord(option)) return RetrieveCurrentOnce(handle, record, option);
  return RunRead(handle, [&] { return RetrieveCurrentOnce(handle, record, option); });
}

namespace {

// True when `block` (its bytes in b) has no live slot and is the one block on the data list.
bool OnlyEmptyDataBlock(const Session& s, int32_t block, std::span<const uint8_t> b, int32_t length) {
  int32_t first = 0, last = 0;
  if (ReadFileLong(s.Dos(), header::kFirstDataBlock, first) != kZvOk ||
      ReadFileLong(s.Dos(), header::kLastDataBlock, last) != kZvOk || first != block || last != block) {
    return false;
  }
  const int32_t slots = SlotsPerBlock(static_cast<int32_t>(b.size()), length);
  for (int32_t k = 0; k < slots; ++k) {
    const size_t at = static_cast<size_t>(SlotOffset(k, length));
    if (LoadLong(b, at + slot::kLockWord) != -1) return false;
  }
  return true;
}

}  // namespace

[[nodiscard]] int16_t DeleteRecordAt(const Session& s, BlockPos pos) {
  const int32_t length = s.RecordLength();
  if (length <= 0) return kZvInvalid;
  const int16_t dos = s.Dos();
  // The caller (Delete) holds the header lock exclusively from before its reloads to the end.
  // The slot, the header fields and every index's changes reach the file together at the end.
  WriteBatch batch(dos);
  int16_t rc = CheckRecordPos(s, pos);
  if (rc != kZvOk) return rc;
  if ((rc = FileLockWordSet(s)) != kZvOk) return rc;
  const int32_t block = BlockOfPos(pos);
  BlockLock block_lock(s, block);
  if ((rc = block_lock.Read(false)) != kZvOk) return rc;
  if ((rc = CheckLiveSlot(s, pos)) != kZvOk) return rc;
  std::span<uint8_t> b = s.Block();
  const auto at = static_cast<size_t>(OffsetOfPos(pos));
  if (LoadWord(b, at + slot::kLockWord) != 0) return kZvLocked;
  // A live record's SlotLink would start an extension chain; this library never creates one, so there
  // is nothing to release and the slot is simply freed.
  std::span<uint8_t> copy = ScratchOf(s).record_b;
  if (copy.size() < static_cast<size_t>(length)) return kZvInvalid;
  std::memcpy(copy.data(), b.data() + at + slot::kRecord, static_cast<size_t>(length));

  const int32_t first_free = LoadLong(b, data_block::kFirstFreeSlot);
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), SlotSize(length), uint8_t{0});
  StoreLong(b, at + slot::kLink, first_free);
  StoreWord(b, at + slot::kLockWord, -1);
  StoreWord(b, at + slot::kLockWord2, -1);
  StoreLong(b, data_block::kFirstFreeSlot, OffsetOfPos(pos));
  if (first_free == kNoFreeSlot) {
    int32_t chain_head = 0, chain_count = 0;
    rc = ReadFileLong(dos, header::kSpaceChainHead, chain_head);
    if (rc == kZvOk) rc = ReadFileLong(dos, header::kSpaceChainCount, chain_count);
    if (rc != kZvOk) return rc;
    StoreLong(b, data_block::kNextSpaceBlock, chain_head);
    if ((rc = TransferBlock(s, block, 0, kNoLock)) != kZvOk) return rc;
    rc = WriteFileLong(dos, header::kSpaceChainHead, block);
    if (rc == kZvOk) rc = WriteFileLong(dos, header::kSpaceChainCount, std::max(chain_count, 0) + 1);
  } else {
    rc = TransferBlock(s, block, 0, kNoLock);
  }
  if (rc != kZvOk) return rc;

  int32_t count = 0;
  if ((rc = ReadFileLong(dos, header::kRecordCount, count)) != kZvOk) return rc;
  count = std::max(count - 1, 0);
  rc = WriteFileLong(dos, header::kRecordCount, count);
  // The count is the header's word for it: the data list is emptied only when this block, now without a
  // live slot, is really all that is on it (a damaged count must not cut off the other records).
  if (rc == kZvOk && count == 0 && OnlyEmptyDataBlock(s, block, b, length)) {
    // The file's last record is gone: the data list is emptied (its blocks stay on the free-slot chain
    // and join the list again when they receive a record).
    rc = WriteFileLong(dos, header::kLastDataBlock, 0);
    if (rc == kZvOk) rc = WriteFileLong(dos, header::kFirstDataBlock, 0);
    if (rc == kZvOk) rc = WriteFileLong(dos, header::kDataBlockCount, 0);
  }
  if (rc != kZvOk) return rc;
  block_lock.Release();
  rc = RemoveRecordKeys(s, copy.data(), pos);
  if (rc != kZvOk) {
    // An index that cannot give up the record's key (a damaged tree) leaves the whole delete undone: the
    // slot, the counts and the indexes already changed are put back.
    batch.Abandon();
    return rc;
  }
  return batch.End();
}

namespace {

[[nodiscard]] int16_t Insert(int16_t handle, std::span<uint8_t> record, int16_t option) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(handle);
  if (rc != kZvOk) return rc;
  // The header lock is taken before the reloads of the selection, which then run under it.
  HeaderLock header_lock(s);
  if (header_lock.Status() != kZvOk) return header_lock.Status();
  if ((rc = ReselectForWrite(handle, true, true)) != kZvOk) return rc;
  const int32_t length = s.RecordLength();
  if (length <= 0 || record.size() < static_cast<size_t>(length)) return kZvInvalid;
  if ((rc = FileLockWordSet(s)) != kZvOk) return rc;
  // The record, the header fields and every index's changes reach the file together, before the record
  // lock of the options is taken.
  WriteBatch batch(s.Dos());

  // Auto-increment fields holding 0 get their counter's next value (the caller's record as it came is
  // kept in the scratch area to tell which fields draw one).
  const std::vector<FieldInfo>& fields = s.Fields;
  std::span<uint8_t> original = ScratchOf(s).record_a;
  if (original.size() < static_cast<size_t>(length)) return kZvInvalid;
  std::memcpy(original.data(), record.data(), static_cast<size_t>(length));
  auto draws = [&](const FieldInfo& field) {
    return field.Type == kFieldAutoIncrement && field.Offset >= 0 && int64_t{field.Offset} + 4 <= length &&
           LoadLong(original, static_cast<size_t>(field.Offset)) == 0;
  };
  size_t drawn_until = 0;
  for (; drawn_until < fields.size(); ++drawn_until) {
    const FieldInfo& field = fields[drawn_until];
    if (!draws(field)) continue;
    int32_t value = 0;
    if ((rc = NextAutoValue(s, field.Name, value)) != kZvOk) break;
    StoreLong(record, static_cast<size_t>(field.Offset), value);
  }
  // Whatever fails from here on abandons the batch: the counters drawn, the slot and the keys already
  // added are all put back (nothing of a failed insert stays in the file).
  if (rc != kZvOk) return rc;

  int32_t block = 0, slot_offset = 0;
  if ((rc = FindSlot(s, block, slot_offset)) != kZvOk) return rc;
  const BlockPos pos = MakeBlockPos(block, slot_offset);
  const int32_t crc = RecordCrc(record.data(), length);
  {
    std::span<uint8_t> b = s.Block();
    const auto at = static_cast<size_t>(slot_offset);
    std::memcpy(b.data() + at + slot::kRecord, record.data(), static_cast<size_t>(length));
    StoreLong(b, at + slot::kLink, 0);
    StoreLong(b, at + slot::kLockWord, 0);
    StoreLong(b, at + slot::kReserved, 0);
    StoreLong(b, at + slot::kCrc, crc);
  }
  rc = TransferBlock(s, block, 0, kUnlockOnly);
  int32_t count = 0;
  if (rc == kZvOk) rc = ReadFileLong(s.Dos(), header::kRecordCount, count);
  if (rc == kZvOk) rc = WriteFileLong(s.Dos(), header::kRecordCount, count + 1);
  if (rc == kZvOk) rc = AddRecordKeys(s, record.data(), pos);
  if (rc != kZvOk) {
    batch.Abandon();
    RestoreHandle(handle);
    return rc;
  }
  if ((rc = batch.End()) != kZvOk) return rc;
  RestoreHandle(handle);
  FileContext& file = s.File;
  file.SetCurrentRecord(pos);
  file.SetCurrentCrc(crc);
  file.SetCurrentExtension(0);
  file.SetCurrentExtLength(0);
  SaveHandle();
  if (option == zv::kOptionWaitAndLock || option == zv::kOptionLockNoWait || option == zv::kOptionUnlock) {
    BlockLock block_lock(s, block);
    if ((rc = block_lock.TakeAndRead()) != kZvOk) return rc;
    rc = AfterOption(s, pos, option);
  }
  return rc;
}

[[nodiscard]] int16_t UpdateAt(int16_t handle, BlockPos pos, std::span<const uint8_t> record,
                               int16_t option) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(handle);
  if (rc != kZvOk) return rc;
  const auto at = static_cast<size_t>(OffsetOfPos(pos));
  const bool is_current = pos == s.File.CurrentRecord();
  const int32_t seen_crc = s.File.CurrentCrc();
  for (;;) {
    // The selection's reload runs under the operation's header lock, taken again after every wait.
    HeaderLock header_lock(s);
    if (header_lock.Status() != kZvOk) return header_lock.Status();
    if ((rc = ReselectForWrite(handle, true, false)) != kZvOk) return rc;
    const int32_t length = s.RecordLength();
    if (length <= 0 || record.size() < static_cast<size_t>(length)) return kZvInvalid;
    if ((rc = CheckRecordPos(s, pos)) != kZvOk) return rc;
    if ((rc = FileLockWordSet(s)) != kZvOk) return rc;
    // The indexes' changes and the record reach the file together at the end.
    WriteBatch batch(s.Dos());
    BlockLock block_lock(s, BlockOfPos(pos));
    if ((rc = block_lock.Read(ChangesLockWord(option))) != kZvOk) return rc;
    if ((rc = CheckLiveSlot(s, pos)) != kZvOk) return rc;
    std::span<uint8_t> b = s.Block();
    const int16_t word = LoadWord(b, at + slot::kLockWord);
    const bool any_lock_counts = option >= 1 && option <= 4;
    if (any_lock_counts ? word != 0 : word > 1) {
      if (option == zv::kOptionNoWait || option == zv::kOptionLockNoWait || EscPressed()) return kZvLocked;
      block_lock.Release();
      header_lock.Release();
      platform::PauseBriefly();
      continue;
    }
    if (is_current && seen_crc != 0 && LoadLong(b, at + slot::kCrc) != seen_crc) return kZvRecordChanged;
    std::span<uint8_t> old_record = ScratchOf(s).record_a;
    if (old_record.size() < static_cast<size_t>(length)) return kZvInvalid;
    std::memcpy(old_record.data(), b.data() + at + slot::kRecord, static_cast<size_t>(length));
    rc = ReplaceRecordKeys(s, old_record.data(), record.data(), pos);
    RestoreHandle(handle);
    if (rc != kZvOk) return rc;
    if ((rc = TransferBlock(s, BlockOfPos(pos), 1, kNoLock)) != kZvOk) return rc;
    b = s.Block();
    const int32_t crc = RecordCrc(record.data(), length);
    std::memcpy(b.data() + at + slot::kRecord, record.data(), static_cast<size_t>(length));
    StoreLong(b, at + slot::kCrc, crc);
    if ((rc = TransferBlock(s, BlockOfPos(pos), 0, kNoLock)) != kZvOk) return rc;
    if (is_current) {
      s.File.SetCurrentCrc(crc);
      SaveHandle();
    }
    rc = AfterOption(s, pos, option);
    const int16_t written = batch.End();
    return rc != kZvOk ? rc : written;
  }
}

[[nodiscard]] int16_t Delete(int16_t handle) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(handle);
  if (rc != kZvOk) return rc;
  // One header lock across the move to the next record, the reloads and the deletion.
  HeaderLock header_lock(s);
  if (header_lock.Status() != kZvOk) return header_lock.Status();
  if (s.File.CurrentRecord() == 0) return kZvInvalid;
  const FileContext before_file = s.File;
  const IndexContext before_index = s.Index;
  const int16_t move_rc = MoveHandleHeld(handle, Move::kNext);
  RestoreHandle(handle);
  const FileContext after_file = s.File;
  const IndexContext after_index = s.Index;
  s.File = before_file;
  s.Index = before_index;
  SaveHandle();

  rc = ReselectForWrite(handle, true, true);
  if (rc == kZvOk) rc = DeleteRecordAt(s, before_file.CurrentRecord());
  RestoreHandle(handle);
  if (rc == kZvOk) rc = move_rc;
  if (rc != kZvOk) {
    s.File.SetCurrentRecord(0);
    s.File.SetCurrentCrc(0);
    s.File.SetCurrentExtension(0);
    s.File.SetCurrentExtLength(0);
    s.File.SetAtBof(-1);
    s.File.SetAtEof(-1);
    s.Index.ClearCursor();
    s.Index.SetSeenChangeCount(kChangeCountAfterFailedMove);
  } else {
    s.File = after_file;
    s.Index = after_index;
  }
  SaveHandle();
  return rc;
}

}  // namespace

}  // namespace zolva

using namespace zolva;

void ZvInsert(const int16_t& Handle, std::span<uint8_t> Record, const int16_t& Option, int16_t& Status) {
  Status = Insert(Handle, Record, Option);
}

void ZvRetrieve(const int16_t& Handle, std::span<uint8_t> Record, const int16_t& Option, int16_t& Status) {
  Status = RetrieveCurrent(Handle, Record, Option);
}

void ZvRetrieveAt(const int16_t& Handle, const int32_t& Pos, std::span<uint8_t> Record, const int16_t& Option,
                  int16_t& Status) {
  const Session s = SelectedSession();
  Status = SelectHandle(Handle, "", false, false);
  if (Status == kZvOk) Status = ReadRecordAt(s, Pos, Record, Option);
}

void ZvUpdate(const int16_t& Handle, std::span<const uint8_t> Record, const int16_t& Option,
              int16_t& Status) {
  const Session s = SelectedSession();
  Status = SelectHandle(Handle, "", false, false);
  if (Status != kZvOk) return;
  const BlockPos current = s.File.CurrentRecord();
  Status = current == 0 ? kZvInvalid : UpdateAt(Handle, current, Record, Option);
}

void ZvUpdateAt(const int16_t& Handle, const int32_t& Pos, std::span<const uint8_t> Record,
                const int16_t& Option, int16_t& Status) {
  Status = UpdateAt(Handle, Pos, Record, Option);
}

void ZvDelete(const int16_t& Handle, int16_t& Status) {
  Status = Delete(Handle);
}

void ZvUnlockRecord(const int16_t& Handle) {
  const Session s = SelectedSession();
  if (SelectHandle(Handle, "", false, false) != kZvOk) return;
  const BlockPos current = s.File.CurrentRecord();
  if (current == 0 || CheckRecordPos(s, current) != kZvOk) return;
  HeaderLock header_lock(s);
  if (header_lock.Status() != kZvOk) return;
  const int64_t block_at = BlockFilePosition(BlockOfPos(current), s.BlockSize());
  if (LockRegion(s.Dos(), block_at, s.BlockSize(), kLockForever) != kZvOk) return;
  // ZvUnlockRecord reports nothing.
  static_cast<void>(UnlockRecord(s, current));
  UnlockRegion(s.Dos(), block_at, s.BlockSize());
}

void ZvReleaseLocks(const int16_t& Handle) {
  const Session s = SelectedSession();
  if (SelectHandle(Handle, "", false, false) != kZvOk) return;
  static_cast<void>(UnlockAllRecords(s));  // ZvReleaseLocks reports nothing
}

int16_t ZvCompareText(std::string_view A, std::string_view B) {
  const size_t common = std::min(A.size(), B.size());
  const int cmp = TypedCompare(reinterpret_cast<const uint8_t*>(A.data()),
                               reinterpret_cast<const uint8_t*>(B.data()), static_cast<int32_t>(common), 15);
  if (cmp != 0) return static_cast<int16_t>(cmp < 0 ? -1 : 1);
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

// Repair and inspection: the header and database resets, clearing one record's lock, the header dump,
// positioning on a record by its position, and the extension queries.
#include <algorithm>
#include <string>

#include "dosio/dosio.h"
#include "isam/api/api_internal.h"
#include "isam/api/frame.h"
#include "isam/api/handles.h"
#include "isam/format/status.h"
#include "isam/keys/key_compare.h"
#include "isam/storage/block_io.h"
#include "isam/storage/corruption.h"

#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/tree/index_select.h"
#include "zolva/check.h"
#include "zolva/zolva.h"

namespace zolva {

namespace {

// CrcUpdate accumulates into its third argument, so the running value has to start at 0 for each
// record.
int32_t CrcOf(const uint8_t* bytes, int32_t length) {
  int32_t crc = 0;
  CrcUpdate(bytes, length, crc);
  return crc;
}

// The whole file locked (offset 0, its size now), waiting without limit: no operation of any process runs
// meanwhile.
class WholeFileLock : public RegionLock {
 public:
  // The range is sized when the lock is taken. The minimum of 1 gives an empty file a one-byte
  // range instead of a zero-length one.
  explicit WholeFileLock(const Session& s)
      : RegionLock(s, 0, std::max<int64_t>(FileSizeBytes(s.Dos()), 1), kLockForever) {}
};

// Clears the lock word and recomputes the CRC of the live slot at `at` of the data block in BlockBuffer.
void RepairSlot(const Session& s, std::span<uint8_t> b, size_t at) {
  // The CRC covers only the RecordLength bytes from slot::kRecord on, so clearing the lock word
  // does not affect it. It is computed from whatever bytes the record holds now: stored CRC and
  // content agree again, but damaged content is not restored.
  const int32_t length = s.RecordLength();
  StoreWord(b, at + slot::kLockWord, 0);
  StoreLong(b, at + slot::kCrc, CrcOf(b.data() + at + slot::kRecord, length));
}

// Works on the library's current handle. Block 0 is read, patched and written back under one
// whole-file lock, so the transfers themselves ask for no lock, and header fields not stored here
// keep their values.
[[nodiscard]] int16_t ResetHeader() {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(Lib().CurrentHandle);
  if (rc != kZvOk) return rc;
  WholeFileLock lock(s);
  if (lock.Status() != kZvOk) return lock.Status();
  if ((rc = TransferBlock(s, 0, 1, kNoLock)) != kZvOk) return rc;
  std::span<uint8_t> h = s.Block();
  StoreWord(h, header::kBlockType, 0);
  StoreLong(h, header::kBlockLink, 0);
  StoreWord(h, header::kFileLockWord, 0);
  // The count becomes 1 whatever it was before, which leaves one open counted.
  StoreWord(h, header::kOpenCount, 1);
  return TransferBlock(s, 0, 0, kNoLock);
}

// Resets the header, then visits every block after it and repairs the used slots of the data
// blocks. The first error ends the run; blocks already written stay repaired.
[[nodiscard]] int16_t ResetDatabase() {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(Lib().CurrentHandle);
  if (rc != kZvOk) return rc;
  // Without a record length no slot offsets can be computed, so only the header is reset.
  if (s.RecordLength() <= 0) return ResetHeader();
  WholeFileLock lock(s);
  if (lock.Status() != kZvOk) return lock.Status();
  if ((rc = ResetHeader()) != kZvOk) return rc;
  // Counted under the whole-file lock, so the file cannot grow or shrink during the loop.
  const int32_t blocks = FileBlockCount(s.Dos(), s.BlockSize());
  const int32_t length = s.RecordLength();
  for (int32_t block = 1; block < blocks; ++block) {
    int16_t type = 0;
    // Only the type word is read at first; index and other blocks are passed over without a full
    // transfer and stay unchanged.
    if ((rc = ReadFileWord(s.Dos(), BlockFilePosition(block, s.BlockSize()), type)) != kZvOk) return rc;
    if (type != TypeCode(BlockType::kData)) continue;
    if ((rc = TransferBlock(s, block, 1, kNoLock)) != kZvOk) return rc;
    int32_t slots = 0, free_count = 0, remainder = 0;
    if ((rc = ScanFreeSlots(s, slots, free_count, remainder)) != kZvOk)
      return NoteDamage(rc, block, "the data block's free-slot chain is damaged");
    // A block with no used slot is not written back. With 10 slots, 10 free ones skip the block,
    // while 9 free ones lead to one repair and one write.
    if (free_count >= slots) continue;
    std::span<uint8_t> b = s.Block();
    for (int32_t k = 0; k < slots; ++k) {
      const int32_t offset = SlotOffset(k, length);
      // IsSlotFree may be asked only after ScanFreeSlots has run for this same block. A free slot
      // must be left alone, because RepairSlot would write over its free mark.
      if (IsSlotFree(s, offset) == 0) RepairSlot(s, b, static_cast<size_t>(offset));
    }
    if ((rc = TransferBlock(s, block, 0, kNoLock)) != kZvOk) return rc;
  }
  return kZvOk;
}

// Clears the lock of one record and renews its CRC; every other slot of the block goes back as it
// was read.
[[nodiscard]] int16_t ClearRecordLock(BlockPos pos) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleContext(Lib().CurrentHandle);
  if (rc != kZvOk) return rc;
  const int32_t length = s.RecordLength();
  const int32_t block = BlockOfPos(pos);
  // The position must name a block from 1 to the last one, since block 0 is the header, and its
  // offset must be the start of a slot. Otherwise the repair would write into the middle of a
  // record.
  if (length <= 0 || pos == 0 || block < 1 || block >= FileBlockCount(s.Dos(), s.BlockSize()) ||
      !IsSlotOffset(OffsetOfPos(pos), s.BlockSize(), length)) {
    return kZvInvalid;
  }
  WholeFileLock lock(s);
  if (lock.Status() != kZvOk) return lock.Status();
  if ((rc = TransferBlock(s, block, 1, kNoLock)) != kZvOk) return rc;
  std::span<uint8_t> b = s.Block();
  // The range check cannot tell a data block from an index block, so the type is tested before
  // anything is changed.
  if (LoadWord(b, block_header::kType) != TypeCode(BlockType::kData))
    return Corrupt(kZvNotDataBlock, block, "the record's block is not a data block");
  const auto at = static_cast<size_t>(OffsetOfPos(pos));
  if (LoadLong(b, at + slot::kLockWord) == -1) return kZvInvalid;  // a free slot has no lock to clear
  RepairSlot(s, b, at);
  return TransferBlock(s, block, 0, kNoLock);
}

[[nodiscard]] int16_t HeaderInfo(std::string_view file_name, std::span<int32_t> values,
                                 std::span<std::string> texts, bool read_only) {
  const Session s = SelectedSession();
  // Checked before the file is opened: the stores below go through a running index without a
  // bounds test, and a return here has no handle to close.
  if (values.size() < static_cast<size_t>(zv::kHeaderInfoValues) ||
      texts.size() < static_cast<size_t>(zv::kHeaderInfoTexts)) {
    return kZvArrayTooSmall;
  }
  file_name = StripTrailing(file_name);
  if (file_name.empty() || DosFileExists(file_name) == 0) return kZvFileNotOpenable;
  int16_t handle = 0;
  // With read access only the dump is not counted in, and shows the open count as the file holds it.
  int16_t rc = OpenDatabase(file_name, handle, read_only);
  if (rc != kZvOk) return rc;
  std::span<uint8_t> h = s.BlockBuffer().first(kMinBufferBytes);
  rc = ReadFileBytes(s.Dos(), 0, h);
  if (rc == kZvOk) {
    size_t v = 0;
    auto word = [&](size_t at) { values[v++] = LoadWord(h, at); };
    auto longv = [&](size_t at) { values[v++] = LoadLong(h, at); };
    // The order of these calls is the layout the caller sees: each takes the next element of
    // values. Fourteen come before the loop, so kFreeListHead lands in values[14].
    word(header::kBlockType);
    longv(header::kBlockLink);
    longv(header::kBlockSize);
    word(header::kFileLockWord);
    word(header::kOpenCount);
    texts[0].assign(reinterpret_cast<const char*>(h.data() + header::kReserved14), header::kReserved14Width);
    texts[1].assign(reinterpret_cast<const char*>(h.data() + header::kSignature), header::kSignatureWidth);
    word(header::kReserved80);
    word(header::kReserved82);
    longv(header::kRecordLength);
    word(header::kFieldCount);
    word(header::kVarFieldFlag);
    longv(header::kDictBlockHead);
    longv(header::kDictBlockCount);
    longv(header::kIndexDirBlock);
    word(header::kIndexCount);
    for (size_t at = header::kFreeListHead; at <= header::kDescriptorsPerBlock; at += 4)
      longv(at);
  }
  // Reached after a failed read too, so the handle opened here is not left open; rc still carries
  // the status of the read.
  CloseHandle(handle);
  return rc;
}

// Without an index this only sets the position. With one, the cursor must also stand on the
// record's own entry, so the record is read, its key built and sought, and entries sharing that
// key are stepped through.
[[nodiscard]] int16_t GoToRecord(int16_t handle, BlockPos pos) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandleWithIndex(handle);
  if (rc != kZvOk) return rc;
  // Already there: flags, CRC and cursor stay as they are.
  if (pos == s.File.CurrentRecord()) return kZvOk;
  if (!s.Index.HasIndex()) {
    // Physical order: the position is taken as it is.
    s.File.SetCurrentRecord(pos);
    // These values described the previous record and would be wrong for the new one.
    s.File.SetCurrentCrc(0);
    s.File.SetCurrentExtension(0);
    s.File.SetCurrentExtLength(0);
    s.File.SetAtBof(0);
    s.File.SetAtEof(0);
    SaveHandle();
    return kZvOk;
  }
  // A copy, because the seek and the moves below change s.File and save it with the handle.
  const FileContext kept = s.File;
  const Scratch scratch = ScratchOf(s);
  rc = ReadRecordAt(s, pos, scratch.record_a, 0);
  if (rc == kZvOk && scratch.key_b.size() < static_cast<size_t>(s.Current.CurKeyLength)) rc = kZvInvalid;
  if (rc == kZvOk) {
    const CurrentIndexValues& cur = s.Current;
    // The key is built in key_b because a navigation that has to find its place again builds its
    // key in key_a. A later step into a neighbour leaf overwrites key_b, but by then the seek is
    // done with it.
    BuildKey(scratch.record_a.data(), cur.CurSegments.data(), cur.CurSegmentCount, scratch.key_b.data());
    rc = SeekHandle(handle, kNavEqual, scratch.key_b.first(static_cast<size_t>(cur.CurKeyLength)));
  }
  // The seek stops at the key's own entry, while pos may be further on in its duplicate list. If
  // three records share the key and pos is the third, two moves reach it. AtEof also ends the
  // walk.
  while (rc == kZvOk && s.File.AtEof() == 0 && s.File.CurrentRecord() != pos) {
    rc = MoveHandle(handle, Move::kNext);
  }
  if (rc != kZvOk) {
    RestoreHandle(handle);
    // A failed navigation has already saved the handle with CurrentRecord 0, so restoring the
    // handle alone would not bring the old record back. The copy is put in place and saved again.
    s.File = kept;
    SaveHandle();
  }
  return rc;
}

// Reads the current record's link to its variable part and that part's total length from the file,
// and leaves both in the file context for the two public queries.
[[nodiscard]] int16_t ExtensionOfCurrent(int16_t handle) {
  const Session s = SelectedSession();
  int16_t rc = SelectHandle(handle, "", false, false);
  if (rc != kZvOk) return rc;
  FileContext& file = s.File;
  // Zero stands unless a length is really read below, so a record without a variable part reports
  // 0.
  file.SetCurrentExtLength(0);
  const BlockPos current = file.CurrentRecord();
  if (file.FileVarField() != 0 && current != 0) {
    const int32_t block = BlockOfPos(current);
    if (block < 1 || block >= FileBlockCount(s.Dos(), s.BlockSize())) return kZvInvalid;
    RegionLock lock(s, BlockFilePosition(block, s.BlockSize()), s.BlockSize(), kLockForever);
    if (lock.Status() != kZvOk) return lock.Status();
    int32_t link = 0;
    if ((rc = ReadFileLong(s.Dos(), FilePositionOf(current, s.BlockSize()) + slot::kLink, link)) != kZvOk) {
      return rc;
    }
    // Given up before the next lock is requested, so this function holds only one of its two
    // region locks at a time.
    lock.Release();
    file.SetCurrentExtension(link);
    const int32_t link_block = BlockOfPos(link);
    // A link of 0 or one leading outside the file is still stored as the extension position, but
    // no length is read through it.
    if (link != 0 && link_block >= 1 && link_block < FileBlockCount(s.Dos(), s.BlockSize())) {
      const int64_t at = FilePositionOf(link, s.BlockSize()) + element::kTotal;
      RegionLock word_lock(s, at, 4, kLockForever);
      if (word_lock.Status() != kZvOk) return word_lock.Status();
      int32_t length = 0;
      if ((rc = ReadFileLong(s.Dos(), at, length)) != kZvOk) return rc;
      file.SetCurrentExtLength(length);
    }
  }
  SaveHandle();
  return kZvOk;
}

}  // namespace

}  // namespace zolva

using namespace zolva;

int16_t ZvResetHeader() {
  return ResetHeader();
}

int16_t ZvResetDatabase() {
  return ResetDatabase();
}

int16_t ZvClearRecordLock(const int32_t& RecordPos) {
  return ClearRecordLock(RecordPos);
}

int16_t ZvHeaderInfo(std::string_view FileName, std::span<int32_t> Values, std::span<std::string> Texts) {
  ForgetCorruption();
  return HeaderInfo(FileName, Values, Texts, false);
}

// Differs from ZvHeaderInfo only in opening the file with read access, which leaves the file's
// open count unchanged.
int16_t ZvReadHeaderInfo(std::string_view FileName, std::span<int32_t> Values, std::span<std::string> Texts) {
  ForgetCorruption();
  return HeaderInfo(FileName, Values, Texts, true);
}

void ZvGoToRecord(const int16_t& Handle, const int32_t& RecordPos, int16_t& Status) {
  Status = GoToRecord(Handle, RecordPos);
}

// The status is not passed on: 0 can mean a failure as well as no extension.
int32_t ZvExtensionPos(const int16_t& Handle) {
  const Session s = SelectedSession();
  if (ExtensionOfCurrent(Handle) != kZvOk) return 0;
  return s.File.CurrentExtension();
}

// Reads link and length from the file again on every call, so it does not depend on an earlier
// ZvExtensionPos.
int32_t ZvExtensionLength(const int16_t& Handle) {
  const Session s = SelectedSession();
  if (ExtensionOfCurrent(Handle) != kZvOk) return 0;
  return s.File.CurrentExtLength();
}

// The saved state of a handle: FileContext (the current file and record) and IndexContext (the current
// index and its cursor). Both are kept as byte images in the layouts below, so that a handle's saved
// context can be copied in and out whole and a free handle slot is one whose FileContext holds no bytes.
//
// FileContext (48 bytes)
//   OFFSET WIDTH NAME              MEANING
//   0      word  DosHandle         the DOS file handle
//   2      long  FileBlockSize
//   6      long  FileRecordLength
//   10     word  FileVarField      the header's VarFieldFlag
//   12     word                    0
//   14     word                    0
//   16     long  CurrentRecord     RecordPos of the current record, 0 = none
//   20     long  CurrentCrc        RecordCrc of the current record when last read or written
//   24     long  CurrentExtension  SlotLink of the current record as last read
//   28     long  CurrentExtLength
//   32     word  AtBof             -1 when before the first record
//   34     word  AtEof             -1 when after the last record
//   36     long  FileDescriptors   the header's DescriptorsPerBlock
//   40     8                       0
//
// IndexContext (78 bytes)
//   0      30    CurrentIndexName  blank-padded; all blanks = physical order
//   30     long  SeenChangeCount   IndexChangeCount when the cursor was last positioned
//   34     word  CurKeyNo          1-based key number in the current leaf
//   36     long  CurLeaf
//   40     word  InDupList         0 leaf entry, 1 inside the duplicate list, -1 inner node (descent)
//   42     long  CurPrevLeaf
//   46     long  CurNextLeaf
//   50     word  CurKeyCount
//   52     long  CurElem
//   56     long  CurElemData
//   60     long  CurElemOffset
//   64     long  CurElemBytes
//   68     long  CurElemPrev
//   72     long  CurElemNext
//   76     word  CurElemSeq
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "isam/format/format.h"

namespace zolva {

template <size_t N>
class ContextImage {
 public:
  static constexpr size_t kSize = N;
  std::span<uint8_t, N> bytes() { return bytes_; }
  std::span<const uint8_t, N> bytes() const { return bytes_; }
  void Clear() { bytes_.fill(0); }
  bool operator==(const ContextImage&) const = default;

 protected:
  [[nodiscard]] int16_t Word(size_t at) const { return LoadWord(bytes_, at); }
  int32_t Long(size_t at) const { return LoadLong(bytes_, at); }
  void SetWord(size_t at, int16_t v) { StoreWord(bytes_, at, v); }
  void SetLong(size_t at, int32_t v) { StoreLong(bytes_, at, v); }

  std::array<uint8_t, N> bytes_{};
};

namespace file_context {
inline constexpr size_t kDosHandle = 0;
inline constexpr size_t kFileBlockSize = 2;
inline constexpr size_t kFileRecordLength = 6;
inline constexpr size_t kFileVarField = 10;
inline constexpr size_t kCurrentRecord = 16;
inline constexpr size_t kCurrentCrc = 20;
inline constexpr size_t kCurrentExtension = 24;
inline constexpr size_t kCurrentExtLength = 28;
inline constexpr size_t kAtBof = 32;
inline constexpr size_t kAtEof = 34;
inline constexpr size_t kFileDescriptors = 36;
inline constexpr size_t kSize = 48;
}  // namespace file_context

class FileContext : public ContextImage<file_context::kSize> {
 public:
  [[nodiscard]] int16_t DosHandle() const { return Word(file_context::kDosHandle); }
  int32_t FileBlockSize() const { return Long(file_context::kFileBlockSize); }
  int32_t FileRecordLength() const { return Long(file_context::kFileRecordLength); }
  [[nodiscard]] int16_t FileVarField() const { return Word(file_context::kFileVarField); }
  int32_t CurrentRecord() const { return Long(file_context::kCurrentRecord); }
  int32_t CurrentCrc() const { return Long(file_context::kCurrentCrc); }
  int32_t CurrentExtension() const { return Long(file_context::kCurrentExtension); }
  int32_t CurrentExtLength() const { return Long(file_context::kCurrentExtLength); }
  [[nodiscard]] int16_t AtBof() const { return Word(file_context::kAtBof); }
  [[nodiscard]] int16_t AtEof() const { return Word(file_context::kAtEof); }
  int32_t FileDescriptors() const { return Long(file_context::kFileDescriptors); }

  void SetDosHandle(int16_t v) { SetWord(file_context::kDosHandle, v); }
  void SetFileBlockSize(int32_t v) { SetLong(file_context::kFileBlockSize, v); }
  void SetFileRecordLength(int32_t v) { SetLong(file_context::kFileRecordLength, v); }
  void SetFileVarField(int16_t v) { SetWord(file_context::kFileVarField, v); }
  void SetCurrentRecord(int32_t v) { SetLong(file_context::kCurrentRecord, v); }
  void SetCurrentCrc(int32_t v) { SetLong(file_context::kCurrentCrc, v); }
  void SetCurrentExtension(int32_t v) { SetLong(file_context::kCurrentExtension, v); }
  void SetCurrentExtLength(int32_t v) { SetLong(file_context::kCurrentExtLength, v); }
  void SetAtBof(int16_t v) { SetWord(file_context::kAtBof, v); }
  void SetAtEof(int16_t v) { SetWord(file_context::kAtEof, v); }
  void SetFileDescriptors(int32_t v) { SetLong(file_context::kFileDescriptors, v); }

  // The state right after an open: the file's values from its header (block 0 in `header_block`), no
  // current record, positioned both before the first and after the last record.
  void FillFromHeader(int16_t dos_handle, std::span<const uint8_t> header_block);
};

namespace index_context {
inline constexpr size_t kCurrentIndexName = 0;
inline constexpr size_t kNameWidth = 30;
inline constexpr size_t kSeenChangeCount = 30;
inline constexpr size_t kCurKeyNo = 34;
inline constexpr size_t kCurLeaf = 36;
inline constexpr size_t kInDupList = 40;
inline constexpr size_t kCurPrevLeaf = 42;
inline constexpr size_t kCurNextLeaf = 46;
inline constexpr size_t kCurKeyCount = 50;
inline constexpr size_t kCurElem = 52;
inline constexpr size_t kCurElemData = 56;
inline constexpr size_t kCurElemOffset = 60;
inline constexpr size_t kCurElemBytes = 64;
inline constexpr size_t kCurElemPrev = 68;
inline constexpr size_t kCurElemNext = 72;
inline constexpr size_t kCurElemSeq = 76;
inline constexpr size_t kCursorStart = 34;  // the cursor is offsets 34..77
inline constexpr size_t kSize = 78;
}  // namespace index_context

// SeenChangeCount values that force the next move to search afresh.
inline constexpr int32_t kChangeCountAfterKeyChange = INT32_MIN;
inline constexpr int32_t kChangeCountAfterFailedMove = 134217728;

class IndexContext : public ContextImage<index_context::kSize> {
 public:
  // The name without its padding; empty = no current index.
  std::string_view CurrentIndexName() const {
    return LoadText(bytes_, index_context::kCurrentIndexName, index_context::kNameWidth);
  }
  bool HasIndex() const { return !CurrentIndexName().empty(); }
  void SetCurrentIndexName(std::string_view name) {
    StoreText(bytes_, index_context::kCurrentIndexName, index_context::kNameWidth, name);
  }

  int32_t SeenChangeCount() const { return Long(index_context::kSeenChangeCount); }
  [[nodiscard]] int16_t CurKeyNo() const { return Word(index_context::kCurKeyNo); }
  int32_t CurLeaf() const { return Long(index_context::kCurLeaf); }
  [[nodiscard]] int16_t InDupList() const { return Word(index_context::kInDupList); }
  int32_t CurPrevLeaf() const { return Long(index_context::kCurPrevLeaf); }
  int32_t CurNextLeaf() const { return Long(index_context::kCurNextLeaf); }
  [[nodiscard]] int16_t CurKeyCount() const { return Word(index_context::kCurKeyCount); }
  int32_t CurElem() const { return Long(index_context::kCurElem); }
  int32_t CurElemData() const { return Long(index_context::kCurElemData); }
  int32_t CurElemOffset() const { return Long(index_context::kCurElemOffset); }
  int32_t CurElemBytes() const { return Long(index_context::kCurElemBytes); }
  int32_t CurElemPrev() const { return Long(index_context::kCurElemPrev); }
  int32_t CurElemNext() const { return Long(index_context::kCurElemNext); }
  [[nodiscard]] int16_t CurElemSeq() const { return Word(index_context::kCurElemSeq); }

  void SetSeenChangeCount(int32_t v) { SetLong(index_context::kSeenChangeCount, v); }
  void SetCurKeyNo(int16_t v) { SetWord(index_context::kCurKeyNo, v); }
  void SetCurLeaf(int32_t v) { SetLong(index_context::kCurLeaf, v); }
  void SetInDupList(int16_t v) { SetWord(index_context::kInDupList, v); }
  void SetCurPrevLeaf(int32_t v) { SetLong(index_context::kCurPrevLeaf, v); }
  void SetCurNextLeaf(int32_t v) { SetLong(index_context::kCurNextLeaf, v); }
  void SetCurKeyCount(int16_t v) { SetWord(index_context::kCurKeyCount, v); }
  void SetCurElem(int32_t v) { SetLong(index_context::kCurElem, v); }
  void SetCurElemData(int32_t v) { SetLong(index_context::kCurElemData, v); }
  void SetCurElemOffset(int32_t v) { SetLong(index_context::kCurElemOffset, v); }
  void SetCurElemBytes(int32_t v) { SetLong(index_context::kCurElemBytes, v); }
  void SetCurElemPrev(int32_t v) { SetLong(index_context::kCurElemPrev, v); }
  void SetCurElemNext(int32_t v) { SetLong(index_context::kCurElemNext, v); }
  void SetCurElemSeq(int16_t v) { SetWord(index_context::kCurElemSeq, v); }

  // Clears offsets 34..77, leaving the name and SeenChangeCount.
  void ClearCursor();
};

}  // namespace zolva

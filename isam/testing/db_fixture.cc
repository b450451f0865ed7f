/*
 * Builds database files in memory, writes them to a temporary directory, and opens them on the
 * storage layer without the public calls. A DbImage is filled block by block and written out,
 * CoreSession attaches the written file to a handle slot and copies its context into the library
 * state, and a DiskView reads back what reached the disk. The library state is one shared object,
 * so a CoreSession has to exist before a file is attached, and its end closes the files still in
 * use.
 */
#include "isam/testing/db_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dosio/dosio.h"
#include "isam/check/integrity.h"
#include "isam/format/status.h"
#include "isam/storage/block_io.h"
#include "isam/storage/file_io.h"
#include "isam/storage/locking.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"

namespace zolva::testing {

DbImage::DbImage(int32_t block_size, int32_t record_length, int32_t blocks)
    : block_size_(block_size),
      record_length_(record_length),
      bytes_(static_cast<size_t>(block_size) * static_cast<size_t>(blocks), 0) {
  std::span<uint8_t> h = Header();
  StoreLong(h, header::kBlockSize, block_size);
  StoreText(h, header::kSignature, header::kSignatureWidth, kDefaultSignature, '\0');
  StoreLong(h, header::kRecordLength, record_length);
  StoreLong(h, header::kDescriptorsPerBlock, DescriptorsPerBlock(block_size));
  StoreWord(h, header::kOpenCount, 1);
}

// Asking for a block past the end grows the image with zero bytes: with 512-byte blocks, Block(3)
// on a two-block image takes it from 1024 to 2048 bytes. Growth can move the storage, so a span
// taken earlier must not be used after a call that grows the image.
std::span<uint8_t> DbImage::Block(int32_t n) {
  const size_t needed = static_cast<size_t>(n + 1) * static_cast<size_t>(block_size_);
  if (bytes_.size() < needed) bytes_.resize(needed, 0);
  return std::span(bytes_).subspan(static_cast<size_t>(n) * static_cast<size_t>(block_size_),
                                   static_cast<size_t>(block_size_));
}

// For {4, 2, 5} the header gets head 4 and count 3, and the links run 4 to 2, 2 to 5, 5 to 0. An
// empty list stores 0 for both.
void DbImage::ChainFree(std::initializer_list<int32_t> blocks) {
  const int32_t* it = blocks.begin();
  for (; it != blocks.end(); ++it) {
    FormatFreshBlock(Block(*it), *it);
    // The link is stored after the formatting, so that the chain's value is the one that stays.
    StoreLong(Block(*it), block_header::kLink, (it + 1) != blocks.end() ? *(it + 1) : 0);
  }
  SetHeaderLong(header::kFreeListHead, blocks.size() > 0 ? *blocks.begin() : 0);
  SetHeaderLong(header::kFreeListCount, static_cast<int32_t>(blocks.size()));
}

void DbImage::FormatDataBlock(int32_t n) {
  std::span<uint8_t> b = Block(n);
  std::fill(b.begin(), b.end(), uint8_t{0});
  StoreWord(b, block_header::kType, TypeCode(BlockType::kData));
  // Both links naming the block itself mark it as being on no list. ChainData replaces them, using
  // 0 for a missing neighbour.
  StoreLong(b, data_block::kPrevDataBlock, n);
  StoreLong(b, data_block::kNextDataBlock, n);
  const int32_t slots = SlotsPerBlock(block_size_, record_length_);
  StoreLong(b, data_block::kFirstFreeSlot, slots > 0 ? SlotOffset(0, record_length_) : kNoFreeSlot);
  for (int32_t k = 0; k < slots; ++k) {
    const auto at = static_cast<size_t>(SlotOffset(k, record_length_));
    // Each free slot links to the offset of the next one, and the last holds kNoFreeSlot. The lock
    // word is -1 while a slot is free, and StoreRecord sets it to 0 when the slot is taken.
    StoreLong(b, at + slot::kLink, k + 1 < slots ? SlotOffset(k + 1, record_length_) : kNoFreeSlot);
    StoreLong(b, at + slot::kLockWord, -1);
  }
}

// The block must have been formatted by FormatDataBlock, and its slots filled in ascending order:
// slot 0, then 1, then 2. Another order fails the expectation below, because the free chain is
// taken from its head.
void DbImage::StoreRecord(int32_t n, int32_t k, std::span<const uint8_t> record) {
  std::span<uint8_t> b = Block(n);
  const int32_t at = SlotOffset(k, record_length_);
  EXPECT_EQ(LoadLong(b, data_block::kFirstFreeSlot), at) << "slot " << k << " is not the first free slot";
  // The head moves on to this slot's successor before the slot's link is cleared. The other order
  // would lose the rest of the free chain.
  StoreLong(b, data_block::kFirstFreeSlot, LoadLong(b, static_cast<size_t>(at) + slot::kLink));
  const auto s = static_cast<size_t>(at);
  StoreLong(b, s + slot::kLink, 0);
  StoreLong(b, s + slot::kLockWord, 0);
  StoreLong(b, s + slot::kReserved, 0);
  std::copy(record.begin(), record.end(), b.begin() + static_cast<std::ptrdiff_t>(s + slot::kRecord));
  // The checksum starts from 0 and covers the record's bytes, not the slot's own fields.
  int32_t crc = 0;
  CrcUpdate(record.data(), static_cast<int32_t>(record.size()), crc);
  StoreLong(b, s + slot::kCrc, crc);
  SetHeaderLong(header::kRecordCount, HeaderLong(header::kRecordCount) + 1);
}

// For {2, 5, 3}, block 2 gets links 0 and 5, block 5 gets 2 and 3, and block 3 gets 5 and 0. After
// the loop prev holds the last block, or 0 for an empty list, which is what the header needs.
void DbImage::ChainData(std::initializer_list<int32_t> blocks) {
  int32_t prev = 0;
  for (const int32_t* it = blocks.begin(); it != blocks.end(); ++it) {
    StoreLong(Block(*it), data_block::kPrevDataBlock, prev);
    StoreLong(Block(*it), data_block::kNextDataBlock, (it + 1) != blocks.end() ? *(it + 1) : 0);
    prev = *it;
  }
  SetHeaderLong(header::kFirstDataBlock, blocks.size() > 0 ? *blocks.begin() : 0);
  SetHeaderLong(header::kLastDataBlock, prev);
  SetHeaderLong(header::kDataBlockCount, static_cast<int32_t>(blocks.size()));
}

void DbImage::WriteTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::vector<uint8_t> DbImage::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAsAnotherProgram(const std::string& path, int64_t position, std::span<const uint8_t> bytes) {
  // Opening for both input and output without truncation keeps the contents and fails if the file
  // does not exist.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(f.good()) << path;
  std::array<uint8_t, header::kChangeCountWidth> count{};
  f.seekg(static_cast<std::streamoff>(header::kChangeCount));
  f.read(reinterpret_cast<char*>(count.data()), static_cast<std::streamsize>(count.size()));
  StoreLong(count, 0, LoadLong(count, 0) + 1);  // the low long: enough for a test's few writes
  // Besides finding the place again, this seek is needed because a file stream may not switch from
  // reading to writing without one.
  f.seekp(static_cast<std::streamoff>(header::kChangeCount));
  f.write(reinterpret_cast<const char*>(count.data()), static_cast<std::streamsize>(count.size()));
  f.seekp(static_cast<std::streamoff>(position));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

// The whole file is read once, here. Later writes do not show in this view, so a test makes a new
// one after each change it wants to see.
DiskView::DiskView(const std::string& path, int32_t block_size)
    : block_size_(block_size), bytes_(DbImage::ReadFile(path)) {}

// Unlike DbImage::Block this never grows the bytes, so n must be below BlockCount().
std::span<const uint8_t> DiskView::Block(int32_t n) const {
  return std::span(bytes_).subspan(static_cast<size_t>(n) * static_cast<size_t>(block_size_),
                                   static_cast<size_t>(block_size_));
}

std::string ListProblems() {
  std::string text;
  for (const IntegrityProblem& p : CheckBlockLists(SelectedSession()))
    text += "block " + std::to_string(p.block) + ": " + p.what + "\n";
  return text;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zvcore-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  const char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  dir_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports file system failures through it and does not throw
  // them, which matters in a destructor.
  std::filesystem::remove_all(dir_, ignored);
}

// The buffers are allocated afresh from handle 0, and the state is marked ready last, once both
// exist.
CoreSession::CoreSession() {
  DosInit();
  ResetHandleTable(kDefaultMaxHandles);
  LibraryState& lib = Lib();
  lib.BlockBuffer = 0;
  lib.WorkBuffer = 0;
  EXPECT_EQ(EnsureBuffer(lib.BlockBuffer, kMinBufferBytes, lib.BufferMemoryMode), kZvOk);
  EXPECT_EQ(EnsureBuffer(lib.WorkBuffer, kMinBufferBytes, kMemConventionalOnly), kZvOk);
  lib.InitState = kReady;
}

CoreSession::~CoreSession() {
  LibraryState& lib = Lib();
  // Slots are numbered from 1. A slot keeps its file context as raw bytes, which are copied into a
  // FileContext to get at the DOS handle. This has to happen before the handle table is reset,
  // since the DOS handles are found through the slots.
  for (int16_t h = 1; h <= lib.MaxHandles; ++h) {
    if (lib.Slot(h).InUse()) {
      FileContext saved;
      std::copy(lib.Slot(h).SavedFileContext.begin(), lib.Slot(h).SavedFileContext.end(),
                saved.bytes().begin());
      DosCloseFile(saved.DosHandle());
    }
  }
  ResetHandleTable(kDefaultMaxHandles);
  lib.BlockBuffer = 0;
  lib.WorkBuffer = 0;
  lib.InitState = kNeverInitialised;
  DosShutdown();
}

int16_t CoreSession::Attach(int16_t handle, const std::string& path) {
  int16_t dos_handle = 0;
  int16_t rc = DosOpenFile(path, kShareDenyNone, dos_handle);
  if (rc != kDosOk) return rc;
  // The block size is not known until the header is read, so a fixed kMinBufferBytes is read
  // first.
  std::vector<uint8_t> header_bytes(kMinBufferBytes);
  rc = ReadFileBytes(dos_handle, 0, header_bytes);
  if (rc != kZvOk) return rc;
  FileContext context;
  context.FillFromHeader(dos_handle, header_bytes);
  LibraryState& lib = Lib();
  HandleSlot& slot = lib.Slot(handle);
  slot.SavedFileContext.assign(context.bytes().begin(), context.bytes().end());
  slot.FileNameOf = path;
  ++lib.OpenHandles;
  // The shared buffers must hold a block and a record of this file. A failure here is returned as
  // well, though the handle is still made current.
  rc = EnsureBuffer(lib.BlockBuffer, context.FileBlockSize(), lib.BufferMemoryMode);
  if (rc == kZvOk) rc = EnsureBuffer(lib.WorkBuffer, context.FileRecordLength(), kMemConventionalOnly);
  MakeCurrent(handle);
  return rc;
}

// The copy goes one way: nothing in the current state is saved back to the slot of the handle
// being left.
void CoreSession::MakeCurrent(int16_t handle) {
  LibraryState& lib = Lib();
  HandleSlot& slot = lib.Slot(handle);
  std::copy(slot.SavedFileContext.begin(), slot.SavedFileContext.end(), lib.File.bytes().begin());
  lib.Index = slot.SavedIndexContext;
  lib.CurrentHandle = handle;
}

[[nodiscard]] int16_t UnderHeaderLock(const std::function<int16_t()>& call) {
  // The DOS handle and length are taken before the call, so the same region is unlocked even if
  // the call selects another handle.
  const int16_t dos = Lib().File.DosHandle();
  const int32_t length = Lib().File.FileBlockSize();
  if (const int16_t rc = LockRegion(dos, 0, length, kLockForever); rc != kZvOk) return rc;
  const int16_t rc = call();
  UnlockRegion(dos, 0, length);
  return rc;
}

}  // namespace zolva::testing

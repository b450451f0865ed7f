/*
 * Answers questions about the current file's size and index directory from one set of copies in
 * LibraryState, which belongs to one DOS handle at a time. Readers go through CurrentCopies, which
 * checks the lock and turns the set over to the current file; on a miss they read the file and
 * remember the result. NoteFileWrite and ForgetHeldCopies compare only the handle. The directory
 * block is remembered only once ReadDirectoryFields has stored its number, so that call has to
 * come first for the copy to be kept.
 */
#include "isam/held_copies.h"

#include <algorithm>
#include <array>

#include "dosio/dosio.h"
#include "isam/block_io.h"
#include "isam/file_io.h"
#include "isam/format.h"
#include "isam/state.h"
#include "isam/status.h"

namespace zolva {

namespace {

using HeldCopies = LibraryState::HeldCopies;

// Only the marks are cleared; the old numbers and the bytes of Dir stay but count as unknown.
void Drop(HeldCopies& held) {
  held.FileBytes = -1;
  held.DirFieldsKnown = false;
  held.DirKnown = false;
}

// The copies of the current file, or nullptr when its header lock is not held; copies of another file
// or of a lock that has gone are dropped.
HeldCopies* CurrentCopies() {
  LibraryState& lib = Lib();
  const int16_t dos = lib.File.DosHandle();
  const int32_t block_size = lib.File.FileBlockSize();
  HeldCopies& held = lib.UnderHeaderLock;
  if (block_size <= 0 || DosRegionLockCount(dos, 0, block_size) <= 0) {
    // Copies of another handle are left alone here; they go when a current file with its lock held
    // takes over the set.
    if (held.DosHandle == dos) Drop(held);
    return nullptr;
  }
  if (held.DosHandle != dos || held.BlockSize != block_size) {
    Drop(held);
    held.DosHandle = dos;
    held.BlockSize = block_size;
  }
  return &held;
}

}  // namespace

bool HoldsCurrentHeaderLock() {
  const FileContext& file = Lib().File;
  return file.FileBlockSize() > 0 && DosRegionLockCount(file.DosHandle(), 0, file.FileBlockSize()) > 0;
}

void ForgetHeldCopies(int16_t dos_handle) {
  HeldCopies& held = Lib().UnderHeaderLock;
  if (held.DosHandle == dos_handle) Drop(held);
}

void NoteFileWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes) {
  HeldCopies& held = Lib().UnderHeaderLock;
  if (held.DosHandle != dos_handle || bytes.empty()) return;
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  // An unknown size stays unknown, and a known one can only grow: with 4096 held, 512 bytes
  // written at 4096 make it 4608.
  if (held.FileBytes >= 0) held.FileBytes = std::max(held.FileBytes, end);
  constexpr auto kFieldsStart = static_cast<int64_t>(header::kIndexDirBlock);
  constexpr auto kFieldsEnd = static_cast<int64_t>(header::kIndexCount) + 2;
  // Any overlap with header bytes 100 to 105 drops both copies, since the directory may now be
  // another block; a write starting at 106 does not.
  if (position < kFieldsEnd && kFieldsStart < end) {
    held.DirFieldsKnown = false;
    held.DirKnown = false;
  }
  if (!held.DirKnown) return;
  // A write into the directory block (an entry's root, change count or user count) is copied into the
  // held directory, so that it stays the block as it is in the file.
  const int64_t dir_start = BlockFilePosition(held.DirBlock, held.BlockSize);
  // Only the overlap is copied: with a 512-byte directory block at 2048, 100 bytes written at 2500
  // change the last 60 bytes of Dir, from index 452.
  const int64_t from = std::max(position, dir_start);
  const int64_t to = std::min(end, dir_start + static_cast<int64_t>(held.Dir.size()));
  if (from < to) {
    std::copy(bytes.begin() + (from - position), bytes.begin() + (to - position),
              held.Dir.begin() + (from - dir_start));
  }
}

int64_t HeldFileSize(int16_t dos_handle) {
  // CurrentCopies can check the lock of the current file only, so any other handle gets the answer
  // for unknown.
  if (Lib().File.DosHandle() != dos_handle) return -1;
  const HeldCopies* held = CurrentCopies();
  return held != nullptr ? held->FileBytes : -1;
}

void RememberFileSize(int16_t dos_handle, int64_t size) {
  if (Lib().File.DosHandle() != dos_handle) return;
  if (HeldCopies* held = CurrentCopies()) held->FileBytes = size;
}

int16_t ReadDirectoryFields(int32_t& dir_block, int16_t& count) {
  HeldCopies* held = CurrentCopies();
  if (held != nullptr && held->DirFieldsKnown) {
    dir_block = held->DirBlock;
    count = held->IndexCount;
    return kZvOk;
  }
  std::array<uint8_t, 6> fields{};  // IndexDirBlock (long) and IndexCount (word)
  const int16_t rc = ReadFileBytes(Lib().File.DosHandle(), header::kIndexDirBlock, fields);
  // On a failed read the caller's variables and the held copies stay as they were.
  if (rc != kZvOk) return rc;
  dir_block = LoadLong(fields, 0);
  count = LoadWord(fields, header::kIndexCount - header::kIndexDirBlock);
  if (held != nullptr) {
    // Dir holds the bytes of the block number kept so far, so it can't stay known under a new one.
    if (held->DirBlock != dir_block) held->DirKnown = false;
    held->DirBlock = dir_block;
    held->IndexCount = count;
    held->DirFieldsKnown = true;
  }
  return kZvOk;
}

int16_t ReadDirectoryBlock(int32_t dir_block) {
  const auto block_size = static_cast<size_t>(Lib().File.FileBlockSize());
  std::span<uint8_t> buffer = BlockBufferBytes();
  if (buffer.size() < block_size) return kZvInvalid;
  HeldCopies* held = CurrentCopies();
  if (held != nullptr && held->DirKnown && held->DirBlock == dir_block && held->Dir.size() == block_size) {
    std::copy(held->Dir.begin(), held->Dir.end(), buffer.begin());
    return kZvOk;
  }
  const int16_t rc = TransferBlock(dir_block, 1, kNoLock);
  // Without a matching held DirBlock the bytes are not kept, because NoteFileWrite finds the place
  // of Dir in the file by that number.
  if (rc != kZvOk || held == nullptr || !held->DirFieldsKnown || held->DirBlock != dir_block) return rc;
  held->Dir.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(block_size));
  held->DirKnown = true;
  return rc;
}

}  // namespace zolva

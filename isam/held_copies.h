// Copies of file bytes that live only while this program holds the header lock (0, BlockSize) of the
// file, so that one operation does not ask the system again for what it learnt under the same lock.
//
// The rule that makes them safe: every writer of these bytes holds the header lock.
//  - The file's size changes only by block allocation and release and by the creation of a file or an
//    index, all made under the header lock.
//  - IndexDirBlock and IndexCount (header offsets 100..105) and the index directory block change only
//    by index creation and removal, and the directory's per-index fields by record, key and index
//    operations, all made under the header lock. (The tree fields of an entry are read again under the
//    index-entry lock by LockIndexEntry in any case.)
// So while the header lock is held no other process can change them, and this program's own writes
// (all through WriteFileBytes) keep the copies true or drop them. A copy is dropped whenever a lock at
// offset 0 is newly taken or finally released, and is used only after checking, in the DOS layer's
// lock table, that the header lock is held: nothing outlives the lock.
#pragma once

#include <cstdint>
#include <span>

namespace zolva {

// True when this program holds the header lock of the current file (always false without file
// sharing, when the DOS layer keeps no locks).
bool HoldsCurrentHeaderLock();

// Called by the lock layer when a lock at offset 0 of dos_handle is newly taken or finally released.
void ForgetHeldCopies(int16_t dos_handle);
// Called after every write of this program to the file with the bytes it wrote: keeps the size and the
// directory copy as they are in the file.
void NoteFileWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes);

// The file's size when known under the header lock, else -1; and remembering it when the lock is held.
int64_t HeldFileSize(int16_t dos_handle);
void RememberFileSize(int16_t dos_handle, int64_t size);

// IndexDirBlock and IndexCount of the current file; the caller holds the header lock.
int16_t ReadDirectoryFields(int32_t& dir_block, int16_t& count);
// The directory block dir_block of the current file into BlockBuffer; the caller holds the header lock.
int16_t ReadDirectoryBlock(int32_t dir_block);

}  // namespace zolva

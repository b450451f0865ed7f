// The DOS services layer: files by handle with status codes, region locks with nesting counts, memory
// blocks in (emulated) expanded or conventional memory, memory moves, the record CRC-32, and clean-up at
// program end. One source serves both programs; the memory-block table has 10 entries in the zvbench
// build (target dosio) and 100 in the kovademo build (target dosio_gui, which also has EmsInfo).
//
// Status codes of the layer (int16_t):
//     0        success
//    -1        bad argument: empty file name, handle 0, a lock on a region already held with another
//              length, a block number not in the memory-block table, a memory request of 0 bytes
//    -2        a table is full (20 open files, 100 locks, the memory blocks) or fewer bytes were read or
//              written than asked
//    1 .. 12   critical error (2 drive not ready, 4 data error, 8 sector not found, 10 write fault,
//              12 general failure)
//    100 + n   DOS error n (102 file not found, 103 path not found, 104 too many open files, 105 access
//              denied, 106 invalid handle, 183 a write-protected medium)
//    other > 0 the raw DOS error of a failed seek or region lock (33 lock violation, 36 sharing buffer
//              exceeded)
//
// Addresses are host pointers; a "segment" returned by the original calls is the pointer to the start of
// the block here.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int16_t kDosOk = 0;
inline constexpr int16_t kDosBadArgument = -1;
inline constexpr int16_t kDosTableFull = -2;  // also: a short read or write
inline constexpr int16_t kDosShortTransfer = -2;
inline constexpr int16_t kDosLockViolation = 33;
inline constexpr int16_t kDosSharingBufferExceeded = 36;

// Sharing modes.
inline constexpr int16_t kSharingNone = 0;
inline constexpr int16_t kSharingNetworkShell = 1;
inline constexpr int16_t kSharingDos = 2;

// Share flags of DosOpenFile (added to the read-write access code).
inline constexpr int16_t kShareCompatibility = 0x00;
inline constexpr int16_t kShareDenyNone = 0x40;

// Memory-block modes of MemAlloc.
inline constexpr int16_t kMemExpandedOrConventional = 0;
inline constexpr int16_t kMemExpandedOnly = 1;
inline constexpr int16_t kMemConventionalOnly = 2;

// --- start-up and clean-up ---------------------------------------------------------------------------
void DosInit();
void DosShutdown();
int16_t DosHooked();
int16_t DosLastError();
int16_t DosSharingMode();
// Accepts 0 (no region locks: an explicit single-process run) or 2, and only before the first lock;
// otherwise the mode stays and DosLastError is -1.
void DosSetSharingMode(int16_t mode);

// --- files by handle -----------------------------------------------------------------------------------
int16_t DosFileExists(std::string_view name);
// Handles are 5 .. 24 (the open-file table); 1 and 2 reach standard output and standard error.
int16_t DosOpenFile(std::string_view name, int16_t share_flags, int16_t& handle);
// Opens an existing file for reading only (never creates it): a read-only file, or one on a read-only
// place, can be read. Writes through the handle fail; it can hold shared region locks only.
int16_t DosOpenFileReadOnly(std::string_view name, int16_t& handle);
// True when the handle is open with read access only.
bool DosHandleReadOnly(int16_t handle);
void DosCloseFile(int16_t handle);
int16_t DosRead(int16_t handle, void* buffer, int32_t& count);
int16_t DosWrite(int16_t handle, const void* buffer, int32_t& count);
int16_t DosSeek(int16_t handle, int32_t position);
int32_t DosFileSize(int16_t handle);
int16_t DosCommit(int16_t handle);
// Cuts the file to `size` bytes (the full unsigned 32-bit value), or extends it with zeros: DOS does this
// with a write of no bytes at the position; here it is its own call.
int16_t DosSetFileSize(int16_t handle, int32_t size);
int16_t DosDeleteFile(std::string_view name);
int32_t DosDiskFree(int16_t drive);
std::string_view DosTrimRight(std::string_view text);

// Seek and transfer in one call (one pread / pwrite): the status and count rules of DosRead / DosWrite,
// a position as DosSeek takes it. The file position afterwards is unspecified.
int16_t DosReadAt(int16_t handle, int32_t position, void* buffer, int32_t& count);
// The serial number of the open behind a handle: different for every open of one run, 0 when the handle
// is not open. What is remembered about an open file is keyed by it, since handles are reused.
uint32_t DosOpenSerial(int16_t handle);
int16_t DosWriteAt(int16_t handle, int32_t position, const void* buffer, int32_t& count);
// Free bytes on the file system that holds the given path (a file or directory); -1 when it cannot be
// determined.
int64_t DosDiskFreeAt(std::string_view path);

// --- region locks --------------------------------------------------------------------------------------
// Offsets and lengths are the full unsigned 32-bit values of the DOS call.
int16_t DosLockRegion(int16_t handle, int32_t offset, int32_t length);
// Kinds of region lock. Any number of handles (of any process) may hold overlapping shared locks at once;
// an exclusive lock conflicts with every other lock that overlaps it.
inline constexpr int16_t kLockExclusive = 0;
inline constexpr int16_t kLockShared = 1;
// DosLockRegion (which is kLockExclusive with wait_ms 0) with the kind and a wait: with wait_ms above 0
// a refused lock is waited for, the caller waking as soon as the conflicting holder releases it, for at
// most about wait_ms milliseconds (then 33). A region this handle holds already nests whatever the kind
// asked: it keeps the kind of its first holding. A shared request over bytes the handle holds exclusive
// in another region is taken exclusive.
int16_t DosLockRegionWait(int16_t handle, int32_t offset, int32_t length, int16_t kind, int32_t wait_ms);
// True when the handle holds exactly this region as a shared lock.
bool DosRegionLockShared(int16_t handle, int32_t offset, int32_t length);
int16_t DosUnlockRegion(int16_t handle, int32_t offset, int32_t length);
void DosUnlockAll();
// How many times this program holds exactly the region (handle, offset, length): its nesting count in the
// lock table, 0 when it is not held (and always 0 without file sharing, when no lock is kept).
int32_t DosRegionLockCount(int16_t handle, int32_t offset, int32_t length);
// The short paths for a region the handle holds already, exactly (offset, length), in one look at the
// table. Nest raises its count as DosLockRegionWait would and returns true; Unnest lowers the count of a
// region held more than once as DosUnlockRegion would and returns true. Both return false, changing
// nothing and setting no status, when the region is not held so (not held, held with another length, its
// count at the limit, or for Unnest held once: its release goes to the kernel).
bool DosNestHeldRegion(int16_t handle, int32_t offset, int32_t length);
bool DosUnnestHeldRegion(int16_t handle, int32_t offset, int32_t length);
// Whether an open file other than this handle's holds a lock (of either kind) on some byte of the region:
// locked is set from the kernel's answer, whatever the sharing mode and this program's lock table.
int16_t DosRegionLockedElsewhere(int16_t handle, int32_t offset, int32_t length, bool& locked);
// How many held regions of the handle start at offset 0, i.e. contain the file's first byte (nesting
// counted; 0 without file sharing).
int32_t DosOffsetZeroLocks(int16_t handle);

// --- memory blocks -------------------------------------------------------------------------------------
// Block number, or 0 with DosLastError -1 (size 0, unknown mode), -2 (table full) or 108 (not enough
// memory; size then receives the bytes that could be had). Expanded memory and the conventional budget are
// set by the environment variables DOSIO_EMS_PAGES and DOSIO_CONVENTIONAL_KB (docs/platform.md).
int16_t MemAlloc(int32_t& size, int16_t mode);
// The block's address: for expanded memory the page frame, valid until another expanded block is mapped.
void* MemMap(int16_t block);
int16_t MemFree(int16_t block);
void MemFreeAll();
int32_t MemBlockSize(int16_t block);
void MemForceConventional();
// Bytes of conventional memory still free for MemAlloc (the modelled budget less the blocks in use).
int32_t MemFreeConventional();
#ifdef DOSIO_EMS_INFO
int16_t EmsInfo(int16_t& version, int16_t& total_pages, int16_t& free_pages, void*& page_frame);
#endif

// --- memory --------------------------------------------------------------------------------------------
// A count whose high word is negative is negated and copied backwards from the last byte.
void MemMove(const void* source, void* destination, int32_t count);
void MemFill(void* address, int32_t count, uint8_t value);
void PokeByte(void* address, uint8_t value);
void PokeWord(void* address, int16_t value);
void PokeLong(void* address, int32_t value);
uint8_t PeekByte(const void* address);
int16_t PeekWord(const void* address);
int32_t PeekLong(const void* address);

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320): crc is complemented on entry and on exit, so a
// call from 0 gives the usual CRC-32 of the bytes and calls chain over consecutive chunks.
void CrcUpdate(const void* address, int32_t length, int32_t& crc);

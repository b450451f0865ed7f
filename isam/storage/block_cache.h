// Copies of the database file's blocks that this program keeps from one operation to the next, and the
// file's change count that tells it when they are out of date.
//
// The rule that makes them safe. Every write of the library to a database file is made while the writer
// holds an exclusive region lock at file offset 0: the header lock (0, BlockSize), the open lock (0, 512)
// or the whole-file lock (0, file size). These regions all contain byte 0, so while one is held exclusive
// no other process (and no other handle of this one) holds any of them, shared or exclusive. Readers hold
// the header lock shared, side by side, and write nothing (a write under a shared holding is refused, and
// a pending journal is rolled back only under an exclusive one). In each holding, before its first write,
// the writer raises the header's FileChangeCount (offset 150) to the next odd value, and after its last
// write to the next even value (a writer is at work exactly while the count is odd; readers without a
// lock rely on it, below). Therefore:
//  - while this program holds a lock at offset 0, shared or exclusive, nobody else changes the file, and
//    its own writes (exclusive holdings only) pass through here and keep the copies equal to the file;
//  - when it takes such a lock again, the copies are still the file's exactly when the count in the file
//    is the count they were made under. The count is read again (with the header block, in one read) once
//    per holding, before the first copy is used. Raising the count before the first write, not after the
//    last, keeps this true when a writer dies half-way through an operation.
// Copies are used only while the header lock is held (under the open and whole-file locks, and without a
// lock, reads go to the file). A failed write drops every copy of the file, since what the file then holds
// is unknown. The copies are kept per open of a file (DosOpenSerial), so a reused DOS handle never sees
// another file's blocks.
//
// Reads without a lock (BeginUnlockedRead, below) use the copies as a shared holding does, and keep
// what they made only when the count shows that nobody wrote while they read.
//
// ZOLVA_CACHE_KB sets the room for copies of each open file (default 8192; 0 keeps none, and every read
// goes to the file). The change count is raised in any case, so programs with and without copies share a
// file safely.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zolva {

// Called by the lock layer after a lock at offset 0 of dos_handle (of `length` bytes) was granted, and
// after one was released. A lock nested in a holding at offset 0, and its release, change nothing in the
// holding: the lock layer makes neither call for them.
void OffsetZeroLockTaken(int16_t dos_handle, int64_t length);
void OffsetZeroLockReleased(int16_t dos_handle);

// True when this program holds the header lock (0, block_size) of the file open on dos_handle (always
// false without file sharing, when the DOS layer keeps no locks).
bool HoldsHeaderLock(int16_t dos_handle, int32_t block_size);

// A read served from the copies: true when it was (rc is then its status), false when the caller must
// read the file itself.
bool CachedRead(int16_t dos_handle, int64_t position, std::span<uint8_t> bytes, int16_t& rc);

// The copy of a whole block, read in when missing, without copying it out; empty when the copies cannot
// serve (the caller then reads the block itself). The view is valid until the next call of this module
// (any read or write of the file).
std::span<const uint8_t> CachedBlockView(int16_t dos_handle, int32_t block);

// Before a write of length bytes at position: raises the file's change count to an odd value once per
// holding of a lock at offset 0 (it is made even again after the holding's last write). A nonzero status
// (the count could not be read or written, or the holding is a reader's) means the write must not be made.
[[nodiscard]] int16_t BeforeWrite(int16_t dos_handle, int64_t position, int64_t length);
// Before a direct write that covers the change count or the tag (a header block written back whole):
// true when `kept` holds the bytes to write instead, with what this holding put in those fields.
bool KeepCountFieldIn(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes,
                      std::vector<uint8_t>& kept);
// After a write: the copies follow what was written, or are all dropped when the write failed.
void AfterWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes, bool written);

// Write batches. Between BeginWriteBatch and EndWriteBatch (pairs nest; only the outermost end counts),
// under the header lock, a write that falls inside one block held among the copies is made to the copy
// only (BatchedWrite says whether it was); EndWriteBatch then writes each changed block's changed bytes
// in one write, raising the change count first, and returns the status. Nobody else can read the file
// meanwhile (every reader holds the header lock), and everything is in the file before the lock is given
// back: the batch only saves writes (an insert changes the header block, a data block, the directory
// block and a leaf per index, several of them more than once). Any read that the copies cannot serve, a
// size query and any write that is not gathered first write out what is gathered (WriteBatchOut).
void BeginWriteBatch(int16_t dos_handle);
[[nodiscard]] int16_t EndWriteBatch(int16_t dos_handle);
bool BatchedWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes);
[[nodiscard]] int16_t WriteBatchOut(int16_t dos_handle);
// A change of one node (a key put in or taken out) whose writer knows which bytes it may have changed:
// `image` is the whole block as it is to be, and its bytes outside `ranges` (block offsets, ascending and
// apart) are those of the block's copy. Gathered as BatchedWrite gathers the whole block, but only the
// ranges are looked at, each as a whole: a range that holds what the copy holds is passed over, the
// others are taken into the copy as they are (a key put in or taken out moves every cell after it, so
// they hold little that stayed) and the journal gets the old bytes of their steps; the keys before the
// changed one, the unused cells and the tail of the block are not looked at. False when it cannot be
// gathered (no write batch, no copy of the block, the header block): the caller writes the block itself.
struct ByteRange {
  int32_t from = 0;
  int32_t to = 0;
};
bool BatchedNodeChange(int16_t dos_handle, int32_t block, std::span<const uint8_t> image,
                       std::span<const ByteRange> ranges);
// Ends every open write batch of the file without writing what they gathered, and puts back what the
// operation had already written (from its undo journal, isam/storage/journal.h). The status is that of the
// roll-back (when it fails the header keeps the operation's tag, and the next holder rolls it back).
[[nodiscard]] int16_t AbandonWriteBatch(int16_t dos_handle);

// The undo journal. Every write batch is also a journal scope: whatever the operation writes to the file
// is journalled first, so that it happens whole or not at all (docs/journal.md). NameJournal gives the
// open on dos_handle its journal "NAME.journal" (files opened without a name have none).
void NameJournal(int16_t dos_handle, std::string_view database_name);
// Before the first direct read or write of a holding at offset 0: an operation that another program left
// cut short is rolled back (the copies' first check does the same for free when they serve).
[[nodiscard]] int16_t EnsureJournalChecked(int16_t dos_handle);
// Called by the lock layer when it has just taken a shared header lock (a reader's, which writes nothing):
// true when the header holds the tag of an operation another program left cut short. The reader then
// gives the lock back and takes it exclusive once, so that the operation is rolled back before it reads.
bool JournalPendingForReader(int16_t dos_handle);
// Called by the lock layer before a reader's first lock at offset 0: true when the header that this open
// read last said that no other open of the file existed (OpenCount at most 1), so that no writer can be
// waiting in the turnstile for the reader to queue behind. Another program that opens the file raises the
// count under the header lock, and the next holding of this one reads it: at most one reader's holding
// after that open goes past the turnstile, which costs that writer a moment, never a wrong result.
bool ReaderMaySkipQueue(int16_t dos_handle);
// Operations rolled back by this program since it started.
int64_t JournalRollbacks();
// Called by the lock layer before a lock at offset 0 is released: the last one writes out what is left.
void BeforeOffsetZeroRelease(int16_t dos_handle);

// A write batch of the current file for the lifetime of the object; End() reports the status of the
// writes, Abandon() undoes them.
class WriteBatch {
 public:
  explicit WriteBatch(int16_t dos_handle) : dos_handle_(dos_handle) { BeginWriteBatch(dos_handle_); }
  // A batch left without End() (an early return with a status of its own) is abandoned: the operation
  // leaves the file as it found it.
  ~WriteBatch() {
    // The roll-back's status is lost with the early return's own.
    if (!ended_) static_cast<void>(AbandonWriteBatch(dos_handle_));
  }
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
  [[nodiscard]] int16_t End() {
    if (ended_) return 0;
    ended_ = true;
    return EndWriteBatch(dos_handle_);
  }
  void Abandon() {
    if (ended_) return;
    ended_ = true;
    // A roll-back that fails leaves the tag in the file, and the next holder rolls back from the journal.
    static_cast<void>(AbandonWriteBatch(dos_handle_));
  }

 private:
  int16_t dos_handle_;
  bool ended_ = false;
};

// The file's size as known under the current holding, else -1; and remembering it.
int64_t CachedFileSize(int16_t dos_handle);
void RememberFileSize(int16_t dos_handle, int64_t size);

// Drops every copy of the file open on dos_handle and frees their room (the handle is being closed).
void DropFileCache(int16_t dos_handle);
// Frees the room of every file's copies (the library shuts down).
void DropAllFileCaches();

// Reads without a lock. An operation that only reads may run with no lock at all and be trusted
// afterwards, because every writer follows the count's rule above:
//  - before the first write of a holding the count is raised to an odd value (with the operation's
//    journal tag, when it has one), and after the last write it is raised to the next even value in a
//    write of its own (count and tag, 12 bytes), which follows every other write of the holding;
//  - so an even count that is the same before and after a reader's reads means that no write was made
//    while it read: writes reach the page cache in the order they are made, and a reader's reads in
//    the order it makes them (x86: stores are not reordered with other stores, loads not with loads).
//    A tear inside one write cannot fool it: raising an even count to odd changes its lowest byte only,
//    and the even value a torn read of the closing write may show follows every other write.
// BeginUnlockedRead reads the header block (the copies' check) or, without copies, the 12 bytes, and
// starts the attempt when the count is even and no tag is pending (not when the handle holds a lock at
// offset 0 already or file sharing is off). Right after a trusted attempt, with nothing done to the file
// in this program since, it reads nothing: that attempt's closing read came before every read of this
// one, and is this one's first look. During the attempt the copies serve as in a shared holding of the
// header lock, locks at offset 0 are taken in name only (no system call), and any
// write or other lock is refused and spoils the attempt. EndUnlockedRead reads the 12 bytes again: true
// when they are unchanged and the attempt was not spoiled, so that its results are those a read under
// the lock would have given. When the count moved, every copy of the file is dropped (those made during
// the attempt may be torn). The caller then puts back the handle's state and reads again.
enum class UnlockedStart {
  kStarted,
  kWriterAtWork,  // an odd count or a pending tag: worth a moment's wait before trying again
  kUnavailable,   // the handle holds a lock already, sharing is off, the header cannot be read
};
UnlockedStart BeginUnlockedRead(int16_t dos_handle, int32_t block_size);
bool EndUnlockedRead(int16_t dos_handle);
// One read of the 12 bytes: true when the count is even and no tag is pending (a writer at work has
// finished), so that BeginUnlockedRead is worth calling again.
bool CountLooksEven(int16_t dos_handle);
// The count stayed odd (or a tag pending) for longer than a reader waits: BeginUnlockedRead reports
// kUnavailable for that count from now on (the next write moves it on), so that later reads take the lock
// without waiting.
void NoteCountStuck(int16_t dos_handle);
bool UnlockedReadActive(int16_t dos_handle);
// Marks the attempt as not to be trusted (it asked for something only a lock holder may do).
void SpoilUnlockedRead(int16_t dos_handle);

// Reads and hits of the copies since the start, for tests and the benchmark's profile.
struct CacheCounts {
  int64_t hits = 0;
  int64_t misses = 0;
  int64_t drops = 0;           // times the copies of a file were found out of date and dropped
  int64_t unlocked_reads = 0;  // reads without a lock whose results stood
  int64_t untrusted = 0;       // attempts without a lock that were thrown away
};
CacheCounts CurrentCacheCounts();

}  // namespace zolva

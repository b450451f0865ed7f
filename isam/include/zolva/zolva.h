// The Zolva ISAM library: the calls an application makes. Include this header alone.
//
// A database is one file of fixed-size blocks holding a header, a field dictionary, the records (each
// with a CRC-32) and up to as many indexes as the index directory block holds. Several programs may share
// one file: every change is made under region locks of the file and is in the file when the call
// returns, so another program sees every change at once. Copies of blocks kept between calls are used
// only after the file's change count shows that no other program has written since they were read.
//
// zolva/check.h adds what inspection and repair tools need: a whole-file check and where a corruption
// status was found.
//
// Conventions of every call:
// - Inputs and in/out values are passed by reference; a call that reports a status writes it into its
//   last argument (`Status`): 0 = success, a negative code of the library (zv::kLocked, ...) or a code of
//   the DOS services layer passed through unchanged (1..12 a critical error, 100 + n DOS error n, -1 / -2
//   the layer's own argument and table errors).
// - A handle is a small number 1..MaxHandles (4 unless the library was initialised with another number).
//   Every call on a handle makes it the library's current handle; the calls without a handle argument
//   (ZvGetKey, ZvResetHeader, ZvResetDatabase, ZvClearRecordLock, ZvSetInnerSplit) work on the handle of
//   the last call that took one.
// - The library initialises itself at the first ZvOpen (or ZvCreate) and shuts down when its last handle
//   is closed (memory returned, region locks released); in between, and before, a call on a handle gives
//   zv::kNotInitialised (-13).
// - True is -1 and false 0 in every flag.
// - File names are paths of the host; a name that starts with a drive letter and a colon ("C:\DATA\X.DAT")
//   goes through the DOS drive table.
// - Records and keys are byte buffers. A record buffer must hold at least the file's record length and a
//   key buffer at least the current index's key length, else the call fails with zv::kInvalid (-254).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Status codes.
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kArrayTooSmall = -2;    // ZvHeaderInfo: fewer than 25 values
inline constexpr int16_t kBlockTooSmall = -3;    // no usable block size; a key too long for a node
inline constexpr int16_t kFileNotOpenable = -4;  // empty name, missing, unopenable, under 512 bytes
inline constexpr int16_t kFileExists = -5;       // ZvCreate: the file exists already
inline constexpr int16_t kBadField = -7;         // bad field list, unknown field, not auto-increment
inline constexpr int16_t kLockFailed = -8;       // a region lock was not obtained
inline constexpr int16_t kBadSignature = -9;     // the file's signature differs from the library's
inline constexpr int16_t kNoFreeHandle = -10;    // every handle slot is in use
inline constexpr int16_t kBadBlockType = -11;    // not a database header; a block of the wrong type
inline constexpr int16_t kLocked = -12;          // file lock word, record lock, index in use, Esc
inline constexpr int16_t kNotInitialised = -13;  // before the first open, after the last close
inline constexpr int16_t kBadHandle = -14;       // handle out of range or not open; slot in use
inline constexpr int16_t kBadBlock = -16;        // invalid block number, short read, bad node
inline constexpr int16_t kNoDictionaryBlock = -17;
inline constexpr int16_t kListInconsistent = -19;
inline constexpr int16_t kBadFieldLength = -21;  // a field without a forced length below 1 byte
inline constexpr int16_t kDirectoryFull = -22;
inline constexpr int16_t kNoSuchIndex = -23;  // unknown or malformed index name, no current index
inline constexpr int16_t kIndexExists = -24;
inline constexpr int16_t kSegmentOutside = -25;
inline constexpr int16_t kSegmentBeyond = -26;
inline constexpr int16_t kLockTimeout = -27;  // a region-lock wait timed out or ended with Esc
inline constexpr int16_t kListLoop = -28;
inline constexpr int16_t kShortWrite = -29;  // short write; not enough disk space
inline constexpr int16_t kLockListOverflow = -30;
inline constexpr int16_t kBadCrc = -32;        // a record's CRC does not match its bytes
inline constexpr int16_t kDuplicateKey = -33;  // the key exists in an index with unique keys
inline constexpr int16_t kNotDataBlock = -34;
inline constexpr int16_t kFixedSegment = -35;  // an update would change an unchangeable segment
inline constexpr int16_t kBadCursor = -36;
inline constexpr int16_t kRecordChanged = -37;     // another user changed the record since it was read
inline constexpr int16_t kPositionMismatch = -38;  // next/previous did not find the current key again
inline constexpr int16_t kInvalid = -254;          // nothing to work on or an invalid argument
inline constexpr int16_t kNotInLockList = 225;
inline constexpr int16_t kLockListFull = 226;
inline constexpr int16_t kBufferNotReturned = 236;

// Field type codes of FieldDesc::FieldType (and the key comparison of each).
inline constexpr int16_t kFieldVariable = 0;       // no length; only as the last field; not a key type
inline constexpr int16_t kFieldUnsigned = 1;       // unsigned little-endian integer of FieldLen bytes
inline constexpr int16_t kFieldSigned = 2;         // signed little-endian integer of FieldLen bytes
inline constexpr int16_t kFieldAutoIncrement = 3;  // 4 bytes; ZvInsert fills a 0 from the counter
inline constexpr int16_t kFieldInt16 = 4;
inline constexpr int16_t kFieldInt32 = 5;
inline constexpr int16_t kFieldFloat = 6;       // IEEE single
inline constexpr int16_t kFieldDouble = 7;      // IEEE double
inline constexpr int16_t kFieldMbfSingle = 11;  // Microsoft Binary Format single (8, 9, 10 compare alike)
inline constexpr int16_t kFieldMbfDouble = 12;
inline constexpr int16_t kFieldInt64 = 13;
inline constexpr int16_t kFieldText = 14;        // text of FieldLen bytes, case-sensitive
inline constexpr int16_t kFieldTextNoCase = 15;  // text of FieldLen bytes, ASCII case-insensitive

// Option of the record operations: which record locks a read or write waits for, refuses or takes.
//   value  retrieve               update                        afterwards
//   0      no check               waits while more than 1 lock  -
//   1      no check               waits while any lock          -
//   2      waits while any lock   waits while any lock          locks the record
//   3      no check               any lock gives kLocked        -
//   4      any lock: kLocked      any lock gives kLocked        locks the record
//   5      no check               waits while more than 1 lock  unlocks the record
// A wait repeats until the record is free; Esc on the keyboard ends it with kLocked.
inline constexpr int16_t kOptionPlain = 0;
inline constexpr int16_t kOptionWaitUnlocked = 1;
inline constexpr int16_t kOptionWaitAndLock = 2;
inline constexpr int16_t kOptionNoWait = 3;
inline constexpr int16_t kOptionLockNoWait = 4;
inline constexpr int16_t kOptionUnlock = 5;

// Number of values and texts ZvHeaderInfo fills.
inline constexpr int kHeaderInfoValues = 25;
inline constexpr int kHeaderInfoTexts = 2;

}  // namespace zv

// One field of the list given to ZvCreate. The list ends at the first element whose name begins with a
// character of code 32 or less (or at the end of the span).
struct FieldDesc {
  std::array<char, 30> Name{};  // blank-padded
  int16_t FieldType = 0;
  int32_t FieldLen = 0;     // in/out: rewritten for the types of fixed length
  int32_t FieldOffset = 0;  // out: the field's offset in the record

  // A field with the name blank-padded (cut at 30 characters).
  static FieldDesc Make(std::string_view name, int16_t type, int32_t length = 0);
};

// --- library ---------------------------------------------------------------------------------------------

// Initialises the library with `MaxHandles` handle slots (ZvOpen does it with 4 when this was never
// called). Handles open at the time are closed first. Returns 0 or the status of the memory layer.
int16_t ZvInitLibrary(const int16_t& MaxHandles);

// Sets the signature written into new files and required of opened ones (at most 64 characters; a single
// blank accepts any file). Only before the first open: afterwards it returns -1 and changes nothing.
int16_t ZvSetSignature(std::string_view Text);

// The region-lock wait in BIOS ticks (18.2 a second), default 182; the setter stores the value clamped
// to 18..1572480 and returns what it stored.
int32_t ZvGetLockTimeout();
int32_t ZvSetLockTimeout(const int32_t& Ticks);

// --- opening, closing, index selection -------------------------------------------------------------------

// Opens FileName on Handle (below 1: the lowest free slot; Handle receives the slot). A missing or empty
// file is created with a 512-byte header. Statuses: -4 empty name or a file under 512 bytes, -8 header
// lock, -9 signature, -10 no free slot, -11 not a database, -14 slot in use or above the maximum, DOS
// codes. The header's open count grows by one. Afterwards there is no current record, both ZvBof and
// ZvEof are -1 and records are visited in physical order.
void ZvOpen(std::string_view FileName, int16_t& Handle, int16_t& Status);
// Releases the handle's index, its record locks and its open count, and closes the file. After the last
// handle the library shuts down. Reports nothing; a handle whose header lock cannot be had stays open.
void ZvClose(const int16_t& Handle);
// Closes every open handle.
void ZvCloseAll();

// Chooses the order of the handle's records: an index by name (case and trailing blanks ignored), or
// physical order for an empty name; then moves to the first record in that order (its status is the
// result). -23 for an unknown name, which leaves the handle in physical order.
void ZvSetIndex(const int16_t& Handle, std::string_view IndexName, int16_t& Status);
// Puts the names of the indexes of the last used handle's file into IndexNames[0 .. count-1], growing
// the vector when it is too small (never shrinking it). Returns the status.
int16_t ZvGetKey(std::vector<std::string>& IndexNames);

// -1 when the handle stands after the last (ZvEof) or before the first (ZvBof) record, or is not open.
int16_t ZvEof(const int16_t& Handle);
int16_t ZvBof(const int16_t& Handle);
// Number of live records; 0 on any failure.
int32_t ZvRecordCount(const int16_t& Handle);

// --- creating a database and its indexes -----------------------------------------------------------------

// Creates FileName (-5 when it exists, -4 for an empty name) from the field list and leaves it open on
// Handle. BlockSize: 0 = the size that wastes least in a data block, -1 = the smallest size the record,
// dictionary and keys allow (never below 5632), else the request rounded up to a multiple of 512 and
// raised to the smallest size; receives the size used. InitialSize above 0 pre-extends the file to that
// many bytes rounded up to whole blocks (receives the rounded value, or the free disk space with -29).
// IndexRoom: directory room for that many five-segment indexes. Lengths of the fixed-size types and every
// FieldOffset are written back. Statuses: -3, -4, -5, -7, -21, -29, open and DOS codes. A failed create
// leaves no file.
void ZvCreate(std::string_view FileName, int32_t& BlockSize, int32_t& InitialSize,
              std::span<FieldDesc> Fields, const int16_t& IndexRoom, int16_t& Handle, int16_t& Status);
// Adds an index named IndexName (1..30 characters) over the fields named in KeyFields (in segment order;
// the list ends at the first empty element) and builds it over the records already stored. Unique
// nonzero: equal keys are refused with -33. Statuses: -3 key too long for a node, -7 no or unknown key
// field, -12 file lock word, -22 directory full, -23 bad name, -24 name exists, -25/-26 segment outside
// the record. A failure while building leaves the index described but reports the failure.
void ZvCreateIndex(const int16_t& Handle, std::string_view IndexName, const int16_t& Unique,
                   std::span<const std::string> KeyFields, int16_t& Status);
// Removes an index and gives its blocks back. -23 unknown name, -12 the index is some handle's current
// index.
void ZvDeleteIndex(const int16_t& Handle, std::string_view IndexName, int16_t& Status);
// Sets how many keys stay in the old node when an inner node of the (empty) index splits: at least half
// the node's capacity and below it, else -254; -23 for an unknown index. Works on the last used handle.
int16_t ZvSetInnerSplit(std::string_view IndexName, const int16_t& Keep);

// --- records ---------------------------------------------------------------------------------------------

// Stores Record as a new record and adds its keys to every index; it becomes the current record. Each
// auto-increment field that holds 0 receives the next value of its counter (also in Record). A key
// refused by an index (-33) removes the record again and gives the counters back. Option 2 or 4 locks
// the new record, 5 unlocks it.
void ZvInsert(const int16_t& Handle, std::span<uint8_t> Record, const int16_t& Option, int16_t& Status);
// Reads the current record (-254 when there is none) into Record; its CRC becomes the one ZvUpdate
// checks. -32 when the stored CRC does not match the bytes.
void ZvRetrieve(const int16_t& Handle, std::span<uint8_t> Record, const int16_t& Option, int16_t& Status);
// Reads the record at Pos; the current record and its CRC stay as they are.
void ZvRetrieveAt(const int16_t& Handle, const int32_t& Pos, std::span<uint8_t> Record, const int16_t& Option,
                  int16_t& Status);
// Replaces the current record. -37 when another user changed it since this handle read it; -35 when an
// unchangeable key segment differs; -33 when a unique index holds the new key.
void ZvUpdate(const int16_t& Handle, std::span<const uint8_t> Record, const int16_t& Option, int16_t& Status);
// Replaces the record at Pos (with the change check when Pos is the current record).
void ZvUpdateAt(const int16_t& Handle, const int32_t& Pos, std::span<const uint8_t> Record,
                const int16_t& Option, int16_t& Status);
// Deletes the current record (-254 when there is none; -12 while it is locked) and its keys; the record
// that followed it in the current order becomes current (none at the end, with ZvEof set).
void ZvDelete(const int16_t& Handle, int16_t& Status);
// Releases this handle's lock of the current record / every record lock of this handle.
void ZvUnlockRecord(const int16_t& Handle);
void ZvReleaseLocks(const int16_t& Handle);
// Compares two texts without regard to ASCII case: -1, 0 or 1; of two texts equal as far as the shorter
// goes, the shorter is the smaller.
int16_t ZvCompareText(std::string_view A, std::string_view B);

// --- movement and seek -----------------------------------------------------------------------------------

// Move in the current order (physical, or the current index's key order; the records of one key come
// first the one that was added first, then the others newest first). Moving past either end leaves no current record with that end's flag set (status 0);
// next or previous without a current record is -254.
void ZvMoveFirst(const int16_t& Handle, int16_t& Status);
void ZvMoveLast(const int16_t& Handle, int16_t& Status);
void ZvMoveNext(const int16_t& Handle, int16_t& Status);
void ZvMovePrevious(const int16_t& Handle, int16_t& Status);
// Find by a key laid out as the current index's key (its segments end to end). Equal: the first record
// with that key; Seek: the first with a key not below it; Greater: the first above it; LessEqual: an
// equal key's first record, else the last record of the greatest key below; Less: the last record of the
// greatest key below. Finding nothing is status 0 with no current record and both flags set; -23 without
// a current index.
void ZvSeekEqual(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status);
void ZvSeek(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status);
void ZvSeekGreater(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status);
void ZvSeekLessEqual(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status);
void ZvSeekLess(const int16_t& Handle, std::span<const uint8_t> Key, int16_t& Status);
// Makes RecordPos the current record (in index order: by the walk from its key).
void ZvGoToRecord(const int16_t& Handle, const int32_t& RecordPos, int16_t& Status);

// --- maintenance and information -------------------------------------------------------------------------

// Repair after programs that ended without releasing their locks, meant for when no other program uses
// the file; they work on the last used handle under a lock of the whole file. ZvResetHeader clears the
// file lock word and sets the open count to 1; ZvResetDatabase also clears every record lock word and
// recomputes every record CRC; ZvClearRecordLock does that for one record.
int16_t ZvResetHeader();
int16_t ZvResetDatabase();
int16_t ZvClearRecordLock(const int32_t& RecordPos);
// Opens FileName, copies 25 header values into Values and 2 texts into Texts, and closes it. -2 when
// Values holds fewer than 25 or Texts fewer than 2 elements, -4 when the file does not exist.
//   Values: block type, link, block size, file lock word, open count, reserved 80, reserved 82, record
//   length, field count, var-field flag, dictionary head, dictionary block count, index directory block,
//   index count, free-list head, free-list count, last data block, first data block, data block count,
//   free-slot chain head, its count, extension head, its count, record count, descriptors per block.
//   Texts: the 2 reserved bytes at offset 14 and the 64 signature bytes, unstripped.
int16_t ZvHeaderInfo(std::string_view FileName, std::span<int32_t> Values, std::span<std::string> Texts);

// Queries on a handle's saved state (the handle is not made current); the value after the arrow is the
// answer for a handle that is not open.
int16_t ZvDosHandle(const int16_t& Handle);        // -> -1
int32_t ZvBlockSize(const int16_t& Handle);        // -> -1; 0 for a stored size that is not valid
int32_t ZvRecordLength(const int16_t& Handle);     // -> -1
int16_t ZvVarFieldFlag(const int16_t& Handle);     // -> 0
int32_t ZvCurrentPosition(const int16_t& Handle);  // -> 0
int32_t ZvCurrentCrc(const int16_t& Handle);       // -> 0
// The current record's extension chain and its length (always 0 with files of this library).
int32_t ZvExtensionPos(const int16_t& Handle);
int32_t ZvExtensionLength(const int16_t& Handle);

// Status codes of the Zolva library. 0 is success; the library's own codes are negative (plus 225, 226 and
// 236); codes of the DOS services layer (1..12 critical errors, 100 + n DOS error n, raw seek and lock
// errors, its own -1 and -2) pass through unchanged.
//
// There is one table of the codes, the public one in zolva/zolva.h; the internal names below are that
// table's values, so the library and its callers cannot disagree about a code.
#pragma once

#include <cstdint>

#include "zolva/zolva.h"

namespace zolva {

inline constexpr int16_t kZvOk = zv::kOk;
inline constexpr int16_t kZvArrayTooSmall = zv::kArrayTooSmall;  // header dump result array
inline constexpr int16_t kZvBlockTooSmall =
    zv::kBlockTooSmall;  // record, dictionary or key does not fit a block
inline constexpr int16_t kZvFileNotOpenable =
    zv::kFileNotOpenable;  // missing, unopenable, empty name, under 512 bytes
inline constexpr int16_t kZvFileExists = zv::kFileExists;
inline constexpr int16_t kZvBadField = zv::kBadField;
inline constexpr int16_t kZvLockFailed = zv::kLockFailed;  // region lock inside a block transfer or link
inline constexpr int16_t kZvBadSignature = zv::kBadSignature;
inline constexpr int16_t kZvNoFreeHandle = zv::kNoFreeHandle;
inline constexpr int16_t kZvBadBlockType =
    zv::kBadBlockType;  // not a header, or a block type not allowed here
inline constexpr int16_t kZvLocked = zv::kLocked;
inline constexpr int16_t kZvNotInitialised = zv::kNotInitialised;
inline constexpr int16_t kZvBadHandle = zv::kBadHandle;
inline constexpr int16_t kZvBadBlock = zv::kBadBlock;  // invalid block number, short read, bad node type
inline constexpr int16_t kZvNoDictionaryBlock = zv::kNoDictionaryBlock;
inline constexpr int16_t kZvListInconsistent =
    zv::kListInconsistent;  // the block is not on the list it should be on
inline constexpr int16_t kZvBadFieldLength = zv::kBadFieldLength;
inline constexpr int16_t kZvDirectoryFull = zv::kDirectoryFull;
inline constexpr int16_t kZvNoSuchIndex = zv::kNoSuchIndex;
inline constexpr int16_t kZvIndexExists = zv::kIndexExists;
inline constexpr int16_t kZvSegmentOutside = zv::kSegmentOutside;
inline constexpr int16_t kZvSegmentBeyond = zv::kSegmentBeyond;
inline constexpr int16_t kZvLockTimeout =
    zv::kLockTimeout;                                      // region-lock wait timed out or cancelled with Esc
inline constexpr int16_t kZvListLoop = zv::kListLoop;      // a list's links point back to itself
inline constexpr int16_t kZvShortWrite = zv::kShortWrite;  // short write, or no disk space to extend the file
inline constexpr int16_t kZvLockListOverflow = zv::kLockListOverflow;
inline constexpr int16_t kZvBadCrc = zv::kBadCrc;
inline constexpr int16_t kZvDuplicateKey = zv::kDuplicateKey;
inline constexpr int16_t kZvNotDataBlock = zv::kNotDataBlock;
inline constexpr int16_t kZvFixedSegment = zv::kFixedSegment;
inline constexpr int16_t kZvBadCursor = zv::kBadCursor;
inline constexpr int16_t kZvRecordChanged = zv::kRecordChanged;
inline constexpr int16_t kZvPositionMismatch = zv::kPositionMismatch;
inline constexpr int16_t kZvInvalid = zv::kInvalid;  // invalid argument or nothing to work on
inline constexpr int16_t kZvNotInLockList = zv::kNotInLockList;
inline constexpr int16_t kZvLockListFull = zv::kLockListFull;
inline constexpr int16_t kZvBufferNotReturned = zv::kBufferNotReturned;

}  // namespace zolva

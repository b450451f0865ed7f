// Status codes of the Zolva library. 0 is success; the library's own codes are negative (plus 225, 226 and
// 236); codes of the DOS services layer (1..12 critical errors, 100 + n DOS error n, raw seek and lock
// errors, its own -1 and -2) pass through unchanged.
#pragma once

#include <cstdint>

namespace zolva {

inline constexpr int16_t kZvOk = 0;
inline constexpr int16_t kZvArrayTooSmall = -2;    // header dump result array
inline constexpr int16_t kZvBlockTooSmall = -3;    // record, dictionary or key does not fit a block
inline constexpr int16_t kZvFileNotOpenable = -4;  // missing, unopenable, empty name, under 512 bytes
inline constexpr int16_t kZvFileExists = -5;
inline constexpr int16_t kZvBadField = -7;
inline constexpr int16_t kZvLockFailed = -8;  // region lock inside a block transfer or link
inline constexpr int16_t kZvBadSignature = -9;
inline constexpr int16_t kZvNoFreeHandle = -10;
inline constexpr int16_t kZvBadBlockType = -11;  // not a header, or a block type not allowed here
inline constexpr int16_t kZvLocked = -12;
inline constexpr int16_t kZvNotInitialised = -13;
inline constexpr int16_t kZvBadHandle = -14;
inline constexpr int16_t kZvBadBlock = -16;  // invalid block number, short read, bad node type
inline constexpr int16_t kZvNoDictionaryBlock = -17;
inline constexpr int16_t kZvListInconsistent = -19;  // the block is not on the list it should be on
inline constexpr int16_t kZvBadFieldLength = -21;
inline constexpr int16_t kZvDirectoryFull = -22;
inline constexpr int16_t kZvNoSuchIndex = -23;
inline constexpr int16_t kZvIndexExists = -24;
inline constexpr int16_t kZvSegmentOutside = -25;
inline constexpr int16_t kZvSegmentBeyond = -26;
inline constexpr int16_t kZvLockTimeout = -27;  // region-lock wait timed out or cancelled with Esc
inline constexpr int16_t kZvListLoop = -28;     // a list's links point back to itself
inline constexpr int16_t kZvShortWrite = -29;   // short write, or no disk space to extend the file
inline constexpr int16_t kZvLockListOverflow = -30;
inline constexpr int16_t kZvBadCrc = -32;
inline constexpr int16_t kZvDuplicateKey = -33;
inline constexpr int16_t kZvNotDataBlock = -34;
inline constexpr int16_t kZvFixedSegment = -35;
inline constexpr int16_t kZvBadCursor = -36;
inline constexpr int16_t kZvRecordChanged = -37;
inline constexpr int16_t kZvPositionMismatch = -38;
inline constexpr int16_t kZvInvalid = -254;  // invalid argument or nothing to work on
inline constexpr int16_t kZvNotInLockList = 225;
inline constexpr int16_t kZvLockListFull = 226;
inline constexpr int16_t kZvBufferNotReturned = 236;

}  // namespace zolva

/*
 * Keeps the first damage report in library-wide state; later reports only pass their status
 * through until ForgetCorruption empties the record.
 */
#include "isam/storage/corruption.h"

#include <utility>

#include "isam/format/status.h"
#include "isam/storage/state.h"

namespace zolva {

[[nodiscard]] int16_t Corrupt(int16_t status, int32_t block, std::string what) {
  CorruptionRecord& record = Lib().Corruption;
  // Status 0 marks an empty record, so a second report cannot replace the block named first.
  if (record.status == 0) {
    record.status = status;
    record.block = block;
    record.what = std::move(what);
  }
  return status;
}

bool IsDamageStatus(int16_t status) {
  switch (status) {
    case kZvBadBlock:
    case kZvBadBlockType:
    case kZvListInconsistent:
    case kZvListLoop:
    case kZvBadCrc:
    case kZvNotDataBlock:
      return true;
    default:
      return false;
  }
}

[[nodiscard]] int16_t NoteDamage(int16_t status, int32_t block, const char* what) {
  if (!IsDamageStatus(status)) return status;
  return Corrupt(status, block, what);
}

// The reference is to the live record: a later report or ForgetCorruption changes what it shows.
const CorruptionRecord& LastCorruption() {
  return Lib().Corruption;
}

void ForgetCorruption() {
  CorruptionRecord& record = Lib().Corruption;
  if (record.status == 0) return;
  record = CorruptionRecord{};
}

}  // namespace zolva

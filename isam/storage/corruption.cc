#include "isam/storage/corruption.h"

#include <utility>

#include "isam/storage/state.h"

namespace zolva {

[[nodiscard]] int16_t Corrupt(int16_t status, int32_t block, std::string what) {
  CorruptionRecord& record = Lib().Corruption;
  if (record.status == 0) {
    record.status = status;
    record.block = block;
    record.what = std::move(what);
  }
  return status;
}

const CorruptionRecord& LastCorruption() {
  return Lib().Corruption;
}

void ForgetCorruption() {
  CorruptionRecord& record = Lib().Corruption;
  if (record.status == 0) return;
  record = CorruptionRecord{};
}

}  // namespace zolva

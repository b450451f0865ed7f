// Where a corruption status came from. The site that finds damage in the file names the block and what is
// wrong; the first such report since the public operation began is kept for ZvLastCorruption
// (zolva/check.h), and each public operation on a handle forgets the one before.
#pragma once

#include <cstdint>
#include <string>

namespace zolva {

struct CorruptionRecord {
  int16_t status = 0;  // 0: nothing recorded
  int32_t block = 0;
  std::string what;
};

// Records the damage (unless an earlier report of this operation is kept) and returns `status`, so that a
// site reads `return Corrupt(kZvBadBlock, block, "...")`.
[[nodiscard]] int16_t Corrupt(int16_t status, int32_t block, std::string what);

// What the last operation recorded (status 0: nothing).
const CorruptionRecord& LastCorruption();
void ForgetCorruption();

}  // namespace zolva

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

// Corrupt() for a status from a check that cannot name its block: records it when `status` is one of the
// damage statuses (a bad block or link, a list that loops or disagrees, a bad CRC, a block of the wrong
// type) and returns it unchanged either way.
[[nodiscard]] int16_t NoteDamage(int16_t status, int32_t block, const char* what);
bool IsDamageStatus(int16_t status);

// What the last operation recorded (status 0: nothing).
const CorruptionRecord& LastCorruption();
void ForgetCorruption();

}  // namespace zolva

// A database file followed by a script of operations: the file is opened and the script runs on it, as an
// application's calls would. The last byte of the input is the script's length (at most 255 bytes of
// opcode/argument pairs); everything before the script is the file. Every call must end with a status:
// no crash, no read outside a buffer, no leak, no wait for ever. (Updates use the no-wait option: a plain
// update waits, by design, for as long as another holder keeps the record locked, and a crafted lock word
// is such a holder that never lets go.)
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "fuzz/fuzz_support.h"
#include "zolva/zolva.h"

namespace {

constexpr size_t kRecordRoom = 70000;  // more than any record of a 65024-byte block

void Run(int16_t h, const uint8_t* script, size_t length) {
  std::vector<uint8_t> record(kRecordRoom, 0);
  std::vector<std::string> names;
  ZvGetKey(names);
  int16_t status = 0;
  const int32_t record_length = ZvRecordLength(h);
  const size_t usable = record_length > 0 && static_cast<size_t>(record_length) <= kRecordRoom
                            ? static_cast<size_t>(record_length)
                            : 0;
  for (size_t i = 0; i < length; i += 2) {
    const uint8_t op = script[i];
    const uint8_t arg = i + 1 < length ? script[i + 1] : 0;
    std::array<uint8_t, 64> key{};
    key.fill(arg);
    switch (op % 14) {
      case 0:
        ZvMoveFirst(h, status);
        break;
      case 1:
        ZvMoveNext(h, status);
        break;
      case 2:
        ZvMovePrevious(h, status);
        break;
      case 3:
        ZvMoveLast(h, status);
        break;
      case 4:
        ZvSetIndex(h, names.empty() ? std::string("X") : names[arg % names.size()], status);
        break;
      case 5:
        ZvSetIndex(h, "", status);
        break;
      case 6:
        ZvSeekEqual(h, std::span<const uint8_t>(key.data(), key.size()), status);
        break;
      case 7:
        ZvSeekGreater(h, std::span<const uint8_t>(key.data(), key.size()), status);
        break;
      case 8:
        ZvRetrieve(h, std::span<uint8_t>(record.data(), usable), zv::kOptionPlain, status);
        break;
      case 9:
        std::memset(record.data(), arg, usable);
        ZvInsert(h, std::span<uint8_t>(record.data(), usable), zv::kOptionPlain, status);
        break;
      case 10:
        ZvRetrieve(h, std::span<uint8_t>(record.data(), usable), zv::kOptionPlain, status);
        if (usable > 0) record[arg % usable] ^= 0x5A;
        ZvUpdate(h, std::span<const uint8_t>(record.data(), usable), zv::kOptionNoWait, status);
        break;
      case 11:
        ZvDelete(h, status);
        break;
      case 12:
        static_cast<void>(ZvRecordCount(h));
        break;
      case 13:
        ZvRetrieve(h, std::span<uint8_t>(record.data(), usable), zv::kOptionLockNoWait, status);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t script = std::min<size_t>(data[size - 1], size - 1);
  const size_t file = size - 1 - script;
  const std::string path = zv_fuzz::WriteInput("fuzz.dat", data, file);
  // A journal left by an earlier input must not roll this file back.
  std::filesystem::remove(path + ".journal");
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  if (status == zv::kOk) Run(h, data + file, script);
  ZvCloseAll();
  // Every lock dies with the last close: a lock still held on the file is a leak that would make the next
  // open of the file in this program wait for ever.
  DosInit();
  int16_t probe = 0;
  if (DosOpenFile(path, kShareDenyNone, probe) == kDosOk) {
    if (DosLockRegion(probe, 0, -1) != kDosOk) {
      std::fprintf(stderr, "db_ops: a region lock outlived the last close of the file\n");
      std::abort();
    }
    DosUnlockRegion(probe, 0, -1);
    DosCloseFile(probe);
  }
  return 0;
}

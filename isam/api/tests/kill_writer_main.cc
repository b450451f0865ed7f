// A writer that a test kills with SIGKILL at a random moment: it inserts, updates and deletes records of a
// people database (isam/testing/api_fixture.h, with a "ByName" index as well) for ever, and writes to a
// log, in one write(2) each, the operation it is about to make ("I KEY NAME", "U KEY NAME", "D KEY") and,
// once the call has returned success, "ok". A failed call is logged as "fail STATUS" and ends the program
// with status 3.
//
//   isam_kill_writer PATH LOG SEED FIRST-NEW-KEY
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "zolva/zolva.h"

namespace {

constexpr size_t kRecord = 28;
using Record = std::array<uint8_t, kRecord>;

void PutLong(Record& r, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i)
    r[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}
int32_t GetLong(const Record& r, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(r[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}
void PutName(Record& r, const std::string& name) {
  for (size_t i = 0; i < 20; ++i)
    r[8 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
}

int log_fd = -1;
void Log(const std::string& line) {
  const std::string text = line + "\n";
  if (write(log_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(4);
}

// Makes the record with the key current in ByKey order.
int16_t Find(int16_t h, int32_t key) {
  std::array<uint8_t, 4> k{};
  for (size_t i = 0; i < 4; ++i)
    k[i] = static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * i));
  int16_t status = 0;
  ZvSeekEqual(h, k, status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  log_fd = open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (log_fd < 0) return 2;
  std::mt19937 random(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  int32_t next_key = static_cast<int32_t>(std::strtol(argv[4], nullptr, 10));

  int16_t h = 0, status = 0;
  ZvOpen(argv[1], h, status);
  if (status != zv::kOk) return 3;
  ZvSetIndex(h, "ByKey", status);
  std::vector<int32_t> keys;
  for (int guard = 0; status == zv::kOk && ZvEof(h) == 0 && guard < 1000000; ++guard) {
    Record r{};
    ZvRetrieve(h, r, zv::kOptionPlain, status);
    if (status != zv::kOk) return 3;
    keys.push_back(GetLong(r, 4));
    ZvMoveNext(h, status);
  }
  Log("start");
  for (uint32_t serial = 0;; ++serial) {
    const uint32_t pick = random() % 100;
    const std::string name = "n" + std::to_string(random() % 100000);
    if (keys.empty() || pick < 45) {
      const int32_t key = next_key++;
      Log("I " + std::to_string(key) + " " + name);
      Record r{};
      PutLong(r, 4, key);
      PutName(r, name);
      ZvInsert(h, r, zv::kOptionPlain, status);
      if (status == zv::kOk) keys.push_back(key);
    } else {
      const size_t at = random() % keys.size();
      const int32_t key = keys[at];
      if (pick < 75) {
        Log("U " + std::to_string(key) + " " + name);
        status = Find(h, key);
        Record r{};
        if (status == zv::kOk) ZvRetrieve(h, r, zv::kOptionPlain, status);
        PutName(r, name);
        if (status == zv::kOk) ZvUpdate(h, r, zv::kOptionPlain, status);
      } else {
        Log("D " + std::to_string(key));
        status = Find(h, key);
        if (status == zv::kOk) ZvDelete(h, status);
        if (status == zv::kOk) {
          keys[at] = keys.back();
          keys.pop_back();
        }
      }
    }
    if (status != zv::kOk) {
      Log("fail " + std::to_string(status));
      return 3;
    }
    Log("ok");
  }
}

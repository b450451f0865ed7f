// A separate process working on a people database (isam/tests/api_fixture.h) through the public calls.
//
//   isam_ops_peer PATH                  commands on stdin, one answer line each:
//     insert KEY       -> status
//     lock KEY         -> status of an Option 4 read of the first record with KEY (the lock is kept)
//     delete KEY       -> status of deleting the first record with KEY
//     release          -> 0 after releasing every record lock of the handle
//     exit
//   isam_ops_peer PATH churn ID COUNT   inserts COUNT records with keys ID * 100000 + i and, after every
//                                       second insert, deletes the record inserted just before it; then
//                                       prints "done STATUS"
//   isam_ops_peer PATH wait read|update KEY
//                                       finds the first record with KEY, prints "waiting", then reads it
//                                       with Option 2 (or updates it unchanged with Option 1), which waits
//                                       while it is locked, and prints the status
//   isam_ops_peer PATH increment KEY COUNT
//                                       COUNT times: reads the first record with KEY locking it (Option 2,
//                                       which waits while another holds it), adds one to the number in its
//                                       name and updates it, releasing the lock (Option 5); then prints
//                                       "done STATUS"
//   isam_ops_peer PATH signature TEXT   sets the signature before the first open, opens PATH and tries to
//                                       set it again; prints "RESULT OPEN-STATUS SECOND-RESULT"
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "zolva/zolva.h"

namespace {

constexpr size_t kRecord = 28;

std::array<uint8_t, kRecord> Record(int32_t key) {
  std::array<uint8_t, kRecord> r{};
  for (int i = 0; i < 4; ++i)
    r[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * i));
  const std::string name = "p" + std::to_string(key);
  for (size_t i = 0; i < 20; ++i)
    r[8 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
  return r;
}

std::array<uint8_t, 4> Key(int32_t key) {
  std::array<uint8_t, 4> k{};
  for (int i = 0; i < 4; ++i)
    k[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * i));
  return k;
}

int16_t Insert(int16_t h, int32_t key) {
  auto r = Record(key);
  int16_t status = 0;
  ZvInsert(h, r, zv::kOptionPlain, status);
  return status;
}

// Makes the first record with the key current (in ByKey order).
int16_t Find(int16_t h, int32_t key) {
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  if (status != zv::kOk) return status;
  ZvSeekEqual(h, Key(key), status);
  if (status == zv::kOk && ZvCurrentPosition(h) == 0) return zv::kInvalid;
  return status;
}

int Churn(int16_t h, int32_t id, int32_t count) {
  int16_t status = 0;
  for (int32_t i = 0; status == zv::kOk && i < count; ++i) {
    status = Insert(h, id * 100000 + i);
    if (status == zv::kOk && i % 2 == 1) {
      status = Find(h, id * 100000 + i - 1);
      if (status == zv::kOk) ZvDelete(h, status);
    }
  }
  std::cout << "done " << status << std::endl;
  return 0;
}

// Read-modify-write of the number held in the record's name, under the record's lock: concurrent
// increments are lost unless every read sees the last update of every other process.
int Increment(int16_t h, int32_t key, int32_t count) {
  int16_t status = Find(h, key);
  for (int32_t i = 0; status == zv::kOk && i < count; ++i) {
    std::array<uint8_t, kRecord> r{};
    ZvRetrieve(h, r, zv::kOptionWaitAndLock, status);
    if (status != zv::kOk) break;
    const std::string name(reinterpret_cast<const char*>(r.data() + 8), 20);
    const std::string next = std::to_string(std::atol(name.c_str()) + 1);
    for (size_t c = 0; c < 20; ++c)
      r[8 + c] = c < next.size() ? static_cast<uint8_t>(next[c]) : ' ';
    ZvUpdate(h, r, zv::kOptionUnlock, status);
  }
  std::cout << "done " << status << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int16_t h = 0;
  int16_t status = 0;
  if (argc == 4 && std::string(argv[2]) == "signature") {
    const int16_t first = ZvSetSignature(argv[3]);
    ZvOpen(argv[1], h, status);
    std::cout << first << " " << status << " " << ZvSetSignature("again") << std::endl;
    ZvCloseAll();
    return 0;
  }
  ZvOpen(argv[1], h, status);
  if (status != zv::kOk) {
    std::cout << "open " << status << std::endl;
    return 1;
  }
  if (argc == 5 && std::string(argv[2]) == "wait") {
    std::array<uint8_t, kRecord> r{};
    status = Find(h, std::atoi(argv[4]));
    if (status == zv::kOk) ZvRetrieve(h, r, zv::kOptionPlain, status);
    std::cout << "waiting" << std::endl;
    if (status == zv::kOk && std::string(argv[3]) == "read") ZvRetrieve(h, r, zv::kOptionWaitAndLock, status);
    if (status == zv::kOk && std::string(argv[3]) == "update")
      ZvUpdate(h, r, zv::kOptionWaitUnlocked, status);
    std::cout << status << std::endl;
    ZvCloseAll();
    return 0;
  }
  if (argc == 5 && std::string(argv[2]) == "churn") return Churn(h, std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 5 && std::string(argv[2]) == "increment")
    return Increment(h, std::atoi(argv[3]), std::atoi(argv[4]));
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    int32_t key = 0;
    in >> command >> key;
    if (command == "insert") {
      status = Insert(h, key);
    } else if (command == "lock") {
      status = Find(h, key);
      std::array<uint8_t, kRecord> r{};
      if (status == zv::kOk) ZvRetrieve(h, r, zv::kOptionLockNoWait, status);
    } else if (command == "delete") {
      status = Find(h, key);
      if (status == zv::kOk) ZvDelete(h, status);
    } else if (command == "release") {
      ZvReleaseLocks(h);
      status = 0;
    } else if (command == "exit") {
      break;
    } else {
      status = -9999;
    }
    std::cout << status << std::endl;
  }
  ZvCloseAll();
  return 0;
}

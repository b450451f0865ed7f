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
//   isam_ops_peer PATH mix ID SECONDS  for SECONDS: inserts, deletes, updates (a new key) and scans in a
//                                       random mix, on keys ID * 100000 + 0..999 (so lists of duplicates
//                                       grow and shrink); then prints "done STATUS NET", NET being the
//                                       records it inserted less those it deleted (after a failure
//                                       followed by "in STEP of KEY")
//   isam_ops_peer PATH grow ID SECONDS for SECONDS: inserts the keys ID * 100000 + 0, 1, 2 ... in that
//                                       order (never deleted); then prints "done STATUS COUNT"
//   isam_ops_peer PATH watch FROM SECONDS
//                                       for SECONDS, reading only, while others write: walks the keys from
//                                       FROM on (a grower's, which must be FROM, FROM + 1 ... with no gap
//                                       and never fewer than the walk before found), scans in key order
//                                       (the grower's keys in theirs there too) and in physical order;
//                                       every record read must hold what its key says. Prints
//                                       "done STATUS WALKS" or "bad WHAT"
//   isam_ops_peer PATH signature TEXT   sets the signature before the first open, opens PATH and tries to
//                                       set it again; prints "RESULT OPEN-STATUS SECOND-RESULT"
#include <algorithm>
#include <array>
#include <chrono>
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

// Makes the first record with the key current and reads it; kInvalid when no record has the key (the
// seek then stands on the next key, which may be another process's).
int16_t FindOwn(int16_t h, int32_t key, std::array<uint8_t, kRecord>& r) {
  int16_t status = Find(h, key);
  if (status == zv::kOk) ZvRetrieve(h, r, zv::kOptionPlain, status);
  if (status == zv::kOk && !std::equal(r.begin() + 4, r.begin() + 8, Record(key).begin() + 4)) {
    return zv::kInvalid;
  }
  return status;
}

// One process of the mixed load: every status must be 0 (a key that is not there is skipped, and a scan
// whose place another process took away ends).
int Mix(int16_t h, int32_t id, int32_t seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  uint32_t random = 12345u * static_cast<uint32_t>(id) + 1;
  auto next = [&random](uint32_t bound) {
    random = random * 1103515245u + 12345u;
    return (random >> 8) % bound;
  };
  static constexpr std::array<const char*, 4> kOps = {"insert", "delete", "update", "scan"};
  int16_t status = 0;
  int64_t net = 0;
  int32_t key = 0;
  uint32_t op = 0;
  while (status == zv::kOk && std::chrono::steady_clock::now() < end) {
    key = id * 100000 + static_cast<int32_t>(next(1000));
    op = next(4);
    switch (op) {
      case 0:
        status = Insert(h, key);
        if (status == zv::kOk) ++net;
        break;
      case 1: {
        std::array<uint8_t, kRecord> r{};
        status = FindOwn(h, key, r);
        if (status == zv::kOk) {
          ZvDelete(h, status);
          if (status == zv::kOk) --net;
        } else if (status == zv::kInvalid) {
          status = zv::kOk;
        }
        break;
      }
      case 2: {
        std::array<uint8_t, kRecord> r{};
        status = FindOwn(h, key, r);
        if (status == zv::kInvalid) {
          status = zv::kOk;
          break;
        }
        if (status != zv::kOk) break;
        const auto moved = Record(id * 100000 + static_cast<int32_t>(next(1000)));
        std::copy(moved.begin() + 4, moved.end(), r.begin() + 4);
        ZvUpdate(h, r, zv::kOptionPlain, status);
        break;
      }
      default:
        ZvSetIndex(h, next(2) == 0 ? "ByKey" : "", status);
        if (status == zv::kOk) ZvMoveFirst(h, status);
        for (int step = 0; status == zv::kOk && step < 200 && ZvCurrentPosition(h) != 0; ++step)
          ZvMoveNext(h, status);
        // Another process may delete or move the record the cursor stands on between two steps: the
        // move then reports that it cannot find its place again, and the scan ends there.
        if (status == zv::kPositionMismatch || status == zv::kBadCursor) status = zv::kOk;
        break;
    }
  }
  std::cout << "done " << status << " " << net;
  // A failure names the step and the key it came from.
  if (status != zv::kOk) std::cout << " in " << kOps[op] << " of " << key;
  std::cout << std::endl;
  return 0;
}

int Grow(int16_t h, int32_t id, int32_t seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int16_t status = 0;
  int32_t count = 0;
  while (status == zv::kOk && std::chrono::steady_clock::now() < end) {
    status = Insert(h, id * 100000 + count);
    if (status == zv::kOk) ++count;
  }
  std::cout << "done " << status << " " << count << std::endl;
  return 0;
}

// The record the handle stands on, read plain; "" when it holds what Record(key) makes of its own key,
// else what is wrong with it.
std::string ReadSound(int16_t h, int32_t& key) {
  std::array<uint8_t, kRecord> r{};
  int16_t status = 0;
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  if (status != zv::kOk) return "retrieve " + std::to_string(status);
  key = 0;
  for (int i = 0; i < 4; ++i)
    key |= static_cast<int32_t>(static_cast<uint32_t>(r[4 + static_cast<size_t>(i)]) << (8 * i));
  const auto expected = Record(key);
  if (!std::equal(r.begin() + 4, r.end(), expected.begin() + 4))
    return "record of key " + std::to_string(key) + " holds another's name";
  return "";
}

int Watch(int16_t h, int32_t from, int32_t seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int16_t status = 0;
  int32_t walks = 0, longest = 0;
  std::string bad;
  auto fail = [&bad](const std::string& what) {
    if (bad.empty()) bad = what;
  };
  while (bad.empty() && std::chrono::steady_clock::now() < end) {
    // The grower's keys: an insert is seen whole or not at all, and in the order they were made.
    ZvSetIndex(h, "ByKey", status);
    if (status == zv::kOk) ZvSeek(h, Key(from), status);
    int32_t found = 0, key = 0;
    for (; status == zv::kOk && ZvCurrentPosition(h) != 0 && bad.empty(); ZvMoveNext(h, status), ++found) {
      if (const std::string what = ReadSound(h, key); !what.empty()) fail(what);
      if (key != from + found)
        fail("walk " + std::to_string(walks) + ": key " + std::to_string(key) + " where " +
             std::to_string(from + found) + " belongs");
    }
    if (status != zv::kOk) fail("walk: status " + std::to_string(status));
    if (found < longest)
      fail("a walk found " + std::to_string(found) + " keys after one found " + std::to_string(longest));
    longest = std::max(longest, found);
    ++walks;
    // Key order over everybody's records, and physical order: a place lost to another process's change
    // ends the scan.
    for (const char* index : {"ByKey", ""}) {
      ZvSetIndex(h, index, status);
      if (status == zv::kOk) ZvMoveFirst(h, status);
      int32_t last = INT32_MIN;
      for (int step = 0; status == zv::kOk && step < 300 && ZvCurrentPosition(h) != 0 && bad.empty();
           ++step) {
        const std::string what = ReadSound(h, key);
        // The record may be deleted between the move and the retrieve.
        if (what.rfind("retrieve ", 0) == 0) break;
        if (!what.empty()) fail(what);
        // Other records move to other keys (and the cursor with them), but the grower's never do: in
        // key order its keys come one after another, from its first.
        if (*index != '\0' && key >= from && key != (last < from ? from : last + 1))
          fail("key order: " + std::to_string(key) + " after " + std::to_string(last));
        last = key;
        ZvMoveNext(h, status);
      }
      if (status == zv::kPositionMismatch || status == zv::kBadCursor) status = zv::kOk;
      if (status != zv::kOk)
        fail(std::string("scan ") + (*index != '\0' ? "in key order" : "in physical order") + ": status " +
             std::to_string(status));
    }
  }
  if (bad.empty()) {
    std::cout << "done " << status << " " << walks << std::endl;
  } else {
    std::cout << "bad " << bad << std::endl;
  }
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
  if (argc == 5 && std::string(argv[2]) == "mix") return Mix(h, std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 5 && std::string(argv[2]) == "grow") return Grow(h, std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 5 && std::string(argv[2]) == "watch") return Watch(h, std::atoi(argv[3]), std::atoi(argv[4]));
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

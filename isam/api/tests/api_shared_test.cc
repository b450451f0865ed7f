// Several real processes on one database file: concurrent inserts and deletes, a reader whose cursor
// follows another process's inserts, record locks across processes, and the locks a killed process
// leaves behind.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "isam/check/index_check.h"
#include "isam/check/integrity.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/api_fixture.h"
#include "isam/testing/peer_process.h"
#include "isam/tree/index_select.h"

namespace zolva::testing {
namespace {

using SharedTest = ApiTest;

constexpr int kAnswerMs = 60000;

// Every index of the handle's file holds exactly the file's live records, once each, and passes the
// consistency check; the block lists are sound.
void ExpectConsistent(int16_t h, size_t records) {
  std::vector<int32_t> physical;
  int16_t status = 0;
  ZvSetIndex(h, "", status);
  for (ZvMoveFirst(h, status); status == zv::kOk && ZvCurrentPosition(h) != 0; ZvMoveNext(h, status)) {
    physical.push_back(ZvCurrentPosition(h));
  }
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(physical.size(), records);
  EXPECT_EQ(ZvRecordCount(h), static_cast<int32_t>(records));
  std::sort(physical.begin(), physical.end());
  for (const char* index : {"ByKey", "ById"}) {
    ASSERT_EQ(SelectIndex(SelectedSession(), index), zv::kOk);
    std::vector<std::string> violations;
    std::vector<IndexPair> pairs;
    EXPECT_EQ(CheckIndex(SelectedSession(), violations, &pairs), zv::kOk) << index;
    EXPECT_TRUE(violations.empty()) << index << ": " << violations.front();
    std::vector<int32_t> in_index;
    for (const IndexPair& p : pairs)
      in_index.push_back(p.record);
    std::sort(in_index.begin(), in_index.end());
    EXPECT_EQ(in_index, physical) << index;
  }
  const std::vector<IntegrityProblem> problems = CheckBlockLists(SelectedSession());
  EXPECT_TRUE(problems.empty()) << problems.front().block << ": " << problems.front().what;
}

TEST_F(SharedTest, FourProcessesInsertingAndDeletingLeaveEveryRecordOnceInEveryIndex) {
  const int16_t h = CreatePeople("shared.dat");
  ZvClose(h);
  constexpr int kProcesses = 4;
  constexpr int kCount = 400;
  std::vector<std::unique_ptr<PeerProcess>> peers;
  for (int id = 1; id <= kProcesses; ++id) {
    peers.push_back(std::make_unique<PeerProcess>(
        "isam_ops_peer", std::vector<std::string>{dir_.Path("shared.dat"), "churn", std::to_string(id),
                                                  std::to_string(kCount)}));
  }
  for (auto& peer : peers)
    EXPECT_EQ(peer->ReadLine(180000).value_or("<none>"), "done 0");

  int16_t handle = 0, status = 0;
  ZvOpen(dir_.Path("shared.dat"), handle, status);
  ASSERT_EQ(status, zv::kOk);
  ExpectConsistent(handle, kProcesses * kCount / 2);
  // The survivors are the odd-numbered records of each process, in key order.
  std::vector<int32_t> expected;
  for (int id = 1; id <= kProcesses; ++id) {
    for (int i = 1; i < kCount; i += 2)
      expected.push_back(id * 100000 + i);
  }
  ZvSetIndex(handle, "ByKey", status);
  EXPECT_EQ(KeysInOrder(handle), expected);
  // No two records got the same auto-increment value (ById is unique) and the counter covers them all.
  std::set<int32_t> ids;
  ZvSetIndex(handle, "ById", status);
  for (ZvMoveFirst(handle, status); status == zv::kOk && ZvCurrentPosition(handle) != 0;
       ZvMoveNext(handle, status)) {
    PeopleRecord r{};
    ZvRetrieve(handle, r, 0, status);
    ids.insert(IdOf(r));
  }
  EXPECT_EQ(ids.size(), expected.size());
  EXPECT_LE(*ids.rbegin(), kProcesses * kCount);
}

// Eight processes inserting, deleting, updating (to other keys) and scanning at once, readers beside
// writers: afterwards every record is in every index once and the records counted by the processes are
// the file's. ZOLVA_SOAK_SECONDS sets how long they run (scripts/soak runs them for a minute).
TEST_F(SharedTest, EightProcessesMixingChangesAndScansLeaveEveryRecordOnceInEveryIndex) {
  const int16_t h = CreatePeople("mixed.dat");
  ZvClose(h);
  constexpr int kProcesses = 8;
  int seconds = 2;
  if (const char* text = std::getenv("ZOLVA_SOAK_SECONDS"); text != nullptr && std::atoi(text) > 0)
    seconds = std::atoi(text);
  std::vector<std::unique_ptr<PeerProcess>> peers;
  for (int id = 1; id <= kProcesses; ++id) {
    peers.push_back(std::make_unique<PeerProcess>(
        "isam_ops_peer", std::vector<std::string>{dir_.Path("mixed.dat"), "mix", std::to_string(id),
                                                  std::to_string(seconds)}));
  }
  int64_t records = 0;
  for (auto& peer : peers) {
    const std::string line = peer->ReadLine(seconds * 1000 + 180000).value_or("<none>");
    ASSERT_EQ(line.rfind("done 0 ", 0), 0u) << line;
    records += std::atoll(line.c_str() + 7);
  }
  int16_t handle = 0, status = 0;
  ZvOpen(dir_.Path("mixed.dat"), handle, status);
  ASSERT_EQ(status, zv::kOk);
  ExpectConsistent(handle, static_cast<size_t>(records));
}

// The mixed load of the test above, made call by call: eight handles of this process, each an open of
// its own (its own block copies and locks), take turns in an order drawn at random, one public call at a
// time, so every interleaving of the calls of a find-then-change is reached, the same on every run. Each
// handle changes only records of its own keys, so its seek, read and delete or update of one must all
// succeed; a scan may lose its place to another handle and then ends, as in the peers.
TEST_F(SharedTest, EightHandlesTakingTurnsCallByCallLeaveEveryRecordOnceInEveryIndex) {
  ZvInitLibrary(9);
  const int16_t created = CreatePeople("turns.dat");
  ZvClose(created);
  struct Turns {
    int16_t h = 0;
    int32_t id = 0;
    int op = -1;  // 0 insert, 1 delete, 2 update, 3 scan; -1 none under way
    int step = 0;
    int32_t key = 0;
    PeopleRecord r{};
  };
  std::vector<Turns> handles(8);
  int16_t status = 0;
  for (size_t i = 0; i < handles.size(); ++i) {
    ZvOpen(dir_.Path("turns.dat"), handles[i].h, status);
    ASSERT_EQ(status, zv::kOk);
    handles[i].id = static_cast<int32_t>(i) + 1;
  }
  uint32_t random = 1;
  auto next = [&random](uint32_t bound) {
    random = random * 1103515245u + 12345u;
    return (random >> 8) % bound;
  };
  int64_t records = 0;
  for (int call = 0; call < 40000; ++call) {
    Turns& t = handles[next(static_cast<uint32_t>(handles.size()))];
    if (t.op < 0) {
      t.op = static_cast<int>(next(4));
      t.step = 0;
      t.key = t.id * 100000 + static_cast<int32_t>(next(40));
    }
    bool done = true;
    const char* what = "";
    if (t.op == 0) {
      what = "insert";
      t.r = Person(t.key);
      ZvInsert(t.h, t.r, zv::kOptionPlain, status);
      if (status == zv::kOk) ++records;
    } else if (t.op < 3 && t.step == 0) {
      what = "seek";
      ZvSetIndex(t.h, "ByKey", status);
      if (status == zv::kOk) ZvSeekEqual(t.h, KeyBytes(t.key), status);
      done = status != zv::kOk || ZvCurrentPosition(t.h) == 0;
    } else if (t.op < 3 && t.step == 1) {
      what = "retrieve";
      ZvRetrieve(t.h, t.r, zv::kOptionPlain, status);
      done = status != zv::kOk || KeyOf(t.r) != t.key;
    } else if (t.op == 1) {
      what = "delete";
      ZvDelete(t.h, status);
      if (status == zv::kOk) --records;
    } else if (t.op == 2) {
      what = "update";
      const PeopleRecord moved = Person(t.id * 100000 + static_cast<int32_t>(next(40)));
      std::copy(moved.begin() + 4, moved.end(), t.r.begin() + 4);
      ZvUpdate(t.h, t.r, zv::kOptionPlain, status);
    } else {
      what = "scan";
      if (t.step == 0) ZvSetIndex(t.h, next(2) == 0 ? "ByKey" : "", status);
      if (t.step > 0) ZvMoveNext(t.h, status);
      if (status == zv::kPositionMismatch || status == zv::kBadCursor) status = zv::kOk;
      done = status != zv::kOk || ZvCurrentPosition(t.h) == 0 || t.step == 10;
    }
    ASSERT_EQ(status, zv::kOk) << "call " << call << ": handle " << t.id << " " << what << " " << t.key;
    ++t.step;
    if (done) t.op = -1;
  }
  ExpectConsistent(handles[0].h, static_cast<size_t>(records));
}

TEST_F(SharedTest, IncrementsOfOneRecordByThreeProcessesUnderItsLockAreNeverLost) {
  // Each process reads the record under its lock and writes it back one higher, many times over, while
  // the others do the same: an increment is lost as soon as one read sees a copy older than another
  // process's last update.
  const int16_t h = CreatePeople("counter.dat");
  InsertPerson(h, 5);
  InsertPerson(h, 7, "0");
  InsertPerson(h, 9);
  ZvClose(h);
  constexpr int kProcesses = 3;
  constexpr int kIncrements = 150;
  std::vector<std::unique_ptr<PeerProcess>> peers;
  for (int id = 0; id < kProcesses; ++id) {
    peers.push_back(std::make_unique<PeerProcess>(
        "isam_ops_peer",
        std::vector<std::string>{dir_.Path("counter.dat"), "increment", "7", std::to_string(kIncrements)}));
  }
  for (auto& peer : peers)
    EXPECT_EQ(peer->ReadLine(180000).value_or("<none>"), "done 0");

  int16_t handle = 0, status = 0;
  ZvOpen(dir_.Path("counter.dat"), handle, status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(handle, "ByKey", status);
  ZvSeekEqual(handle, KeyBytes(7), status);
  PeopleRecord r{};
  ZvRetrieve(handle, r, 0, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(NameOf(r), std::to_string(kProcesses * kIncrements));
  ExpectConsistent(handle, 3);
}

TEST_F(SharedTest, AReaderInKeyOrderFollowsAnotherProcessesInserts) {
  const int16_t h = CreatePeople("reader.dat");
  for (int32_t key = 0; key <= 200; key += 10)
    InsertPerson(h, key);
  PeerProcess writer("isam_ops_peer", {dir_.Path("reader.dat")});
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  std::vector<int32_t> seen;
  int32_t current = 0;
  for (int step = 0; status == zv::kOk && ZvCurrentPosition(h) != 0 && step < 100; ++step) {
    PeopleRecord r{};
    ZvRetrieve(h, r, 0, status);
    current = KeyOf(r);
    seen.push_back(current);
    // Another process adds a key just after the reader's (once per original key), one before it and a
    // duplicate of it (which goes to the key's list, ahead of the reader's place or behind it).
    if (current % 10 == 0) {
      ASSERT_EQ(writer.CallStatus("insert " + std::to_string(current + 5)), 0);
      ASSERT_EQ(writer.CallStatus("insert " + std::to_string(current - 3)), 0);
    }
    ZvMoveNext(h, status);
  }
  ASSERT_EQ(status, zv::kOk);
  std::vector<int32_t> expected;
  for (int32_t key = 0; key <= 200; key += 10) {
    expected.push_back(key);
    expected.push_back(key + 5);
  }
  EXPECT_EQ(seen, expected);
  ExpectConsistent(h, 21 * 3);
}

TEST_F(SharedTest, AReaderInKeyOrderStepsOverRecordsAnotherProcessDeletes) {
  const int16_t h = CreatePeople("deleted.dat");
  for (int32_t key = 0; key < 100; ++key)
    InsertPerson(h, key);
  PeerProcess writer("isam_ops_peer", {dir_.Path("deleted.dat")});
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  std::vector<int32_t> seen;
  for (int step = 0; status == zv::kOk && ZvCurrentPosition(h) != 0 && step < 200; ++step) {
    PeopleRecord r{};
    ZvRetrieve(h, r, 0, status);
    seen.push_back(KeyOf(r));
    // The next two keys go before the reader gets there (the leaves merge as they empty).
    writer.CallStatus("delete " + std::to_string(KeyOf(r) + 1));
    writer.CallStatus("delete " + std::to_string(KeyOf(r) + 2));
    ZvMoveNext(h, status);
  }
  ASSERT_EQ(status, zv::kOk);
  std::vector<int32_t> expected;
  for (int32_t key = 0; key < 100; key += 3)
    expected.push_back(key);
  EXPECT_EQ(seen, expected);
  // When the reader's own record goes, its next move cannot find its place again.
  ZvSeekEqual(h, KeyBytes(0), status);
  ASSERT_EQ(writer.CallStatus("delete 0"), 0);
  ZvMoveNext(h, status);
  EXPECT_EQ(status, zv::kPositionMismatch);
  EXPECT_EQ(ZvCurrentPosition(h), 0);
  ExpectConsistent(h, expected.size() - 1);
}

TEST_F(SharedTest, ARecordLockedByAnotherProcessRefusesLockingReadsAndDeletes) {
  const int16_t h = CreatePeople("locked.dat");
  InsertPerson(h, 7);
  InsertPerson(h, 8);
  PeerProcess holder("isam_ops_peer", {dir_.Path("locked.dat")});
  ASSERT_EQ(holder.CallStatus("lock 7"), 0);
  int16_t status = 0;
  ZvSetIndex(h, "ByKey", status);
  ZvSeekEqual(h, KeyBytes(7), status);
  PeopleRecord r{};
  ZvRetrieve(h, r, zv::kOptionLockNoWait, status);
  EXPECT_EQ(status, zv::kLocked);
  ZvRetrieve(h, r, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kOk) << "a plain read ignores the lock";
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kLocked);
  EXPECT_EQ(holder.CallStatus("delete 8"), 0) << "other records are free";
  EXPECT_EQ(holder.CallStatus("release"), 0);
  ZvSeekEqual(h, KeyBytes(7), status);
  ZvDelete(h, status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvRecordCount(h), 0);
}

TEST_F(SharedTest, WaitsForALockedRecordEndWithEscOrTheRelease) {
  const int16_t h = CreatePeople("wait.dat");
  InsertPerson(h, 7);
  PeerProcess holder("isam_ops_peer", {dir_.Path("wait.dat")});
  ASSERT_EQ(holder.CallStatus("lock 7"), 0);
  for (const char* how : {"read", "update"}) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    PeerProcess waiter("isam_ops_peer", {dir_.Path("wait.dat"), "wait", how, "7"}, slave);
    close(slave);
    ASSERT_EQ(waiter.ReadLine(30000), "waiting") << how;
    ASSERT_EQ(write(master, "a", 1), 1);  // another key does not end the wait
    EXPECT_EQ(waiter.ReadLine(500), std::nullopt) << how;
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    EXPECT_EQ(waiter.ReadLine(30000), std::to_string(zv::kLocked)) << how;
    close(master);
  }
  PeerProcess updater("isam_ops_peer", {dir_.Path("wait.dat"), "wait", "update", "7"});
  ASSERT_EQ(updater.ReadLine(30000), "waiting");
  EXPECT_EQ(updater.ReadLine(500), std::nullopt) << "the update waits while the record is locked";
  EXPECT_EQ(holder.CallStatus("release"), 0);
  EXPECT_EQ(updater.ReadLine(30000), "0");
}

TEST_F(SharedTest, LocksOfAKilledProcessStayUntilTheyAreCleared) {
  const int16_t h = CreatePeople("killed.dat");
  const int32_t first = InsertPerson(h, 7);
  const int32_t second = InsertPerson(h, 8);
  const int32_t block_size = ZvBlockSize(h);
  {
    PeerProcess holder("isam_ops_peer", {dir_.Path("killed.dat")});
    ASSERT_EQ(holder.CallStatus("lock 7"), 0);
    ASSERT_EQ(holder.CallStatus("lock 8"), 0);
    ASSERT_EQ(kill(holder.pid(), SIGKILL), 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(holder.pid(), &wstatus, 0), holder.pid());
  }
  auto lock_word = [&](int32_t pos) {
    DiskView disk(dir_.Path("killed.dat"), block_size);
    return LoadWord(disk.Block(pos >> 16), static_cast<size_t>(pos & 0xFFFF) + 4);
  };
  EXPECT_EQ(lock_word(first), 1);
  EXPECT_EQ(lock_word(second), 1);
  int16_t status = 0;
  auto delete_at = [&](int32_t pos) {
    ZvGoToRecord(h, pos, status);
    EXPECT_EQ(status, zv::kOk);
    ZvDelete(h, status);
    return status;
  };
  EXPECT_EQ(delete_at(first), zv::kLocked);
  EXPECT_EQ(delete_at(second), zv::kLocked);

  // One record's lock is cleared by itself; the database reset clears the rest.
  EXPECT_EQ(ZvClearRecordLock(second), zv::kOk);
  EXPECT_EQ(lock_word(second), 0);
  EXPECT_EQ(lock_word(first), 1);
  EXPECT_EQ(delete_at(second), zv::kOk);
  EXPECT_EQ(ZvResetDatabase(), zv::kOk);
  EXPECT_EQ(lock_word(first), 0);
  DiskView disk(dir_.Path("killed.dat"), block_size);
  EXPECT_EQ(LoadWord(disk.Block(0), 12), 1) << "the open count is reset to 1";
  EXPECT_EQ(delete_at(first), zv::kOk);
  EXPECT_EQ(ZvRecordCount(h), 0);
}

}  // namespace
}  // namespace zolva::testing

// Writers killed with SIGKILL at random moments of their inserts, updates and deletes (isam_kill_writer):
// after each kill, the next program's first operation finds a sound file that holds every operation the
// writer saw succeed, and the one under way either whole or not at all. ZV_KILL_ROUNDS sets the number of
// kills (200 by default; scripts/soak runs more).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "isam/testing/api_fixture.h"
#include "zolva/check.h"

namespace zolva::testing {
namespace {

using People = std::map<int32_t, std::string>;

struct Intent {
  char kind = 0;  // 'I', 'U', 'D'
  int32_t key = 0;
  std::string name;
};

void Apply(People& people, const Intent& op) {
  if (op.kind == 'D')
    people.erase(op.key);
  else
    people[op.key] = op.name;
}

std::string Image(const People& people) {
  std::ostringstream out;
  for (const auto& [key, name] : people)
    out << key << "=" << name << " ";
  return out.str();
}

std::filesystem::path HelperPath(const std::string& name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

int KillRounds() {
  const char* text = std::getenv("ZV_KILL_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 200;
}

class KilledWriterTest : public ApiTest {
 protected:
  // Reads every record in ByKey order through a fresh open (the next program's first operation).
  People ReadPeople(const std::string& path) {
    People found;
    int16_t h = 0, status = 0;
    ZvOpen(path, h, status);
    EXPECT_EQ(status, zv::kOk) << "open after the kill";
    if (status != zv::kOk) return found;
    ZvSetIndex(h, "ByKey", status);
    for (int guard = 0; status == zv::kOk && ZvEof(h) == 0 && guard < 1000000; ++guard) {
      PeopleRecord r{};
      ZvRetrieve(h, r, zv::kOptionPlain, status);
      if (status != zv::kOk) break;
      found[KeyOf(r)] = NameOf(r);
      ZvMoveNext(h, status);
    }
    EXPECT_EQ(status, zv::kOk) << "walk after the kill";
    EXPECT_EQ(ZvRecordCount(h), static_cast<int32_t>(found.size()));
    ZvClose(h);
    return found;
  }

  // The same through a handle that was open before the writer started, its index chosen: its first
  // operation after the kill is a move, which shares the header lock with other readers.
  People ReadPeopleWith(int16_t h) {
    People found;
    int16_t status = 0;
    for (ZvMoveFirst(h, status); status == zv::kOk && ZvEof(h) == 0 && found.size() < 1000000;
         ZvMoveNext(h, status)) {
      PeopleRecord r{};
      ZvRetrieve(h, r, zv::kOptionPlain, status);
      if (status != zv::kOk) break;
      found[KeyOf(r)] = NameOf(r);
    }
    EXPECT_EQ(status, zv::kOk) << "walk after the kill";
    EXPECT_EQ(ZvRecordCount(h), static_cast<int32_t>(found.size()));
    return found;
  }

  void KillWritersAndRead(bool reader_open_before, int rounds);
};

TEST_F(KilledWriterTest, EveryKillLeavesASoundFileWithEveryFinishedOperation) {
  KillWritersAndRead(false, KillRounds());
}

// A reader that had the file open all along meets the operation cut short under its shared lock: it
// takes the lock exclusive once to roll the operation back, then reads.
TEST_F(KilledWriterTest, AReaderOpenAllAlongRollsBackWhatAKilledWriterLeftAndReadsASoundFile) {
  KillWritersAndRead(true, std::max(KillRounds() / 4, 1));
}

void KilledWriterTest::KillWritersAndRead(bool reader_open_before, int rounds) {
  const std::string path = dir_.Path("killed.dat");
  const int16_t h = CreatePeople("killed.dat");
  int16_t status = 0;
  const std::vector<std::string> by_name{"Name"};
  ZvCreateIndex(h, "ByName", 0, by_name, status);
  ASSERT_EQ(status, zv::kOk);
  ZvCloseAll();
  int16_t reader = 0;
  if (reader_open_before) {
    ZvOpen(path, reader, status);
    ASSERT_EQ(status, zv::kOk);
    ZvSetIndex(reader, "ByKey", status);
    ASSERT_EQ(status, zv::kOk);
  }

  const std::string writer = HelperPath("isam_kill_writer").string();
  const std::string log = dir_.Path("writer.log");
  std::mt19937 random(20261224);
  People people;
  int32_t next_key = 1;
  int cut_short = 0, completed = 0, rolled_back = 0;
  // Where the kills land is luck: the rounds go on (up to four times as many) until one has landed while
  // an operation was writing, so that the roll-back is always among what the test sees.
  int round = 0;
  for (; round < rounds || (rolled_back == 0 && round < 4 * rounds); ++round) {
    std::filesystem::remove(log);
    const std::string seed = std::to_string(round + 1), first = std::to_string(next_key);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(writer.c_str(), writer.c_str(), path.c_str(), log.c_str(), seed.c_str(), first.c_str(), nullptr);
      _exit(127);
    }
    // The writer is killed at a random moment after it has opened the file (its log says "start").
    for (int wait = 0; wait < 20000; ++wait) {
      std::ifstream in(log);
      std::string line;
      if (std::getline(in, line) && line == "start") break;
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    kill(pid, SIGKILL);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "round " << round << ": the writer ended on its own\n" << text.str();

    // A kill can cut the writer's last log line short (a write that crosses a page of the log is made a
    // page at a time): only lines that end are read, so that an "o" of an "ok" cut short leaves the
    // operation pending, and the file tells whether it was done.
    std::string whole = text.str();
    whole.erase(whole.find_last_of('\n') + 1);
    std::istringstream lines(whole);
    std::optional<Intent> pending;
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "ok") {
        ASSERT_TRUE(pending.has_value());
        Apply(people, *pending);
        pending.reset();
      } else if (line != "start") {
        std::istringstream fields(line);
        Intent op;
        fields >> op.kind >> op.key >> op.name;
        pending = op;
        next_key = std::max(next_key, op.key + 1);
      }
    }
    // A tag in the header means the kill landed while the operation was writing the file.
    {
      std::ifstream db(path, std::ios::binary);
      std::array<char, 4> tag{};
      db.seekg(158);
      db.read(tag.data(), 4);
      if (tag != std::array<char, 4>{}) ++rolled_back;
    }
    const People found = reader_open_before ? ReadPeopleWith(reader) : ReadPeople(path);
    People with_pending = people;
    if (pending) Apply(with_pending, *pending);
    if (found == with_pending && pending) {
      people = with_pending;
      ++completed;
    } else {
      ASSERT_EQ(Image(found), Image(people)) << "round " << round << " (the operation under way was "
                                             << (pending ? std::string(1, pending->kind) : "none") << ")";
      if (pending) ++cut_short;
    }
    zv::FileReport report;
    ASSERT_EQ(ZvCheckFile(path, report), zv::kOk);
    // The killed writer's open stays counted; with no reader holding the file open the check names the
    // count as one that no program backs, and that is all it may find.
    std::vector<std::string> violations = report.Violations;
    if (!reader_open_before)
      std::erase_if(violations, [](const std::string& v) {
        return v.find("but no program has the file open") != std::string::npos;
      });
    ASSERT_EQ(violations, std::vector<std::string>{}) << "round " << round;
    for (const zv::CheckedIndex& index : report.Indexes) {
      ASSERT_EQ(index.CheckStatus, zv::kOk) << index.Name << " round " << round;
      ASSERT_EQ(index.Violations, std::vector<std::string>{}) << index.Name << " round " << round;
    }
  }
  // Most kills land inside an operation; the count shows the journal was at work.
  RecordProperty("cut_short", cut_short);
  RecordProperty("completed_unlogged", completed);
  RecordProperty("rolled_back", rolled_back);
  std::cout << round << " kills: " << cut_short << " inside an operation that was then not in the file ("
            << rolled_back << " of them while it was writing, rolled back by the next program), " << completed
            << " after an operation had finished but before its log line; " << people.size()
            << " records at the end\n";
  EXPECT_GT(rolled_back, 0) << "some kills land while an operation writes";
}

}  // namespace
}  // namespace zolva::testing

// Clean-up at program end: a holder process keeps a region locked and ends in one of the ways a program can
// end. Its keeper (a forked copy that shares the open file and so its locks) outlives it, so the region is
// free afterwards only when the holder itself released it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "child_process.h"
#include "dosio/dosio.h"
#include "temp_dir.h"

namespace {

using test_support::ReadLine;

class CleanupTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = dir_.File("shared.dat"); }

  std::string OtherProcessTries() {
    test_support::Child child =
        test_support::StartChild({test_support::HelperPath("dosio_lock_tool"), "try", file_, "0", "512"});
    std::string answer = ReadLine(child.from_child).value_or("no answer");
    test_support::WaitChild(child.pid);
    test_support::CloseChildPipes(child);
    return answer;
  }

  // Starts a holder of region 0/512 with a keeper; returns the keeper's pid.
  pid_t StartHolder(test_support::Child& holder) {
    holder = test_support::StartChild(
        {test_support::HelperPath("dosio_lock_tool"), "hold", file_, "0", "512", "keeper"});
    std::string keeper_line = ReadLine(holder.from_child).value_or("");
    EXPECT_EQ(keeper_line.rfind("keeper ", 0), 0u) << keeper_line;
    EXPECT_EQ(ReadLine(holder.from_child), "held 0");
    return keeper_line.size() > 7 ? static_cast<pid_t>(std::stoi(keeper_line.substr(7))) : -1;
  }

  // Kills the keeper and waits until it has gone: it is not our child, so waitpid cannot tell, but its
  // open files are closed by the time it is a zombie or has vanished from /proc (bounded at ten seconds).
  void EndKeeper(pid_t keeper) {
    if (keeper <= 0) return;
    kill(keeper, SIGKILL);
    const std::string stat_path = "/proc/" + std::to_string(keeper) + "/stat";
    for (int tries = 0; tries < 10000; ++tries) {
      std::ifstream stat(stat_path);
      std::string pid_field, name_field, state;
      if (!(stat >> pid_field >> name_field >> state) || state == "Z" || state == "X") return;
      usleep(1000);
    }
  }

  test_support::TempDir dir_;
  std::string file_;
};

TEST_F(CleanupTest, ReleasesTheLocksOnEveryOrdinaryWayOut) {
  struct Case {
    const char* name;
    int signal;  // 0: a normal exit from main
  };
  for (const Case& c :
       {Case{"normal exit", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    test_support::Child holder;
    pid_t keeper = StartHolder(holder);
    ASSERT_EQ(OtherProcessTries(), "33");
    if (c.signal == 0) {
      test_support::WriteText(holder.to_child, "exit\n");
    } else {
      kill(holder.pid, c.signal);
    }
    int status = test_support::WaitChild(holder.pid);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal) << "ends with the signal's own status";
    }
    EXPECT_EQ(OtherProcessTries(), "0") << "released although the keeper still has the file open";
    EndKeeper(keeper);
    test_support::CloseChildPipes(holder);
  }
}

TEST_F(CleanupTest, AKilledProcessLeavesNoLockBehind) {
  test_support::Child holder;
  pid_t keeper = StartHolder(holder);
  kill(holder.pid, SIGKILL);
  test_support::WaitChild(holder.pid);
  // Nothing can run on SIGKILL: the lock lives on exactly as long as some process has the file open.
  EXPECT_EQ(OtherProcessTries(), "33");
  EndKeeper(keeper);
  EXPECT_EQ(OtherProcessTries(), "0");
  test_support::CloseChildPipes(holder);
}

TEST_F(CleanupTest, ShutdownUnlocksClosesAndFreesAndInitHooksAgain) {
  DosInit();
  EXPECT_EQ(DosHooked(), -1);
  EXPECT_EQ(DosSharingMode(), kSharingDos);
  int16_t handle = 0;
  ASSERT_EQ(DosOpenFile(file_, kShareDenyNone, handle), 0);
  ASSERT_EQ(DosLockRegion(handle, 0, 512), 0);
  int32_t size = 1000;
  int16_t block = MemAlloc(size, kMemConventionalOnly);
  ASSERT_NE(block, 0);

  DosShutdown();
  EXPECT_EQ(DosHooked(), 0);
  EXPECT_EQ(OtherProcessTries(), "0");
  char byte = 0;
  int32_t count = 1;
  EXPECT_EQ(DosRead(handle, &byte, count), 106) << "the file was closed";
  EXPECT_EQ(MemBlockSize(block), 0) << "the block was returned";

  DosInit();
  DosInit();
  EXPECT_EQ(DosHooked(), -1);
  DosShutdown();
}

TEST_F(CleanupTest, SharingModeZeroIsChosenExplicitlyBeforeTheFirstLockAndLocksNothing) {
  test_support::Child holder = test_support::StartChild(
      {test_support::HelperPath("dosio_lock_tool"), "hold", file_, "0", "512", "exclusive"});
  EXPECT_EQ(ReadLine(holder.from_child), "mode 0 0");
  EXPECT_EQ(ReadLine(holder.from_child), "held 0");
  EXPECT_EQ(OtherProcessTries(), "0") << "nothing locked in the operating system";
  test_support::WriteText(holder.to_child, "lock 0 1024\n");
  EXPECT_EQ(ReadLine(holder.from_child), "lock 0") << "nothing recorded, so no length conflict";
  test_support::WriteText(holder.to_child, "mode 2\n");
  EXPECT_EQ(ReadLine(holder.from_child), "mode -1 0") << "refused after the first lock";
  test_support::WriteText(holder.to_child, "exit\n");
  test_support::WaitChild(holder.pid);
  test_support::CloseChildPipes(holder);

  // In the default mode the mode cannot be changed once a lock was taken.
  holder = test_support::StartChild({test_support::HelperPath("dosio_lock_tool"), "hold", file_, "0", "512"});
  EXPECT_EQ(ReadLine(holder.from_child), "held 0");
  test_support::WriteText(holder.to_child, "mode 0\n");
  EXPECT_EQ(ReadLine(holder.from_child), "mode -1 2");
  EXPECT_EQ(OtherProcessTries(), "33");
  test_support::WriteText(holder.to_child, "exit\n");
  test_support::WaitChild(holder.pid);
  test_support::CloseChildPipes(holder);
}

}  // namespace

// Test helper: another program that shares a file through the DOS services layer's region locks.
//   dosio_lock_tool try FILE OFFSET LENGTH [shared]
//       opens FILE, asks once for the region (a shared lock with "shared") and prints the status (0
//       granted, 33 refused)
//   dosio_lock_tool hold FILE OFFSET LENGTH [keeper] [exclusive] [shared]
//       opens FILE, locks the region and prints "held STATUS". With "exclusive" it first sets sharing mode 0
//       and prints "mode STATUS MODE"; with "shared" the region is held as a shared lock; with "keeper" it
//       forks a process that keeps a copy of the open file (and so of its locks) and prints "keeper PID".
//       Then it reads commands from standard input:
//         unlock          release the region; prints "released STATUS"
//         lock OFF LEN    lock another region; prints "lock STATUS"
//         mode M          DosSetSharingMode(M); prints "mode STATUS MODE"
//         unlock-after MS prints "later", then sleeps MS milliseconds and releases the region
//         exit            return from main (a normal exit), as the end of input does
//       SIGTERM / SIGKILL from the test end it otherwise.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "dosio/dosio.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string command = argv[1];
  const char* file = argv[2];
  auto offset = static_cast<int32_t>(std::strtoul(argv[3], nullptr, 0));
  auto length = static_cast<int32_t>(std::strtoul(argv[4], nullptr, 0));
  DosInit();
  int16_t handle = 0;
  int16_t status = DosOpenFile(file, kShareDenyNone, handle);
  if (status != 0) {
    std::printf("open %d\n", status);
    return 3;
  }
  bool shared = false;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "shared") == 0) shared = true;
  }
  const int16_t kind = shared ? kLockShared : kLockExclusive;
  if (command == "try") {
    std::printf("%d\n", DosLockRegionWait(handle, offset, length, kind, 0));
    return 0;
  }
  if (command != "hold") return 2;
  bool keeper_wanted = false;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "keeper") == 0) keeper_wanted = true;
    if (std::strcmp(argv[i], "exclusive") == 0) {
      DosSetSharingMode(kSharingNone);
      std::printf("mode %d %d\n", DosLastError(), DosSharingMode());
    }
  }
  std::fflush(stdout);
  if (keeper_wanted) {
    // The keeper is made before the lock: it shares the open file, so the lock taken below belongs to it
    // as well and outlives this process unless this process releases it.
    pid_t keeper = fork();
    if (keeper == 0) {
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
      sleep(30);
      _exit(0);
    }
    std::printf("keeper %d\n", static_cast<int>(keeper));
  }
  std::printf("held %d\n", DosLockRegionWait(handle, offset, length, kind, 0));
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "unlock") {
      std::printf("released %d\n", DosUnlockRegion(handle, offset, length));
    } else if (line.rfind("lock ", 0) == 0) {
      unsigned long other_offset = 0, other_length = 0;
      std::sscanf(line.c_str() + 5, "%lu %lu", &other_offset, &other_length);
      std::printf("lock %d\n", DosLockRegion(handle, static_cast<int32_t>(other_offset),
                                             static_cast<int32_t>(other_length)));
    } else if (line.rfind("mode ", 0) == 0) {
      DosSetSharingMode(static_cast<int16_t>(std::atoi(line.c_str() + 5)));
      std::printf("mode %d %d\n", DosLastError(), DosSharingMode());
    } else if (line.rfind("unlock-after ", 0) == 0) {
      std::printf("later\n");
      std::fflush(stdout);
      usleep(static_cast<useconds_t>(std::atoi(line.c_str() + 13)) * 1000);
      DosUnlockRegion(handle, offset, length);
    } else if (line == "exit") {
      break;
    }
    std::fflush(stdout);
  }
  return 0;
}

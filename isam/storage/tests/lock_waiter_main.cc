// A process that waits without limit for a region lock: isam_lock_waiter PATH OFFSET LENGTH. It prints
// "waiting" before the wait and the wait's status after it; the locking tests run it on a
// pseudo-terminal to press keys during the wait.
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "dosio/dosio.h"
#include "isam/storage/locking.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  DosInit();
  int16_t handle = 0;
  if (DosOpenFile(argv[1], kShareDenyNone, handle) != kDosOk) return 3;
  std::cout << "waiting" << std::endl;
  const int16_t rc = zolva::LockRegion(handle, std::atoll(argv[2]), std::atoll(argv[3]), zolva::kLockForever);
  std::cout << rc << std::endl;
  DosShutdown();
  return 0;
}

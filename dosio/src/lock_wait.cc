// A blocking lock request (F_OFD_SETLKW) that gives up after a while.
//
// The kernel queues a blocked request and wakes it when the conflicting lock goes, which a retry loop with
// sleeps cannot match. The request has no time-out of its own, so a periodic timer (timer_create, signal
// SIGURG, whose default action is to be ignored) interrupts it: the handler does nothing and is installed
// without SA_RESTART, so the request returns EINTR and the wait is measured against the host's monotonic
// clock. The timer keeps firing until it is disarmed, so a signal that arrives just before the request
// blocks costs one period, not the whole wait. The timer and the handler are process-wide (one per
// process, made again in a child after fork, which does not inherit timers). When no timer can be had the
// wait falls back to retrying every millisecond.
//
// The locks of the ISAM library are held for microseconds, so before it sleeps a waiter asks again a few
// times over about kSpinNs: most locks come free within that, and a sleeping waiter would lose a
// scheduler wake-up (far longer on a busy machine) on every wait.
#include "lock_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace dosio {
namespace {

constexpr int kWaitSignal = SIGURG;
constexpr long kTimerPeriodNs = 5'000'000;  // 5 ms
constexpr int64_t kSpinNs = 40'000;         // 40 us of asking again before sleeping
constexpr int64_t kSpinGapNs = 2'000;       // between two requests while spinning

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void OnWaitSignal(int) {}

struct WaitTimer {
  pid_t owner = 0;  // the process that made it (0 = none)
  timer_t id{};
};
WaitTimer wait_timer;

bool EnsureTimer() {
  const pid_t self = getpid();
  if (wait_timer.owner == self) return true;
  struct sigaction action {};
  action.sa_handler = OnWaitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked request must return
  if (sigaction(kWaitSignal, &action, nullptr) != 0) return false;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kWaitSignal;
  if (timer_create(CLOCK_MONOTONIC, &event, &wait_timer.id) != 0) return false;
  wait_timer.owner = self;
  return true;
}

void ArmTimer(bool on) {
  itimerspec period{};
  if (on) {
    period.it_value.tv_nsec = kTimerPeriodNs;
    period.it_interval.tv_nsec = kTimerPeriodNs;
  }
  timer_settime(wait_timer.id, 0, &period, nullptr);
}

flock Request(short type, uint64_t begin, uint64_t end) {
  flock request{};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(begin);
  request.l_len = static_cast<off_t>(end - begin);
  request.l_pid = 0;  // required 0 for OFD locks
  return request;
}

bool Refused(int error) {
  return error == EAGAIN || error == EACCES;
}

// The wait for a lock refused at the first attempt (HostLockWithin), out of the way of the straight
// path: a first attempt is what almost every request needs.
[[gnu::noinline]] [[gnu::cold]] int WaitForHostLock(int fd, short type, uint64_t begin, uint64_t end,
                                                    int32_t wait_ms) {
  flock request{};
  int error = 0;
  const int64_t spin_start = NowNs();
  const int64_t deadline = spin_start + int64_t{wait_ms} * 1'000'000;
  for (int64_t now = spin_start; now - spin_start < kSpinNs && now < deadline;) {
    const int64_t gap_end = now + kSpinGapNs;
    while ((now = NowNs()) < gap_end) {
    }
    request = Request(type, begin, end);
    if (fcntl(fd, F_OFD_SETLK, &request) == 0) return 0;
    if (!Refused(errno) && errno != EINTR) return errno;
  }
  if (!EnsureTimer()) {
    while (NowNs() < deadline) {
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
      request = Request(type, begin, end);
      if (fcntl(fd, F_OFD_SETLK, &request) == 0) return 0;
      if (!Refused(errno) && errno != EINTR) return errno;
    }
    return EAGAIN;
  }
  ArmTimer(true);
  error = EAGAIN;
  for (;;) {
    request = Request(type, begin, end);
    if (fcntl(fd, F_OFD_SETLKW, &request) == 0) {
      error = 0;
      break;
    }
    if (errno != EINTR) {
      error = errno;
      break;
    }
    if (NowNs() >= deadline) {
      error = EAGAIN;
      break;
    }
  }
  ArmTimer(false);
  return error;
}

}  // namespace

int HostLockWithin(int fd, short type, uint64_t begin, uint64_t end, int32_t wait_ms) {
  if (end <= begin) return 0;  // zero bytes: nothing for the kernel to hold
  flock request = Request(type, begin, end);
  int error = 0;
  while (fcntl(fd, F_OFD_SETLK, &request) != 0) {
    error = errno;
    if (error != EINTR) break;
  }
  if (error == 0 || !Refused(error) || wait_ms <= 0 || type == F_UNLCK) return error;
  return WaitForHostLock(fd, type, begin, end, wait_ms);
}

}  // namespace dosio

#include "platform/termination.h"

#include <atomic>
#include <csignal>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxCleanups = 8;

// Process-wide: the signal handler can reach only static storage.
std::atomic<TerminationCleanup> cleanups[kMaxCleanups];
struct sigaction previous_actions[kSignalCount];
bool handlers_set_up = false;

int IndexOf(int signal_number) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal_number) return i;
  }
  return -1;
}

void OnTerminationSignal(int signal_number) {
  for (int i = kMaxCleanups - 1; i >= 0; --i) {
    TerminationCleanup cleanup = cleanups[i].exchange(nullptr);
    if (cleanup != nullptr) cleanup();
  }
  // The signal is blocked while this handler runs, so the raise stays pending and is delivered with the
  // previous action as soon as the handler returns.
  int index = IndexOf(signal_number);
  if (index >= 0) sigaction(signal_number, &previous_actions[index], nullptr);
  raise(signal_number);
}

void SetUpHandlers() {
  if (handlers_set_up) return;
  handlers_set_up = true;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals)
    sigaddset(&action.sa_mask, signal_number);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction old {};
    if (sigaction(kSignals[i], nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN) continue;  // nohup and friends: the program was asked to ignore it
    previous_actions[i] = old;
    sigaction(kSignals[i], &action, nullptr);
  }
}

}  // namespace

bool AddTerminationCleanup(TerminationCleanup cleanup) {
  if (cleanup == nullptr) return false;
  SetUpHandlers();
  for (auto& slot : cleanups) {
    if (slot.load() == cleanup) return true;
  }
  for (auto& slot : cleanups) {
    TerminationCleanup expected = nullptr;
    if (slot.compare_exchange_strong(expected, cleanup)) return true;
  }
  return false;
}

void RemoveTerminationCleanup(TerminationCleanup cleanup) {
  for (auto& slot : cleanups) {
    TerminationCleanup expected = cleanup;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

}  // namespace platform

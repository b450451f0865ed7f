// Start-up, the clean-up chain and its hooks at program end.
#include <cstdlib>

#include "dosio/dosio.h"
#include "dosio_state.h"
#include "platform/termination.h"

namespace dosio {
namespace {

int16_t last_status = 0;
bool initialised = false;
bool hooked = false;
bool atexit_registered = false;

// The clean-up chain: which parts have been used (each registers itself at its first use).
bool unlock_all_registered = false;
bool close_files_registered = false;
bool free_memory_registered = false;

// The end of the program by a signal: only kernel calls. Memory goes back with the process.
void CleanupFromSignal() {
  ReleaseLocksFromSignal();
  CloseFilesFromSignal();
}

void CleanupAtExit() {
  RunCleanupChain();
}

// The exit routine and the signal hook, installed by DosInit or by the first use of any part, so that the
// clean-up guarantee holds even for a program that never called DosInit.
void EnsureExitRoutine() {
  if (!atexit_registered) {
    atexit_registered = true;
    std::atexit(CleanupAtExit);
  }
  platform::AddTerminationCleanup(CleanupFromSignal);  // keeps one entry however often it is asked
}

}  // namespace

int16_t SetStatus(int16_t status) {
  last_status = status;
  return status;
}

void RegisterUnlockAll() {
  unlock_all_registered = true;
  EnsureExitRoutine();
}

void RegisterCloseFiles() {
  close_files_registered = true;
  EnsureExitRoutine();
}

void RegisterFreeMemory() {
  free_memory_registered = true;
  EnsureExitRoutine();
}

void RunCleanupChain() {
  if (unlock_all_registered) DosUnlockAll();
  if (close_files_registered) CloseAllFiles();
  if (free_memory_registered) MemFreeAll();
}

}  // namespace dosio

void DosInit() {
  if (dosio::hooked) return;
  dosio::initialised = true;
  dosio::hooked = true;
  dosio::EnsureExitRoutine();
}

void DosShutdown() {
  dosio::RunCleanupChain();
  if (!dosio::hooked) return;
  dosio::hooked = false;
  platform::RemoveTerminationCleanup(dosio::CleanupFromSignal);
}

int16_t DosHooked() {
  return dosio::hooked ? -1 : 0;
}

int16_t DosLastError() {
  return dosio::last_status;
}

int16_t DosSharingMode() {
  return dosio::initialised ? dosio::CurrentSharingMode() : int16_t{-1};
}

void DosSetSharingMode(int16_t mode) {
  dosio::SetStatus(dosio::SetSharingModeIfAllowed(mode) ? kDosOk : kDosBadArgument);
}

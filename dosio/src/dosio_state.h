// State shared by the parts of the DOS services layer: the open-file table, the last status and the
// clean-up chain's registrations. Process-wide, as the layer serves one program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dosio {

// The open-file table. Handles are kFirstFileHandle + the cell number: small positive numbers that are
// never 0 and never one of the standard handles (0 stdin .. 4 printer), whatever descriptor the host gave.
inline constexpr int kOpenFileCells = 20;
inline constexpr int16_t kFirstFileHandle = 5;

// The host descriptor of a handle: a handle of the open-file table, or 1 and 2 (standard output and error);
// -1 for any other handle.
int DescriptorOf(int16_t handle);

// The last status; every operation that reports a status stores it here and returns it.
int16_t SetStatus(int16_t status);

// Turns a file name into the host path it names, the one place where names are translated: a name with a
// drive letter ("D:\DATA\X.DAT") is resolved through the drive table of platform/drives (empty when the
// drive or a directory does not exist); any other name is a host path already.
std::string HostPathOf(std::string_view name);

// The sharing mode used by the region locks, and its change (refused once a lock was asked for, and for
// any mode other than 0 and 2).
int16_t CurrentSharingMode();
bool SetSharingModeIfAllowed(int16_t mode);

// Clean-up chain registrations (each made once, by the first use of its part).
void RegisterUnlockAll();
void RegisterCloseFiles();
void RegisterFreeMemory();

// Runs the registered clean-ups in order: unlock all, close files, free memory.
void RunCleanupChain();

// Parts of the chain, implemented beside their tables.
void CloseAllFiles();
// Forgets the lock-table entries of a handle that is being closed (the host drops its locks with the
// descriptor).
void ForgetLocksOf(int16_t handle);

// Async-signal-safe variants for a program being ended by a signal: release every held region and close
// every descriptor of the open-file table, touching nothing but the kernel.
void ReleaseLocksFromSignal();
void CloseFilesFromSignal();

}  // namespace dosio

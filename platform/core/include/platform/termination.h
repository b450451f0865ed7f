// Clean-up when the program is ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT (Ctrl+\). Each part of the
// program that holds something the operating system would not tidy up the way the user expects (the
// terminal's raw mode, DOS region locks shared with other processes) registers one routine here. The handler
// runs the routines, newest first, then puts back the signal's previous action and raises the signal again,
// so the process ends with the status a plain kill would give.
#pragma once

namespace platform {

// Runs inside a signal handler: it must do only async-signal-safe work (fcntl, close, tcsetattr, write).
using TerminationCleanup = void (*)();

// Registers a routine (at most 8; registering one twice keeps one entry). The handlers are installed with
// the first registration; a signal the program ignores (SIG_IGN, as under nohup) stays ignored. Returns
// false when the table is full.
bool AddTerminationCleanup(TerminationCleanup cleanup);
void RemoveTerminationCleanup(TerminationCleanup cleanup);

}  // namespace platform

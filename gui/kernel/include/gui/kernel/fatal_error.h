// The unrecoverable-error exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kova {

// Shows a modal message (title and lines) and returns when the user has answered it. The kernel's message
// box installs itself here; without one, a plain framed box is drawn and a key or click answers it.
using FatalMessageBox = void (*)(const std::string& title, const std::vector<std::string>& lines);
void SetFatalMessageBox(FatalMessageBox box);

// Resets the mouse driver, sets the arrow pointer and shows it. With a pending error (PendingError of
// graphics_state.h not 0) it then selects font 0, shows "UNRECOVERABLE ERROR!" with the lines
// "Unrecoverable Error!" and "ERROR: " + the number (with its leading blank), switches to text mode with
// a clear screen and ends the program with status 1. Without one it returns.
void UnrecoverableError();

// The two lines of the report for an error number.
std::vector<std::string> UnrecoverableErrorLines(int16_t error_number);

}  // namespace kova

// Start-up of a graphical program: the host options of the command line, the machine's start-up check,
// and the host (an SDL2 window, or the headless runner) that shows the stand-in PC.
//
//   int main(int argc, char** argv) {
//     if (int status = host::Start(argc, argv, {"kovademo", "usage: kovademo [options]"});
//         status != host::kRun)
//       return status;
//     ...  // argv now holds only the program's own arguments
//   }
//
// Options taken out of the command line:
//   --headless      no window; a virtual clock that moves only while the program polls
//   --script FILE   input commands (see docs/hosts.md)
//   --scale N       window pixels per screen pixel (1..8, default 2)
//   --fullscreen    fill the screen with whole-pixel scaling
//   --help          the program's usage line and these options
//
// The program ends through std::exit when the window is closed or a script says so (quit: status 0;
// a pixel check fails: 4; a headless program keeps waiting 30 virtual seconds after its script has
// ended: 3), so handlers registered with std::atexit run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Start's answer when the program should go on.
inline constexpr int kRun = -1;

struct ProgramInfo {
  ProgramInfo(std::string_view program_name, std::string_view usage_text, bool operands = false,
              std::string_view options = {})
      : name(program_name), usage(usage_text), takes_operands(operands), own_options(options) {}

  std::string_view name;   // for messages and the window title
  std::string_view usage;  // first line(s) of --help
  // What the program's own command line may hold besides the host options: operands (FILE..., BOX...)
  // when true, and the options of its own, blank-separated ("--fonts"). Anything else that begins with
  // "-" before "--" is an unknown option; an operand of a program that takes none is refused too.
  bool takes_operands;
  std::string_view own_options;
};

// Parses and removes the host options, checks what is left against the program's info, runs the
// machine's start-up check and installs the host. Returns kRun, or the status main should return at
// once: 0 after --help, 1 when the machine or the window cannot start, 2 for a bad or unknown option, an
// unexpected argument, or a script that cannot be read or has an error (the message is on the standard
// error). A "--" stays in argv, so that the program knows where options end.
int Start(int& argc, char** argv, const ProgramInfo& program);

// True when the running host is the headless one.
bool Headless();

// The note strings the sound player was given in a headless run, in order (empty in a window). With the
// environment variable ZV_SOUND_LOG set to a file name, a headless run also appends each one to that file.
const std::vector<std::string>& RecordedSound();

// Removes the host and puts the host clock back (the host is also removed at exit).
void Finish();

// The status the program ends with when the host ends it normally (the window closed, SIGTERM in a
// window, a script's quit); 0 until a program sets another, as kvview does while none of its files could
// be shown.
void SetEndStatus(int status);

}  // namespace host

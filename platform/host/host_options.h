// The command-line options every graphical program takes for its host.
#pragma once

#include <string>

namespace host {

struct HostOptions {
  bool headless = false;
  std::string script_path;  // empty: no script
  int scale = 2;            // window pixels per screen pixel
  bool fullscreen = false;
  bool help = false;
};

inline constexpr int kMaxScale = 8;

// Takes the host's options (--headless, --script FILE, --scale N, --fullscreen, --help, also written
// --script=FILE and --scale=N) out of argv: argc shrinks and the program's own arguments keep their
// order. Scanning stops at "--", which stays for the program. A missing or bad value gives false and a
// message in error.
bool ParseHostOptions(int& argc, char** argv, HostOptions& options, std::string& error);

// The help text of these options, one line each.
const char* HostOptionsHelp();

}  // namespace host

/*
 * Removes the host's options from a command line in place. One pass reads argv and writes unknown
 * arguments back at an index that never passes the reading one, so no unread argument is
 * overwritten. A bad value returns early, when argv may be partly shifted and argc is still the
 * old count.
 */
#include "host_options.h"

#include <charconv>
#include <string_view>

namespace host {
namespace {

// Finds the value of an option that takes one: "--name=value" or "--name value" (consuming argv[i + 1]).
// Returns 0 when arg is not this option, 1 when it took the value from arg, 2 when from the next argument,
// -1 when the value is missing.
int OptionValue(std::string_view arg, std::string_view name, int i, int argc, char** argv,
                std::string& value) {
  if (!arg.starts_with(name)) return 0;
  std::string_view rest = arg.substr(name.size());
  if (rest.starts_with("=")) {
    value = std::string(rest.substr(1));
    return value.empty() ? -1 : 1;
  }
  // Other text after the name means a different option: "--scales" is not "--scale" and stays for
  // the program.
  if (!rest.empty()) return 0;
  if (i + 1 >= argc) return -1;
  value = argv[i + 1];
  return 2;
}

}  // namespace

bool ParseHostOptions(int& argc, char** argv, HostOptions& options, std::string& error) {
  int out = 1;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    std::string value;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (int taken = OptionValue(arg, "--script", i, argc, argv, value); taken != 0) {
      if (taken < 0) {
        error = "--script needs a file name";
        return false;
      }
      options.script_path = value;
      // The loop itself steps over one argument, so only a value taken from the next one (2) needs
      // an extra step.
      i += taken - 1;
    } else if (int taken_scale = OptionValue(arg, "--scale", i, argc, argv, value); taken_scale != 0) {
      int scale = 0;
      // The number must use up the whole text: "2x" stops at the x and is refused, as is an empty
      // value.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
      if (taken_scale < 0 || ec != std::errc() || end != value.data() + value.size() || scale < 1 ||
          scale > kMaxScale) {
        error = "--scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
                (taken_scale < 0 ? std::string() : ", not '" + value + "'");
        return false;
      }
      options.scale = scale;
      i += taken_scale - 1;
    } else {
      argv[out++] = argv[i];
    }
  }
  for (; i < argc; ++i)
    argv[out++] = argv[i];
  argc = out;
  // The new count is at most the old one, so this slot lies within the original array, its closing
  // null included.
  argv[argc] = nullptr;
  return true;
}

const char* HostOptionsHelp() {
  return "  --headless       run without a window, on a virtual clock (for tests and scripts)\n"
         "  --script FILE    feed the program the input commands of FILE\n"
         "  --scale N        window pixels per screen pixel, 1 to 8 (default 2)\n"
         "  --fullscreen     fill the screen, keeping whole-pixel scaling\n"
         "  --help           show this help\n";
}

}  // namespace host

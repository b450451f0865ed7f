#include "platform/host/session.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "headless_host.h"
#include "host_options.h"
#include "machine_target.h"
#include "platform/clock.h"
#include "platform/pc/host_link.h"
#include "script.h"
#include "window_host.h"

namespace host {
namespace {

// The one host of the process (the machine holds a pointer to it).
struct Session {
  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<WindowHost> window;

  ~Session() { Uninstall(); }
  void Uninstall() {
    if (headless == nullptr && window == nullptr) return;
    pc::SetHost(nullptr);
    platform::SetClockSource(nullptr);
    window.reset();
    headless.reset();
  }
};

Session& TheSession() {
  static Session session;
  return session;
}

const std::vector<std::string> kNoSound;

// The statuses every graphical program ends with (docs/hosts.md).
constexpr const char* kExitStatusHelp =
    "Exit status: 0 the program ended normally (Esc, the window closed, SIGTERM, or quit in a script);\n"
    "1 it could not start (no display), lost its display, or did not end within 3 s of SIGTERM; 2 a bad\n"
    "command line or script; 3 a headless script had ended and the program kept waiting for 30 virtual\n"
    "seconds; 4 an expect-pixel of the script found another colour.\n";

bool IsOwnOption(std::string_view arg, std::string_view own_options) {
  while (!own_options.empty()) {
    const size_t blank = own_options.find(' ');
    if (own_options.substr(0, blank) == arg) return true;
    if (blank == std::string_view::npos) break;
    own_options.remove_prefix(blank + 1);
  }
  return false;
}

// The program's own arguments against what it takes; empty when they fit, else the message.
std::string CheckProgramArguments(int argc, char** argv, const ProgramInfo& program) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (option && !IsOwnOption(arg, program.own_options)) return "unknown option '" + std::string(arg) + "'";
    if (!option && !program.takes_operands) return "unexpected argument '" + std::string(arg) + "'";
  }
  return {};
}

}  // namespace

int Start(int& argc, char** argv, const ProgramInfo& program) {
  const std::string name =
      program.name.empty() ? std::string(argc > 0 ? argv[0] : "program") : std::string(program.name);
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s (see --help)\n", name.c_str(), error.c_str());
    return 2;
  }
  if (options.help) {
    if (!program.usage.empty())
      std::printf("%.*s\n", static_cast<int>(program.usage.size()), program.usage.data());
    std::printf("Display options:\n%s", HostOptionsHelp());
    std::printf("%s", kExitStatusHelp);
    return 0;
  }
  if (const std::string refused = CheckProgramArguments(argc, argv, program); !refused.empty()) {
    std::fprintf(stderr, "%s: %s (see --help)\n", name.c_str(), refused.c_str());
    return 2;
  }
  std::vector<ScriptAction> script;
  if (!options.script_path.empty() && !LoadScript(options.script_path, script, error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 2;
  }
  if (!pc::InitMachine(error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 1;
  }
  Session& session = TheSession();
  session.Uninstall();
  if (options.headless) {
    const char* sound_log = std::getenv("ZV_SOUND_LOG");
    session.headless = std::make_unique<HeadlessHost>(std::move(script), MachineTarget(),
                                                      sound_log != nullptr ? sound_log : "");
    platform::SetClockSource(&session.headless->Clock());
    pc::SetHost(session.headless.get());
  } else {
    WindowOptions window_options{name, options.scale, options.fullscreen};
    session.window = WindowHost::Open(window_options, std::move(script), error);
    if (session.window == nullptr) {
      std::fprintf(stderr, "%s: %s (use --headless to run without a window)\n", name.c_str(), error.c_str());
      return 1;
    }
    pc::SetHost(session.window.get());
  }
  return kRun;
}

bool Headless() {
  return TheSession().headless != nullptr;
}

const std::vector<std::string>& RecordedSound() {
  const Session& session = TheSession();
  return session.headless != nullptr ? session.headless->RecordedNotes() : kNoSound;
}

void Finish() {
  TheSession().Uninstall();
}

void SetEndStatus(int status) {
  SetNormalEndStatus(status);
}

}  // namespace host

// message_box_demo: a caller window, then the boxes named on the command line, one after the other. It
// waits for a key before the first box and after the last one, so a script can look at the screen before
// and after. Each box prints one line on stdout:
//   message <type> result <r> boxtype <type after> lines <size> fonts <size> focus <FocusNumber> windows <n>
//   error <code> result <r> focus <FocusNumber> windows <n>
//   overflow open <OpenWindow status> windows <n>
// Box specifications:
//   message:TYPE[:FONT]    six lines "Line 1" ... "Line 6", all in FONT when given (else font 1 by default);
//                          a negative TYPE shows "msdos.icn"
//   error:CODE[:MESSAGE[:POSITION]]
//   overflow               opens windows up to seven, then an eighth (the overflow box), closes its own
//   fatal:NUMBER           the unrecoverable-error report of NUMBER (the program ends with status 1)
// Start it in the data directory (KOVA.INI, KVSYS.FNT and the icons).
#include <cstdio>
#include <string>
#include <vector>

#include "gui/controls/buttons.h"
#include "gui/dialogs/message_box.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/input_paths.h"
#include "gui/kernel/fatal_error.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/testing/panel.h"
#include "gui/kernel/window_table.h"

namespace {

constexpr const char* kUsage =
    "usage: message_box_demo [options] BOX...\n"
    "Opens a caller window, waits for a key, then shows the message boxes named on the command line one\n"
    "after the other, and waits for a key again. Boxes:\n"
    "  message:TYPE[:FONT]            six lines \"Line 1\" ... \"Line 6\" in FONT (default 1); TYPE 1-4 the\n"
    "                                 information, warning, stop and error icons, negative: msdos.icn\n"
    "  error:CODE[:MESSAGE[:POSITION]] the error message box of CODE\n"
    "  overflow                       windows opened up to seven, then an eighth: the overflow box\n"
    "  fatal:NUMBER                   the unrecoverable-error report of NUMBER (ends with status 1)\n"
    "Each box prints one line on stdout (its result, the focus and the number of windows).\n"
    "--script FILE plays input from FILE (docs/hosts.md); gui/dialogs/tests/message_box_test.sh holds the\n"
    "scripts of its tests.\n"
    "The data files (KOVA.INI, KVSYS.FNT, the icons) come from the current directory when it holds\n"
    "KOVA.INI, else from share/kova beside the program's bin directory (build/share/kova).\n";

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = s.find(':', start);
    parts.push_back(s.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

int16_t Number(const std::vector<std::string>& parts, size_t i, int fallback) {
  return static_cast<int16_t>(i < parts.size() && !parts[i].empty() ? std::stoi(parts[i]) : fallback);
}

// The caller: a window with two buttons, the focus on the second one.
void OpenCaller() {
  kova::testing::OpenPanelWindow({16, 16, 623, 463}, "Caller");
  for (int i = 0; i < 2; ++i) {
    kova::ButtonRec& rec = kova::TheButtonRec();
    rec.Header.Draw = rec.Header.Register = -1;
    rec.X = static_cast<int16_t>(40 + 100 * i);
    rec.Y = 420;
    rec.Width = 80;
    kova::CommandButton(i == 0 ? "Alpha" : "Beta");
  }
  kova::HotSpots().HsRequest = kova::HsWindowRange;
  kova::HotSpot();
  kova::HotSpots().FocusNumber = 2;
}

// A key that arrives while the kernel starts counts too.
void WaitForKey() {
  while (kova::PollKey() == 0) {
  }
  kova::FlushKeys();
}

void Report(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

void RunMessage(const std::vector<std::string>& parts) {
  int16_t type = Number(parts, 1, 1);
  const int16_t printed_type = type;
  std::vector<std::string> lines{type < 0 ? "  msdos.icn  " : ""};
  for (int i = 1; i <= 6; ++i)
    lines.push_back("Line " + std::to_string(i) + " of the message box text");
  std::vector<int16_t> fonts;
  if (parts.size() > 2) fonts.assign(lines.size(), Number(parts, 2, 1));
  const int result = kova::MessageBox(lines, fonts, "  Demo  ", type);
  char out[160];
  std::snprintf(out, sizeof out, "message %d result %d boxtype %d lines %zu fonts %zu focus %d windows %d\n",
                printed_type, result, type, lines.size(), fonts.size(), kova::HotSpots().FocusNumber,
                kova::Windows().WindowCount);
  Report(out);
}

void RunError(const std::vector<std::string>& parts) {
  int16_t code = Number(parts, 1, 0);
  const int result = kova::ErrorBox(code, parts.size() > 2 ? parts[2] : "", parts.size() > 3 ? parts[3] : "");
  char out[120];
  std::snprintf(out, sizeof out, "error %d result %d focus %d windows %d\n", code, result,
                kova::HotSpots().FocusNumber, kova::Windows().WindowCount);
  Report(out);
}

void RunOverflow() {
  int16_t opened = 0;
  while (kova::Windows().WindowCount < kova::kMaxWindows) {
    const int16_t d = static_cast<int16_t>(20 * opened);
    kova::testing::OpenPanelWindow({static_cast<int16_t>(40 + d), static_cast<int16_t>(40 + d),
                                    static_cast<int16_t>(340 + d), static_cast<int16_t>(200 + d)},
                                   "Window " + std::to_string(opened + 2));
    ++opened;
  }
  const int16_t status = kova::testing::OpenPanelWindow({300, 300, 500, 400}, "One too many");
  char out[80];
  std::snprintf(out, sizeof out, "overflow open %d windows %d\n", status, kova::Windows().WindowCount);
  Report(out);
  for (; opened > 0; --opened)
    kova::CloseWindow();
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = kova::testing::StartPanel(argc, argv, {"message_box_demo", kUsage, true});
      status != host::kRun)
    return status;
  kova::InstallMessageBoxes();
  OpenCaller();
  WaitForKey();
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> parts = Split(argv[i]);
    if (parts[0] == "message") {
      RunMessage(parts);
    } else if (parts[0] == "error") {
      RunError(parts);
    } else if (parts[0] == "overflow") {
      RunOverflow();
    } else if (parts[0] == "fatal") {
      kova::Graphics().PendingError = Number(parts, 1, 1);
      kova::UnrecoverableError();
    } else {
      std::fprintf(stderr, "unknown box %s\n", argv[i]);
      return 2;
    }
  }
  WaitForKey();
  return kova::testing::EndPanel();
}

// The frame of the panel programs, the small programs that the scripted runs drive: start-up, the form's
// window, the focus on its first control, and the end.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/window_table.h"
#include "platform/host/session.h"

namespace kova::testing {

// The folder of the toolkit's data files (KOVA.INI, KVSYS.FNT, the icons) for a panel started anywhere:
// share/kova beside the program's bin directory (build/bin/button_panel -> build/share/kova). Empty when
// the current directory holds KOVA.INI or the variable KOVA or KVININI names the INI's place (the kernel
// then looks where it always looks), and when there is no such folder.
inline std::string PanelDataFolder() {
  std::error_code ec;
  if (std::filesystem::exists("KOVA.INI", ec) || std::getenv("KOVA") != nullptr ||
      std::getenv("KVININI") != nullptr)
    return {};
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  const std::filesystem::path exe(std::string(buffer.data(), static_cast<size_t>(n)));
  const std::filesystem::path folder = exe.parent_path().parent_path() / "share" / "kova";
  if (!std::filesystem::exists(folder / "KOVA.INI", ec)) return {};
  return folder.string();
}

// Before InitKernel: the kernel finds KOVA.INI (and beside it KVSYS.FNT) through KOVA in the data folder.
// Returns the folder, empty when the kernel is left to its own search.
inline std::string UseDataFolder() {
  const std::string folder = PanelDataFolder();
  if (!folder.empty()) setenv("KOVA", folder.c_str(), 1);
  return folder;
}

// After InitKernel: an icon path relative to the current directory (".\" or "ICON\") is taken in the data
// folder instead, so that the icon faces show wherever the panel was started.
inline void TakeIconsFrom(const std::string& folder) {
  if (folder.empty()) return;
  std::string& icons = Config().IconPath;
  const bool absolute =
      (icons.size() >= 2 && icons[1] == ':') || (!icons.empty() && (icons[0] == '\\' || icons[0] == '/'));
  if (absolute) return;
  icons = folder + "/" + (icons == ".\\" ? std::string() : icons);
}

// The host options (host::Start, which takes them out of argc / argv), screen mode 12 and the kernel brought
// up with the data files of the build when the current directory has none. Returns host::kRun when the
// program goes on, else the status it is to end with (help shown, a bad option).
inline int StartPanel(int& argc, char** argv, const host::ProgramInfo& program) {
  if (const int status = host::Start(argc, argv, program); status != host::kRun) return status;
  const std::string data = UseDataFolder();
  int16_t mode = 12, clear = -1;
  SetScreenMode(mode, clear);
  InitKernel();
  TakeIconsFrom(data);
  return host::kRun;
}

// Opens a window with a plain client area at r. Returns OpenWindow's status.
inline int16_t OpenPanelWindow(const Rect16& r, const std::string& title) {
  WindowRec& w = TheWindowRec();
  w.X1 = r.X1;
  w.Y1 = r.Y1;
  w.X2 = r.X2;
  w.Y2 = r.Y2;
  w.ClientStyle = 0;
  w.Title = title;
  w.Title.resize(kTitleLength, ' ');
  return OpenWindow();
}

// After the display calls of a form: the focus on tab position `focus` and the window's hot-spot range.
inline void FocusPanel(int16_t focus = 1) {
  HotSpots().FocusNumber = focus;
  HotSpots().HsRequest = HsWindowRange;
  HotSpot();
}

// Closes the top window and goes back to text mode; the program's status 0.
inline int EndPanel() {
  CloseWindow();
  int16_t text = 0, clear = -1;
  SetScreenMode(text, clear);
  return 0;
}

}  // namespace kova::testing

// kovademo: the demonstration of the Kova toolkit. A start-up picture, then the main form with a tool bar,
// buttons of every style, an edit field with a combo box, check boxes, option buttons, a picture box with
// the list of the PCX pictures of the current directory, and an information window.
//
// Start it in a directory that holds its files: KOVA.INI, KVSYS.FNT, the icons, KOVADEMO.PX and the
// pictures (scripts/run kovademo starts it in the generated data folder).
#include <cstdio>

#include "demo_state.h"
#include "gui/dialogs/message_box.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/pointer.h"
#include "gui/kernel/screen_mode.h"
#include "main_form.h"
#include "platform/host/session.h"
#include "startup_wait.h"

namespace {

constexpr const char* kUsage =
    "usage: kovademo [options]\n"
    "The Kova toolkit demonstration. Run it in the folder of its data files (KOVA.INI, KVSYS.FNT, the "
    "icons,\n"
    "KOVADEMO.PX and the *.pcx pictures); scripts/run kovademo does so. Tab and Shift+Tab move between the\n"
    "controls, the end button (bottom left) or the close box ends it.";

void ShowStartupPicture() {
  std::string file = kovademo::kStartupPicture;
  int16_t x1 = 150, y1 = 13, x2 = 640, y2 = 480, border = 0;
  int32_t colour = 0;
  kova::ShowPicture(file, x1, y1, x2, y2, border, colour);
}

void TextMode() {
  int16_t mode = 0, clear = -1;
  kova::SetScreenMode(mode, clear);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = host::Start(argc, argv, {"kovademo", kUsage}); status != host::kRun) return status;
  int16_t mode = 12, clear = -1;
  kova::SetScreenMode(mode, clear);
  kova::InitKernel();
  kova::InstallMessageBoxes();

  ShowStartupPicture();
  kovademo::WaitTwoSecondsOrKey();
  kovademo::DemoState state = kovademo::InitialState();
  const int16_t status = kovademo::RunMainForm(state);
  if (status != 0) {
    kova::HideMouse();
    TextMode();
    std::fprintf(stderr, "kovademo: the main window cannot be opened (status %d)\n", status);
    return 1;
  }
  kovademo::WaitTwoSecondsOrKey();

  kova::HideMouse();
  TextMode();
  return 0;
}

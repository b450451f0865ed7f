#include "picture_viewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "gui/hw/interrupt_service.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/pcx_reader.h"
#include "gui/hw/vga_text.h"
#include "icon_viewer.h"
#include "platform/drives.h"
#include "platform/host/session.h"

namespace kvview {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kMessageRow = kScreenHeight - 16;

// Key codes as KbPeek gives them.
constexpr int kKeyEsc = 27;
constexpr int kKeySpace = ' ';
constexpr int kKeyLeft = -75;
constexpr int kKeyRight = -77;

kova::RegisterBlock Video(int16_t ax, int16_t bx = 0, int16_t cx = 0, int16_t dx = 0) {
  kova::RegisterBlock r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = r.es = -1;
  int16_t number = 0x10;
  kova::CallInterrupt(number, r, r);
  return r;
}

// BIOS mode 12h: 640 x 480 in 16 colours, screen cleared, default palette.
void SetMode12() {
  Video(0x0012);
}
void SetTextMode() {
  Video(0x0003);
}

// Attribute registers 0-15 := 0-15 (function 1000h) and the DAC registers 0-15 from the header's R, G, B
// bytes, each cut from 8 to 6 bits (function 1010h: BX = register, DH = red, CH = green, CL = blue).
void ProgramPalette(const std::string& header) {
  for (int i = 0; i < 16; ++i) {
    Video(0x1000, static_cast<int16_t>((i << 8) | i));
    const int red = kova::PcxHeaderByte(header, kova::kPcxPalette16 + 3 * i) >> 2;
    const int green = kova::PcxHeaderByte(header, kova::kPcxPalette16 + 3 * i + 1) >> 2;
    const int blue = kova::PcxHeaderByte(header, kova::kPcxPalette16 + 3 * i + 2) >> 2;
    Video(0x1010, static_cast<int16_t>(i), static_cast<int16_t>((green << 8) | blue),
          static_cast<int16_t>(red << 8));
  }
}

void ShowMessage(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "kvview: %s: %s\n", file.c_str(), message.c_str());
  std::string line = file + ": " + message;
  if (line.size() > 80) line.resize(80);
  const int16_t x = 0, y = kMessageRow, fore = 15, back = 0;
  kova::VgaDrawText(line, x, y, fore, back);
}

// Waits for a key (polling without taking it, as the toolkit does) and then reads it through interrupt
// 16h function 0.
int16_t WaitKey() {
  int16_t key;
  while ((key = kova::KbPeek()) == 0) {
  }
  kova::RegisterBlock r;
  r.ax = 0x0000;
  int16_t number = 0x16;
  kova::CallInterrupt(number, r, r);
  return key;
}

// The names are DOS paths (host paths work too: "/" separates, case does not matter).
bool IsReadableFile(const std::string& file) {
  std::string host_path;
  struct stat st;
  return platform::ResolvePath(file, host_path) == platform::dos_error::kNone &&
         ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ShowPictureFile(const std::string& file, std::string& message) {
  SetMode12();
  std::string header(kova::kPcxCallerBufferSize, '\0');
  if (!IsReadableFile(file)) {
    message = "cannot open the file";
    return false;
  }
  if (kova::PcxOpen(file, header) == 0) {
    message = "not a PCX picture, or a damaged one";
    return false;
  }
  const int bits = kova::PcxHeaderByte(header, kova::kPcxBitsPerPixel);
  const int planes = kova::PcxHeaderByte(header, kova::kPcxPlanes);
  if (bits != 1) {
    kova::PcxShow(0, 1, -1, -1, 0);  // closes the file, draws nothing
    message = "not a 16-colour picture (" + std::to_string(bits) + " bits per pixel, " +
              std::to_string(planes) + (planes == 1 ? " plane)" : " planes)");
    return false;
  }
  const int x_min = kova::PcxHeaderWord(header, kova::kPcxXmin);
  const int y_min = kova::PcxHeaderWord(header, kova::kPcxYmin);
  const int x_max = kova::PcxHeaderWord(header, kova::kPcxXmax);
  const int y_max = kova::PcxHeaderWord(header, kova::kPcxYmax);
  // The picture's origin on the screen, to the byte column at or left of Xmin; a negative origin is put at
  // the screen's edge.
  const int left = std::clamp(x_min, 0, kScreenWidth) / 8 * 8;
  const int top = std::clamp(y_min, 0, kScreenHeight);
  const int width = std::min(x_max - x_min + 1, kScreenWidth - left);
  const int height = std::min(y_max - y_min + 1, kScreenHeight - top);
  ProgramPalette(header);
  if (width <= 0 || height <= 0) {
    kova::PcxShow(0, 1, -1, -1, 0);
    message = "the picture lies outside the screen";
    return false;
  }
  if (kova::PcxShow(static_cast<int16_t>(top), static_cast<int16_t>(left / 8 + 1),
                    static_cast<int16_t>(x_min + width - 1), static_cast<int16_t>(height - 1), 0) == 0) {
    message = "the picture data end early";
    return false;
  }
  return true;
}

int WaitForEsc() {
  while (WaitKey() != kKeyEsc) {
  }
  SetTextMode();
  return 0;
}

int RunViewer(const std::vector<std::string>& files) {
  if (files.empty()) return 0;
  size_t current = 0;
  bool redraw = true;
  bool any_shown = false;
  for (;;) {
    if (redraw) {
      std::string message;
      const bool shown = IsIconFile(files[current]) ? ShowIconFile(files[current], message)
                                                    : ShowPictureFile(files[current], message);
      if (!shown) ShowMessage(files[current], message);
      any_shown = any_shown || shown;
      // A window closed now ends the program with the status Esc would give.
      host::SetEndStatus(any_shown ? 0 : 1);
      redraw = false;
    }
    const int16_t key = WaitKey();
    if (key == kKeyEsc) break;
    if ((key == kKeySpace || key == kKeyRight) && current + 1 < files.size()) {
      ++current;
      redraw = true;
    } else if (key == kKeyLeft && current > 0) {
      --current;
      redraw = true;
    }
  }
  SetTextMode();
  return any_shown ? 0 : 1;
}

}  // namespace kvview

/*
 * Recognises icon files by their extension and puts one on a freshly prepared screen for the
 * viewer. The kernel draws the icon first; its pixels are then read back from the screen to build
 * the enlarged copy, and its reported size places that copy and the caption. The order matters,
 * because the mode, the palette and the background must be in place before the icon is drawn.
 */
#include "icon_viewer.h"

#include <algorithm>
#include <cctype>

#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/icons.h"
#include "gui/graphics/text.h"
#include "gui/config/ini_file.h"
#include "gui/config/kernel_config.h"
#include "gui/kernel/screen_mode.h"

namespace kvview {
namespace {

constexpr int kIconX = 16, kIconY = 16;
constexpr int kZoom = 4;
constexpr int kGap = 16;

// Takes the name by value because it is lower-cased in place; the suffix must already be lower
// case. A name shorter than the suffix gives false.
bool EndsWith(std::string name, const char* suffix) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string s = suffix;
  return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

bool IsIconFile(const std::string& file) {
  return EndsWith(file, ".icn") || EndsWith(file, ".ico");
}

bool ShowIconFile(const std::string& file, std::string& message) {
  int16_t mode = 12, clear = -1;
  kova::SetScreenMode(mode, clear);
  kova::ReadIniFile("");  // the kernel's defaults and palette, as a program of the toolkit has them
  const int background = kova::Colours().White;
  kova::gfx::FilledBox(0, 0, 639, 479, background);
  std::string name = file;
  int16_t x = kIconX, y = kIconY, draw_mode = 0;
  const int16_t result = kova::DrawIcon(name, x, y, draw_mode);
  switch (result) {
    case 0:
      break;
    case kova::kIconNotFound:
      message = "cannot open the file";
      return false;
    case kova::kIconCannotOpen:
      message = "cannot be opened, or a \"kvIH\" format other than 100";
      return false;
    case kova::kIconNoMemory:
      message = "not enough memory for the image";
      return false;
    default:
      message = "not an icon (neither \"kvIH\" nor a 16-colour ICO), or a damaged one";
      return false;
  }
  int16_t width = 0, height = 0, kind = 0;
  // Takes no file name: it reports on the icon just drawn, so it has to follow DrawIcon.
  kova::IconInfo(width, height, kind);
  // The enlarged copy is taken from the screen, so it shows exactly what DrawIcon drew.
  const int big_x = kIconX + width + kGap;
  // Both loops stop at the screen edge, so that only pixels on the screen are read.
  for (int row = 0; row < height && kIconY + row < 480; ++row) {
    for (int col = 0; col < width && kIconX + col < 640; ++col) {
      const int c = kova::gfx::ReadPixel(kIconX + col, kIconY + row);
      if (c >= 0) {
        // The box corners are inclusive, hence the - 1. For a 32-pixel-wide icon big_x is 64, and
        // column 2 covers x from 72 to 75.
        kova::gfx::FilledBox(big_x + col * kZoom, kIconY + row * kZoom, big_x + col * kZoom + kZoom - 1,
                             kIconY + row * kZoom + kZoom - 1, c);
      }
    }
  }
  const int16_t font = 1;
  kova::SelectFont(font);
  const std::string format = kind == 1 ? "ICO, 16 colours" : "kvIH block image, kind " + std::to_string(kind);
  const std::string caption =
      file + "  " + std::to_string(width) + " x " + std::to_string(height) + "  " + format;
  // A 32-row icon puts the caption at 16 + 128 + 16 = 160; tall icons are held at 460 so that it
  // stays on the screen.
  int16_t text_x = kIconX, text_y = static_cast<int16_t>(std::min(kIconY + height * kZoom + kGap, 460));
  int16_t underline = 0;
  int32_t colour = kova::Colours().Black;
  kova::Fonts().TransparentText = -1;
  kova::DrawText(text_x, text_y, caption.substr(0, 78), underline, colour);
  return true;
}

}  // namespace kvview

/*
 * Paints one fixed 640 x 480 layout that exercises the toolkit's drawing calls. ShowTestScreen
 * sets the mode, reads the settings and loads the fonts before it draws, then calls one helper for
 * each band with its top y. The selected font and the text flag are toolkit state that the helpers
 * share and do not restore, so a helper must select its font before it writes text.
 */
#include "test_screen.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "gui/kernel/decorations.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_services.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/icons.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "icon_viewer.h"
#include "gui/config/ini_file.h"
#include "gui/config/kernel_config.h"
#include "gui/kernel/screen_mode.h"

namespace kvview {
namespace {

using kova::Colours;
using kova::Config;

constexpr const char* kSample =
    "The quick brown fox jumps over the lazy dog 0123 \x80\x81\x82\x9B\x9C \xB0\xB1\xB2\xDB "
    "\xE0\xE1\xE3\xE4\xEA";  // 65 characters: with the 12 of the label the line stays within 80 columns

// The transparent flag is set again for every string and stays set afterwards. The text is drawn
// in whatever font was selected last.
void Text(int x, int y, const std::string& text, int32_t colour) {
  int16_t tx = static_cast<int16_t>(x), ty = static_cast<int16_t>(y), underline = 0;
  kova::Fonts().TransparentText = -1;
  kova::DrawText(tx, ty, text, underline, colour);
}

void Font(int16_t n) {
  kova::SelectFont(n);
}

void Panel(int x, int y, int w, int h, int16_t style, int16_t outline, int32_t colour = -1) {
  int16_t px = static_cast<int16_t>(x), py = static_cast<int16_t>(y), pw = static_cast<int16_t>(w),
          ph = static_cast<int16_t>(h);
  kova::Panel3D(px, py, pw, ph, style, outline, colour);
}

// The label centred in the 8 x 8 ROM font.
void Label(int centre_x, int y, const std::string& text) {
  // Leaves font 4 selected for the caller. Half of an 8-pixel character is 4, so "raised" (6
  // characters) starts 24 pixels left of the centre.
  Font(4);
  Text(centre_x - static_cast<int>(text.size()) * 4, y, text, Colours().Black);
}

void Fonts(int top) {
  struct Row {
    int16_t n;
    const char* label;
  };
  const Row rows[] = {{0, "0 ROM 8x16  "}, {1, "1 ROM 8x14  "}, {4, "4 ROM 8x8   "}, {2, "2 file 8x14 "},
                      {3, "3 file 8x14 "}, {5, "5 file 8x8  "}, {6, "6 file 8x8  "}};
  Panel(8, top, 623, 112, -1, -1, Colours().BrightWhite);
  int y = top + 5;
  for (const Row& row : rows) {
    Font(row.n);
    Text(16, y, std::string(row.label) + kSample, Colours().Black);
    // The height is read after the font is selected, so rows of different heights keep a 2-pixel
    // gap. With the labelled heights the seven rows take 82 + 14 = 96 pixels, which fits the 112
    // of the panel.
    y += kova::Fonts().CharHeight + 2;
  }
}

// Returns bare file names, not paths; a directory that cannot be opened gives an empty list. The
// unique_ptr closes the directory on return.
std::vector<std::string> IconFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return names;
  while (const dirent* e = ::readdir(d.get())) {
    if (IsIconFile(e->d_name)) names.emplace_back(e->d_name);
  }
  // readdir promises no order, so the names are sorted, ignoring case. The casts are needed
  // because tolower is undefined for negative char values.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  return names;
}

void Icons(const std::string& dir, int top) {
  int16_t x = 8, y = static_cast<int16_t>(top), w = 623, h = 150;
  int32_t light = -1, dark = -1;
  kova::EtchedBox(x, y, w, h, light, dark);
  const std::vector<std::string> files = IconFiles(dir);
  // The box holds 7 columns by 3 rows, and files past the 21st are left out. File 9 goes to column
  // 2, row 1: cell_x = 16 + 176 + 12 = 204 and, with top 148, cell_y = 148 + 6 + 48 = 202.
  for (size_t i = 0; i < files.size() && i < 21; ++i) {
    const int column = static_cast<int>(i % 7), row = static_cast<int>(i / 7);
    const int cell_x = 16 + column * 88 + 12, cell_y = top + 6 + row * 48;
    std::string path = dir + "/" + files[i];
    // Small icons sit in the middle of the 32 x 32 cell: their size is known once they are read.
    int16_t ix = static_cast<int16_t>(cell_x + 15), iy = static_cast<int16_t>(cell_y), mode = 0;
    kova::HideMouse();
    // A result of 0 counts as drawn. For any other result the cell stays without a picture but
    // still gets its name.
    if (kova::DrawIcon(path, ix, iy, mode) == 0) {
      int16_t iw, ih, kind;
      kova::IconInfo(iw, ih, kind);
      if (iw < 32) {
        // Wipes the first drawing before the icon is drawn again in the middle; a 16 x 16 icon
        // moves 8 pixels right and 8 down. Only the width is tested, so an icon 32 wide stays at
        // the top of its cell.
        kova::gfx::FilledBox(ix, iy, ix + iw - 1, iy + ih - 1, Colours().White);
        ix = static_cast<int16_t>(cell_x + 15 + (32 - iw) / 2);
        iy = static_cast<int16_t>(cell_y + (32 - ih) / 2);
        path = dir + "/" + files[i];
        kova::DrawIcon(path, ix, iy, mode);
      }
    }
    kova::ShowMouse();
    // Cuts at the first dot, so "a.b.icn" is labelled "a".
    std::string name = files[i].substr(0, files[i].find('.'));
    Label(cell_x + 31, cell_y + 36, name);
  }
}

void Gauges(int top) {
  const double shares[] = {0, 25, 60, 100};
  // One value carries two colours: one in the low byte, the other multiplied by 256.
  const int32_t bars[] = {Colours().BrightWhite * 256 + Colours().Blue,
                          Colours().BrightWhite * 256 + Colours().Blue,
                          Colours().White * 256 + Colours().Green, Colours().Gray * 256 + Colours().Red};
  for (int i = 0; i < 4; ++i) {
    int16_t x = 16, y = static_cast<int16_t>(top + 2 + i * 42), width = 180, outline = -1;
    double done = shares[i], total = 100;
    int32_t text = Colours().BrightWhite + 256 * Colours().Black, bar = bars[i];
    // Selected here because the helpers drawn earlier leave font 4 behind.
    Font(0);
    kova::Gauge(x, y, width, done, total, text, bar, outline);
  }
}

void Panels(int top) {
  // Columns are 106 apart and panels 90 wide, leaving 16 between them. The flags are 0 for off and
  // -1 for on.
  const int columns[] = {216, 322, 428, 534};
  Panel(columns[0], top, 90, 40, 0, 0);
  Label(columns[0] + 45, top + 16, "raised");
  Panel(columns[1], top, 90, 40, 0, -1);
  Label(columns[1] + 45, top + 16, "outlined");
  Panel(columns[2], top, 90, 40, -1, 0);
  Label(columns[2] + 45, top + 16, "sunken");
  Panel(columns[3], top, 90, 40, -1, -1);
  Label(columns[3] + 45, top + 16, "outlined");
  const int y = top + 52;
  int16_t x = static_cast<int16_t>(columns[0]), ey = static_cast<int16_t>(y), w = 90, h = 40;
  int32_t light = -1, dark = -1;
  kova::EtchedBox(x, ey, w, h, light, dark);
  Label(columns[0] + 45, y + 16, "etched");
  for (int16_t style = 0; style <= 1; ++style) {
    int16_t x1 = static_cast<int16_t>(columns[1 + style]), y1 = static_cast<int16_t>(y),
            x2 = static_cast<int16_t>(x1 + 90), y2 = static_cast<int16_t>(y + 40), s = style, unused = 0;
    int32_t colour = 0;
    kova::ControlFrame(x1, y1, x2, y2, s, unused, colour, unused);
    Label(x1 + 45, y + 16, style == 0 ? "frame 0" : "frame 1");
  }
  // A little window: outline, title bar, work area.
  int16_t x1 = static_cast<int16_t>(columns[3]), y1 = static_cast<int16_t>(y),
          x2 = static_cast<int16_t>(x1 + 90), y2 = static_cast<int16_t>(y + 40), unused = 0;
  kova::gfx::PatternBox(x1, y1, x2, y2, Config().Outlinecolr);
  // Drawn over the outline box and inset by one pixel, so the outline stays visible around the
  // title bar.
  kova::gfx::FilledBox(x1 + 1, y1 + 1, x2 - 1, y1 + 19, Config().Titlebarcolr);
  int32_t colour = 0;
  kova::FillWorkArea(x1, y1, x2, y2, unused, colour);
  Font(4);
  Text(x1 + 4, y1 + 6, "work area", Config().Titlebartextcolr);
}

// A pointer shape as the driver draws it over the face colour, three times enlarged.
void Pointer(kova::PointerShape shape, int x, int y, const std::string& name) {
  // The string must hold at least 512 characters, row by row: 256 for the screen mask, then 256
  // for the cursor mask. Row 2, column 3 reads indexes 35 and 291.
  const std::string bits = kova::PointerShapeBits(shape);
  const int face = Colours().White;
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const bool screen = bits[static_cast<size_t>(row * 16 + col)] == '1';
      const bool cursor = bits[static_cast<size_t>(256 + row * 16 + col)] == '1';
      // AND with the screen mask, then XOR with the cursor mask: 1,0 keeps the face colour, 0,0
      // gives 0, 0,1 gives 15, and 1,1 inverts the face colour.
      const int c = (screen ? face : 0) ^ (cursor ? 15 : 0);
      kova::gfx::FilledBox(x + col * 3, y + row * 3, x + col * 3 + 2, y + row * 3 + 2, c);
    }
  }
  Label(x + 24, y + 52, name);
}

}  // namespace

bool ShowTestScreen(const std::string& data_directory, std::string& message) {
  int16_t mode = 12, clear = -1;
  // The mode comes first, since everything below draws on this screen, and the settings come
  // before the first use of Config() colours.
  kova::SetScreenMode(mode, clear);
  kova::ReadIniFile("");
  std::string dir = data_directory;
  kova::LoadFontFile(dir);
  kova::HideMouse();
  Panel(0, 0, 639, 479, 0, -1);
  kova::gfx::FilledBox(2, 2, 637, 21, Config().Titlebarcolr);
  Font(1);
  const std::string title = "Kova toolkit test screen: fonts, icons, gauges, panels, pointers";
  Text(320 - static_cast<int>(title.size()) * 4, 5, title, Config().Titlebartextcolr);
  // The tops are chosen to keep the bands apart: fonts end near 140, icons near 298. Gauges and
  // panels share a band side by side, and the panels end near 402, above the pointers at 412.
  Fonts(28);
  Icons(data_directory, 148);
  Gauges(306);
  Panels(310);
  Pointer(kova::PointerShape::kArrow, 236, 412, "arrow");
  Pointer(kova::PointerShape::kHand, 376, 412, "hand");
  Pointer(kova::PointerShape::kHourglass, 516, 412, "hourglass");
  Font(0);
  kova::ShowMouse();
  // Tested after the drawing, so a missing font file still leaves a complete screen behind the
  // false result.
  if (kova::Fonts().FontFileLoaded != -1) {
    message = "no KVSYS.FNT in " + data_directory + ": the file fonts are shown as ROM fonts";
    return false;
  }
  return true;
}

}  // namespace kvview

/*
 * Chooses the text font and keeps the measures that go with it. LoadFontFile copies a complete
 * font file into the font segment and only then sets FontFileLoaded, which Choose consults.
 * SelectFont turns the choice into a video BIOS call and records the result in the shared font
 * state. Loading therefore has to come before selecting a file font, or a ROM font takes its
 * place.
 */
#include "gui/graphics/fonts.h"

#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/file_services.h"
#include "gui/hw/interrupt_service.h"
#include "gui/hw/string_arrays.h"
#include "platform/pc/bus.h"

namespace kova {
namespace {

FontState g_fonts;

struct FontChoice {
  int16_t recorded;
  int16_t height;
  int16_t underline_row;
  int16_t ax;     // 1121h user table at ES:BP, 1122h ROM 8x14, 1123h ROM 8x8, 1124h ROM 8x16
  uint8_t rows;   // DL: screen rows (BL = 0)
  int16_t table;  // offset in kFontSegment for 1121h, else -1
};

constexpr FontChoice kRom8x14{1, 14, 12, 0x1122, 30, -1};
constexpr FontChoice kRom8x8{4, 8, 8, 0x1123, 43, -1};
constexpr FontChoice kRom8x16{0, 16, 13, 0x1124, 30, -1};

// The fallback is recorded as what it is: font 5 without the file gives kRom8x8, so CurrentFont
// becomes 4.
FontChoice Choose(int16_t n) {
  const bool file = g_fonts.FontFileLoaded == -1;
  switch (n) {
    case 1:
      return kRom8x14;
    case 2:
      return file ? FontChoice{2, 14, 12, 0x1121, 30, kFontTable2} : kRom8x14;
    case 3:
      return file ? FontChoice{3, 14, 12, 0x1121, 30, kFontTable3} : kRom8x14;
    case 4:
      return kRom8x8;
    case 5:
      return file ? FontChoice{5, 8, 8, 0x1121, 43, kFontTable5} : kRom8x8;
    case 6:
      return file ? FontChoice{6, 8, 8, 0x1121, 43, kFontTable6} : kRom8x8;
    default:
      // The 8x16 font is picked only in mode 12; other modes get 8x14.
      return Screen().ScreenMode == 12 ? kRom8x16 : kRom8x14;
  }
}

}  // namespace

FontState& Fonts() {
  return g_fonts;
}

// FontFileLoaded stays, since the glyphs in the font segment are not touched.
void ResetTextState() {
  g_fonts.CurrentFont = 0;
  g_fonts.CharWidth = 8;
  g_fonts.CharHeight = 16;
  g_fonts.UnderlineRow = 13;
  g_fonts.TransparentText = 0;
}

void LoadFontFile(std::string& dir) {
  // The caller's own string is trimmed as well.
  dir = TrimSpaces(dir);
  const std::string name = dir + (!dir.empty() && dir.back() == '\\' ? "" : "\\") + kFontFileName;
  if (FileExists(name) != -1) return;
  int16_t handle = -1;
  FileOpen(name, kFileAccessRead, kShareDenyWrite, handle);
  if (handle == -1) return;
  std::vector<uint8_t> glyphs(kFontFileBytes);
  FileGetFar(handle, glyphs.data(), kFontFileBytes);
  const bool complete = FileServiceError == 0;
  FileClose(handle);
  if (!complete) return;  // a short file would give half-blank fonts: the ROM fonts stay instead
  pc::MemWriteBytes(kFontSegment, 0, glyphs.data(), glyphs.size());
  g_fonts.FontFileLoaded = -1;
}

void SelectFont(const int16_t& n) {
  const FontChoice choice = Choose(n);
  HideMouse();
  RegisterBlock r;
  r.ax = choice.ax;
  r.bx = 0;  // BL = 0: DL gives the screen rows
  r.cx = choice.height;
  r.dx = choice.rows;
  // Only a font from the file needs ES:BP; the ROM calls find their own table.
  if (choice.table >= 0) {
    r.es = static_cast<int16_t>(kFontSegment);
    r.bp = choice.table;
  }
  int16_t number = 0x10;
  CallInterrupt(number, r, r);
  ShowMouse();
  g_fonts.CurrentFont = choice.recorded;
  g_fonts.CharHeight = choice.height;
  g_fonts.UnderlineRow = choice.underline_row;
}

}  // namespace kova

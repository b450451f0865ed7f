/*
 * Builds the 8x8, 8x14 and 8x16 character sets, 256 glyphs each in code page 437 order, from
 * Unicode console fonts. LoadRomFonts goes through a list of files for each height, and
 * FillFromConsoleFont copies from each file the characters still lacking, finding them through
 * Cp437ToUnicode and, failing that, Alternative. The filled flags passed from file to file give
 * earlier files priority. LoadedRomFonts runs this once and keeps the result for the life of the
 * process.
 */
#include "rom_fonts.h"

#include <algorithm>
#include <optional>

#include "platform/pc/psf_font.h"

namespace pc {
namespace {

// Other code points that show the same character where a font lacks the first choice.
char32_t Alternative(char32_t code_point) {
  // Only one substitution is made; the result is not looked up here again. The replacement may
  // differ slightly in shape, which is why the first choice is tried before it.
  switch (code_point) {
    case 0x00DF:
      return 0x03B2;  // sharp s / beta
    case 0x00B5:
      return 0x03BC;  // micro / mu
    case 0x03B5:
      return 0x2208;  // epsilon / element of
    case 0x2219:
      return 0x00B7;  // bullet operator / middle dot
    case 0x03A9:
      return 0x2126;  // omega / ohm
    case 0x00A0:
      return 0x0020;  // no-break space / space
    case 0x25BA:
      return 0x25B6;  // right-pointing pointer / triangle
    case 0x25C4:
      return 0x25C0;  // left-pointing pointer / triangle
    default:
      return 0;
  }
}

}  // namespace

// The table joins three ranges: symbols for the control codes, ASCII unchanged, and the upper half
// from kHigh. Code E1h (225) takes kHigh[97], which is 0x00DF, the sharp s.
const std::array<char32_t, 256>& Cp437ToUnicode() {
  static const std::array<char32_t, 256> table = [] {
    static constexpr char32_t kLow[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                          0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                          0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                          0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    static constexpr char32_t kHigh[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
        0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
        0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
        0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
        0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
        0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    std::array<char32_t, 256> result{};
    for (int i = 0; i < 32; ++i)
      result[i] = kLow[i];
    // Stops before 127, which code page 437 shows as a small house (0x2302) and not as a control
    // character.
    for (int i = 32; i < 127; ++i)
      result[i] = static_cast<char32_t>(i);
    result[127] = 0x2302;
    for (int i = 0; i < 128; ++i)
      result[128 + i] = kHigh[i];
    return result;
  }();
  return table;
}

bool LoadConsoleFontCp437(const std::string& path, int height, std::vector<uint8_t>& glyphs,
                          std::string& error) {
  // Blank cells and empty flags make this a load from one file alone. Earlier contents of glyphs
  // are lost even if the load then fails.
  glyphs.assign(256 * static_cast<size_t>(height), 0);
  std::vector<bool> filled;
  return FillFromConsoleFont(path, height, glyphs, filled, error);
}

// Fills only characters whose flag in filled is still false and sets the flag for each one it
// copies, so repeated calls with the same vectors merge several fonts. If the file is rejected,
// glyphs and filled are left as they were.
bool FillFromConsoleFont(const std::string& path, int height, std::vector<uint8_t>& glyphs,
                         std::vector<bool>& filled, std::string& error) {
  const std::optional<PsfFont> font = LoadPsfFont(path, error);
  if (!font) return false;
  if (!font->has_unicode_table) {
    error = path + ": no Unicode table";
    return false;
  }
  // glyphs[0] exists because the parser refuses a font without glyphs. The size test matters
  // because PSF2 glyphs may carry extra bytes, and copying those would run into the next
  // character's cell.
  if (font->width != 8 || font->height != height || font->glyphs[0].size() != static_cast<size_t>(height)) {
    error = path + ": glyphs are " + std::to_string(font->width) + "x" + std::to_string(font->height) +
            ", expected 8x" + std::to_string(height);
    return false;
  }
  // Resizing keeps what earlier files put in; only newly added cells start blank.
  glyphs.resize(256 * static_cast<size_t>(height), 0);
  filled.resize(256, false);
  const auto& cp437 = Cp437ToUnicode();
  // Code 0 is left out, so its cell keeps what the caller put there.
  for (int code = 1; code < 256; ++code) {
    if (filled[code]) continue;
    const std::vector<uint8_t>* glyph = font->Find(cp437[code]);
    if (glyph == nullptr) glyph = font->Find(Alternative(cp437[code]));
    if (glyph == nullptr) continue;  // not in this font: the cell stays blank
    // Each character takes height bytes: code 65 in a 16-row font starts at byte 1040.
    std::copy(glyph->begin(), glyph->end(), glyphs.begin() + static_cast<ptrdiff_t>(code) * height);
    filled[code] = true;
  }
  return true;
}

RomFonts LoadRomFonts(const std::string& directory) {
  RomFonts result;
  // The first file of each height is needed; the others only fill characters it lacks (the card
  // suits, arrows and half blocks of the 8x16 set, for example).
  struct Wanted {
    std::vector<const char*> files;
    int height;
    std::vector<uint8_t>* glyphs;
  };
  // Order matters: the first file of each height decides the look and whether loading succeeds.
  // The pointers refer to the local result, so the list is of use only inside this function.
  const Wanted wanted[] = {
      {{"Uni2-VGA8.psf.gz", "FullGreek-VGA8.psf.gz"}, 8, &result.font8x8},
      {{"Uni2-VGA14.psf.gz", "FullGreek-VGA14.psf.gz", "Uni3-TerminusBoldVGA14.psf.gz"},
       14,
       &result.font8x14},
      {{"Uni2-VGA16.psf.gz", "FullGreek-VGA16.psf.gz", "Uni3-TerminusBoldVGA16.psf.gz"},
       16,
       &result.font8x16},
  };
  result.loaded = true;
  for (const Wanted& font : wanted) {
    font.glyphs->assign(256 * static_cast<size_t>(font.height), 0);
    // Fresh for each height, so characters found in one size do not count as present in the next.
    std::vector<bool> filled;
    for (size_t i = 0; i < font.files.size(); ++i) {
      std::string path = directory + "/" + font.files[i];
      std::string error;
      // A fallback that fails is ignored along with its message; only a failure of the first file
      // goes on to the lines below.
      if (FillFromConsoleFont(path, font.height, *font.glyphs, filled, error) || i > 0) continue;
      // The first message is kept, while the remaining heights are still tried. After a failure,
      // loaded is false but other sets may be filled.
      if (result.error.empty()) {
        result.error = "cannot load the ROM font " + error + " (install the package " +
                       std::string(kConsoleFontPackage) + ")";
      }
      result.loaded = false;
      break;
    }
  }
  return result;
}

const RomFonts& LoadedRomFonts() {
  // A failed load is kept as well: fonts installed later are not noticed until the process
  // restarts.
  static const RomFonts fonts = LoadRomFonts(std::string(kConsoleFontDirectory));
  return fonts;
}

}  // namespace pc

#include "rom_fonts.h"

#include <zlib.h>

#include <map>

namespace pc {
namespace {

// PSF1 header: 0 magic 36h 04h; 2 mode (bit 0: 512 glyphs, bit 1: Unicode table); 3 bytes per glyph.
constexpr size_t kPsf1HeaderSize = 4;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1SequenceStart = 0xFFFE;
// PSF2 header, 32-bit little-endian words: 0 magic 72h B5h 4Ah 86h; 4 version; 8 header size; 12 flags
// (bit 0: Unicode table); 16 glyph count; 20 bytes per glyph; 24 height; 28 width.
constexpr size_t kPsf2HeaderSize = 32;
constexpr size_t kPsf2HeaderSizeOffset = 8;
constexpr size_t kPsf2FlagsOffset = 12;
constexpr size_t kPsf2CountOffset = 16;
constexpr size_t kPsf2GlyphSizeOffset = 20;
constexpr size_t kPsf2HeightOffset = 24;
constexpr size_t kPsf2WidthOffset = 28;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

constexpr size_t kMaxFontFileBytes = 4 * 1024 * 1024;

uint32_t Read32(const std::vector<uint8_t>& data, size_t offset) {
  return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
         (static_cast<uint32_t>(data[offset + 2]) << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
}

bool ReadGzipFile(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");  // also reads a file that is not compressed
  if (file == nullptr) {
    error = "cannot open";
    return false;
  }
  data.clear();
  uint8_t chunk[16384];
  while (true) {
    int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      gzclose(file);
      error = "cannot read (damaged compressed data)";
      return false;
    }
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
    if (data.size() > kMaxFontFileBytes) {
      gzclose(file);
      error = "too large for a console font";
      return false;
    }
  }
  gzclose(file);
  return true;
}

// Decodes one UTF-8 character at data[pos], advancing pos; U+FFFD for a malformed one.
char32_t DecodeUtf8(const std::vector<uint8_t>& data, size_t& pos, size_t end) {
  uint8_t lead = data[pos++];
  int extra = lead < 0x80             ? 0
              : (lead & 0xE0) == 0xC0 ? 1
              : (lead & 0xF0) == 0xE0 ? 2
              : (lead & 0xF8) == 0xF0 ? 3
                                      : -1;
  if (extra < 0) return 0xFFFD;
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (pos >= end || (data[pos] & 0xC0) != 0x80) return 0xFFFD;
    value = (value << 6) | (data[pos++] & 0x3F);
  }
  return value;
}

struct ParsedFont {
  size_t glyph_count = 0, glyph_bytes = 0, glyph_offset = 0;
  int height = 0, width = 0;
  std::map<char32_t, size_t> glyph_of;  // single code points only (not combining sequences)
};

bool ParsePsf(const std::vector<uint8_t>& data, ParsedFont& font, std::string& error) {
  if (data.size() >= kPsf1HeaderSize && data[0] == 0x36 && data[1] == 0x04) {
    uint8_t mode = data[2];
    font.glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
    font.glyph_bytes = data[3];
    font.height = data[3];
    font.width = 8;
    font.glyph_offset = kPsf1HeaderSize;
    size_t table = font.glyph_offset + font.glyph_count * font.glyph_bytes;
    if (table > data.size()) {
      error = "truncated glyph data";
      return false;
    }
    if ((mode & kPsf1ModeHasTable) == 0) {
      error = "no Unicode table";
      return false;
    }
    size_t glyph = 0;
    bool in_sequence = false;
    for (size_t pos = table; pos + 1 < data.size() && glyph < font.glyph_count; pos += 2) {
      uint16_t value = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
      if (value == kPsf1Separator) {
        ++glyph;
        in_sequence = false;
      } else if (value == kPsf1SequenceStart) {
        in_sequence = true;
      } else if (!in_sequence) {
        font.glyph_of.emplace(value, glyph);
      }
    }
    return true;
  }
  if (data.size() >= kPsf2HeaderSize && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
      data[3] == 0x86) {
    font.glyph_offset = Read32(data, kPsf2HeaderSizeOffset);
    uint32_t flags = Read32(data, kPsf2FlagsOffset);
    font.glyph_count = Read32(data, kPsf2CountOffset);
    font.glyph_bytes = Read32(data, kPsf2GlyphSizeOffset);
    font.height = static_cast<int>(Read32(data, kPsf2HeightOffset));
    font.width = static_cast<int>(Read32(data, kPsf2WidthOffset));
    if (font.glyph_count > 65536 || font.glyph_bytes > 4096 || font.glyph_offset > data.size() ||
        font.glyph_count * font.glyph_bytes > data.size() - font.glyph_offset) {
      error = "truncated glyph data";
      return false;
    }
    if ((flags & 1) == 0) {
      error = "no Unicode table";
      return false;
    }
    size_t glyph = 0;
    bool in_sequence = false;
    size_t pos = font.glyph_offset + font.glyph_count * font.glyph_bytes;
    while (pos < data.size() && glyph < font.glyph_count) {
      uint8_t byte = data[pos];
      if (byte == kPsf2Separator) {
        ++glyph;
        in_sequence = false;
        ++pos;
      } else if (byte == kPsf2SequenceStart) {
        in_sequence = true;
        ++pos;
      } else {
        char32_t value = DecodeUtf8(data, pos, data.size());
        if (!in_sequence) font.glyph_of.emplace(value, glyph);
      }
    }
    return true;
  }
  error = "not a PSF console font";
  return false;
}

// Other code points that show the same character where a font lacks the first choice.
char32_t Alternative(char32_t code_point) {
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
  glyphs.assign(256 * static_cast<size_t>(height), 0);
  std::vector<bool> filled;
  return FillFromConsoleFont(path, height, glyphs, filled, error);
}

bool FillFromConsoleFont(const std::string& path, int height, std::vector<uint8_t>& glyphs,
                         std::vector<bool>& filled, std::string& error) {
  std::vector<uint8_t> data;
  std::string problem;
  ParsedFont font;
  if (!ReadGzipFile(path, data, problem) || !ParsePsf(data, font, problem)) {
    error = path + ": " + problem;
    return false;
  }
  if (font.width != 8 || font.height != height || font.glyph_bytes != static_cast<size_t>(height)) {
    error = path + ": glyphs are " + std::to_string(font.width) + "x" + std::to_string(font.height) +
            ", expected 8x" + std::to_string(height);
    return false;
  }
  glyphs.resize(256 * static_cast<size_t>(height), 0);
  filled.resize(256, false);
  const auto& cp437 = Cp437ToUnicode();
  for (int code = 1; code < 256; ++code) {
    if (filled[code]) continue;
    auto found = font.glyph_of.find(cp437[code]);
    if (found == font.glyph_of.end()) found = font.glyph_of.find(Alternative(cp437[code]));
    if (found == font.glyph_of.end()) continue;  // not in this font: the cell stays blank
    const uint8_t* source = data.data() + font.glyph_offset + found->second * font.glyph_bytes;
    std::copy(source, source + height, glyphs.begin() + static_cast<ptrdiff_t>(code) * height);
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
    std::vector<bool> filled;
    for (size_t i = 0; i < font.files.size(); ++i) {
      std::string path = directory + "/" + font.files[i];
      std::string error;
      if (FillFromConsoleFont(path, font.height, *font.glyphs, filled, error) || i > 0) continue;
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
  static const RomFonts fonts = LoadRomFonts(std::string(kConsoleFontDirectory));
  return fonts;
}

}  // namespace pc

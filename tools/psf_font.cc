#include "psf_font.h"

#include <zlib.h>

namespace kova::tools {

namespace {

constexpr size_t kMaxFontBytes = 4 * 1024 * 1024;

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Decodes one UTF-8 code point at b[pos]; advances pos. Returns nothing on a malformed sequence.
std::optional<char32_t> DecodeUtf8(const std::vector<uint8_t>& b, size_t& pos) {
  const uint8_t lead = b[pos];
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07;
    extra = 3;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= b.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const uint8_t c = b[pos + i];
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (c & 0x3F);
  }
  pos += 1 + extra;
  return cp;
}

void AddMapping(PsfFont& font, char32_t cp, size_t glyph) {
  font.glyph_of.emplace(cp, glyph);
}

}  // namespace

const std::vector<uint8_t>* PsfFont::Find(char32_t code_point) const {
  const auto it = glyph_of.find(code_point);
  return it == glyph_of.end() ? nullptr : &glyphs[it->second];
}

std::optional<PsfFont> ParsePsfFont(const std::vector<uint8_t>& b, std::string& error) {
  PsfFont font;
  size_t glyph_count = 0, glyph_bytes = 0, data_at = 0;
  bool has_table = false, psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyph_count = (b[2] & 1) ? 512 : 256;
    has_table = (b[2] & 6) != 0;
    glyph_bytes = b[3];
    font.height = b[3];
    data_at = 4;
  } else if (b.size() >= 32 && Read32(b, 0) == 0x864AB572) {
    psf2 = true;
    const uint32_t header_size = Read32(b, 8);
    has_table = (Read32(b, 12) & 1) != 0;
    glyph_count = Read32(b, 16);
    glyph_bytes = Read32(b, 20);
    font.height = static_cast<int>(Read32(b, 24));
    const uint32_t width = Read32(b, 28);
    if (width == 0 || width > 8) {
      error = "font is " + std::to_string(width) + " pixels wide; only fonts up to 8 are taken";
      return std::nullopt;
    }
    if (header_size < 32 || header_size > b.size()) {
      error = "bad PSF2 header size";
      return std::nullopt;
    }
    data_at = header_size;
  } else {
    error = "not a PSF font";
    return std::nullopt;
  }
  if (font.height <= 0 || font.height > 32 || glyph_bytes != static_cast<size_t>(font.height) ||
      glyph_count == 0 || glyph_count > 65536) {
    error = "unexpected glyph size or count";
    return std::nullopt;
  }
  if (data_at + glyph_count * glyph_bytes > b.size()) {
    error = "font file is shorter than its glyphs";
    return std::nullopt;
  }
  for (size_t g = 0; g < glyph_count; ++g) {
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(data_at + g * glyph_bytes);
    font.glyphs.emplace_back(first, first + static_cast<std::ptrdiff_t>(glyph_bytes));
  }
  if (!has_table) {
    for (size_t g = 0; g < glyph_count && g < 256; ++g)
      AddMapping(font, static_cast<char32_t>(g), g);
    return font;
  }
  size_t pos = data_at + glyph_count * glyph_bytes;
  for (size_t g = 0; g < glyph_count && pos < b.size(); ++g) {
    bool in_sequence = false;
    if (!psf2) {
      while (pos + 1 < b.size()) {
        const uint16_t v = static_cast<uint16_t>(b[pos] | b[pos + 1] << 8);
        pos += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE)
          in_sequence = true;
        else if (!in_sequence)
          AddMapping(font, v, g);
      }
    } else {
      while (pos < b.size()) {
        const uint8_t c = b[pos];
        if (c == 0xFF) {
          ++pos;
          break;
        }
        if (c == 0xFE) {
          in_sequence = true;
          ++pos;
          continue;
        }
        const std::optional<char32_t> cp = DecodeUtf8(b, pos);
        if (!cp) {
          error = "malformed Unicode table";
          return std::nullopt;
        }
        if (!in_sequence) AddMapping(font, *cp, g);
      }
    }
  }
  return font;
}

std::optional<PsfFont> LoadPsfFont(const std::string& path, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (file == nullptr) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int n = 0;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > kMaxFontBytes) break;
  }
  const bool failed = n < 0 || bytes.size() > kMaxFontBytes;
  gzclose(file);
  if (failed) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::optional<PsfFont> font = ParsePsfFont(bytes, error);
  if (!font) error = path + ": " + error;
  return font;
}

}  // namespace kova::tools

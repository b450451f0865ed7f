/*
 * Turns a PSF1 or PSF2 console font, gzip-compressed or plain, into glyph bitmaps and a map from
 * Unicode code points to glyph indexes. LoadPsfFont reads the whole file into memory and hands the
 * bytes to ParsePsfFont, which picks the format by its first bytes, checks the header against the
 * data size and copies the glyphs. If the font has a Unicode table, ReadPsf1Table or ReadPsf2Table
 * then fills the map that Find searches. A failure gives no font and leaves a message in the
 * caller's error string.
 */
#include "platform/pc/psf_font.h"

#include <zlib.h>

namespace pc {
namespace {

constexpr size_t kPsf1HeaderSize = 4;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr size_t kPsf2HeaderSize = 32;
constexpr size_t kPsf2HeaderSizeOffset = 8;
constexpr size_t kPsf2FlagsOffset = 12;
constexpr size_t kPsf2CountOffset = 16;
constexpr size_t kPsf2GlyphSizeOffset = 20;
constexpr size_t kPsf2HeightOffset = 24;
constexpr size_t kPsf2WidthOffset = 28;
constexpr uint32_t kPsf2FlagHasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

// Bounds on header values, checked before they are multiplied: 65536 glyphs of 4096 bytes make
// 2^28, which fits even a 32-bit size_t.
constexpr size_t kMaxGlyphs = 65536;
constexpr size_t kMaxGlyphBytes = 4096;
constexpr size_t kMaxFontFileBytes = 4 * 1024 * 1024;

// Little-endian, with no bounds check: the caller must know that offset + 3 lies inside data.
// ParsePsfFont calls it only once 32 bytes are known to be present.
uint32_t Read32(const std::vector<uint8_t>& data, size_t offset) {
  return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
         (static_cast<uint32_t>(data[offset + 2]) << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
}

// Decodes one UTF-8 character at data[pos] and advances pos past it; nothing (pos past the lead byte) for
// a malformed one.
std::optional<char32_t> DecodeUtf8(const std::vector<uint8_t>& data, size_t& pos) {
  // The caller guarantees pos < data.size().
  const uint8_t lead = data[pos++];
  const int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
  if (extra < 0) return std::nullopt;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
  // bytes. E2 98 BA gives 0x2, then 0x98, then 0x263A.
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so a separator right after a cut-off character is still
    // seen by ReadPsf2Table and the glyph count stays in step.
    if (pos >= data.size() || (data[pos] & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (data[pos++] & 0x3F);
  }
  return value;
}

void ReadPsf1Table(const std::vector<uint8_t>& data, size_t pos, PsfFont& font) {
  size_t glyph = 0;
  bool in_sequence = false;
  // The first test skips an odd last byte; the second keeps every stored index below
  // glyphs.size(), which Find relies on when it indexes glyphs.
  for (; pos + 1 < data.size() && glyph < font.glyphs.size(); pos += 2) {
    const uint16_t value = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    if (value == kPsf1Separator) {
      ++glyph;
      in_sequence = false;
    } else if (value == kPsf1SequenceStart) {
      // What follows, up to the separator, are sequences of several code points for one glyph.
      // They cannot be keyed by a single code point, so they are passed over.
      in_sequence = true;
    } else if (!in_sequence) {
      font.glyph_of.emplace(value, glyph);
    }
  }
}

void ReadPsf2Table(const std::vector<uint8_t>& data, size_t pos, PsfFont& font) {
  size_t glyph = 0;
  bool in_sequence = false;
  while (pos < data.size() && glyph < font.glyphs.size()) {
    const uint8_t byte = data[pos];
    // FFh and FEh never occur in UTF-8, so both markers can be tested before decoding.
    if (byte == kPsf2Separator) {
      ++glyph;
      in_sequence = false;
      ++pos;
    } else if (byte == kPsf2SequenceStart) {
      in_sequence = true;
      // Decoding also runs inside a sequence, because it is what moves pos forward. It consumes at
      // least one byte even for malformed input, so the loop ends.
      ++pos;
    } else if (const std::optional<char32_t> value = DecodeUtf8(data, pos); value && !in_sequence) {
      font.glyph_of.emplace(*value, glyph);
    }
  }
}

}  // namespace

// The pointer refers into glyphs, so it lasts only as long as this font and its unchanged glyph
// list; null if the font has no such character.
const std::vector<uint8_t>* PsfFont::Find(char32_t code_point) const {
  const auto it = glyph_of.find(code_point);
  return it == glyph_of.end() ? nullptr : &glyphs[it->second];
}

std::optional<PsfFont> ParsePsfFont(const std::vector<uint8_t>& data, std::string& error) {
  PsfFont font;
  size_t glyph_count = 0, glyph_bytes = 0, glyph_offset = 0;
  bool psf2 = false;
  if (data.size() >= kPsf1HeaderSize && data[0] == 0x36 && data[1] == 0x04) {
    const uint8_t mode = data[2];
    glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
    font.has_unicode_table = (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
    // One header byte serves as both height and glyph size, since a row 8 pixels wide takes one
    // byte.
    glyph_bytes = data[3];
    font.height = data[3];
    font.width = 8;
    glyph_offset = kPsf1HeaderSize;
  } else if (data.size() >= kPsf2HeaderSize && Read32(data, 0) == kPsf2Magic) {
    psf2 = true;
    glyph_offset = Read32(data, kPsf2HeaderSizeOffset);
    font.has_unicode_table = (Read32(data, kPsf2FlagsOffset) & kPsf2FlagHasTable) != 0;
    glyph_count = Read32(data, kPsf2CountOffset);
    glyph_bytes = Read32(data, kPsf2GlyphSizeOffset);
    const uint32_t height = Read32(data, kPsf2HeightOffset), width = Read32(data, kPsf2WidthOffset);
    // Height and width are checked while still unsigned 32-bit, so the conversions to int below
    // cannot overflow. A glyph offset under 32 would point into the header itself.
    if (glyph_offset < kPsf2HeaderSize || height > kMaxGlyphBytes || width > kMaxGlyphBytes * 8) {
      error = "bad PSF2 header";
      return std::nullopt;
    }
    font.height = static_cast<int>(height);
    font.width = static_cast<int>(width);
  } else {
    error = "not a PSF console font";
    return std::nullopt;
  }
  // Rows are padded to whole bytes: a width of 9 needs 2 bytes per row.
  const size_t row_bytes = (static_cast<size_t>(font.width) + 7) / 8;
  if (font.height == 0 || font.width == 0 || glyph_count == 0 || glyph_count > kMaxGlyphs ||
      glyph_bytes > kMaxGlyphBytes || glyph_bytes < row_bytes * static_cast<size_t>(font.height)) {
    error = "unexpected glyph size or count";
    return std::nullopt;
  }
  // The first test keeps the subtraction from wrapping below zero; the size limits above keep the
  // product from overflowing.
  if (glyph_offset > data.size() || glyph_count * glyph_bytes > data.size() - glyph_offset) {
    error = "truncated glyph data";
    return std::nullopt;
  }
  font.glyphs.reserve(glyph_count);
  for (size_t g = 0; g < glyph_count; ++g) {
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(glyph_offset + g * glyph_bytes);
    font.glyphs.emplace_back(first, first + static_cast<std::ptrdiff_t>(glyph_bytes));
  }
  if (font.has_unicode_table) {
    // The Unicode table starts right after the last glyph and runs to the end of the data.
    const size_t table = glyph_offset + glyph_count * glyph_bytes;
    if (psf2) {
      ReadPsf2Table(data, table, font);
    } else {
      ReadPsf1Table(data, table, font);
    }
  }
  return font;
}

std::optional<PsfFont> LoadPsfFont(const std::string& path, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");  // also reads a file that is not compressed
  if (file == nullptr) {
    error = path + ": cannot open";
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  uint8_t chunk[16384];
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      gzclose(file);
      error = path + ": cannot read (damaged compressed data)";
      return std::nullopt;
    }
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
    // The limit applies to the decompressed size and is checked after each chunk, so a small file
    // that expands enormously is stopped at most one chunk past it.
    if (data.size() > kMaxFontFileBytes) {
      gzclose(file);
      error = path + ": too large for a console font";
      return std::nullopt;
    }
  }
  gzclose(file);
  std::optional<PsfFont> font = ParsePsfFont(data, error);
  if (!font) error = path + ": " + error;
  return font;
}

}  // namespace pc

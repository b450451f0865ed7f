// Reader of the Linux console font files (PC Screen Font, versions 1 and 2, gzip-compressed or not) as
// Debian ships them in /usr/share/consolefonts. Only fonts 8 pixels wide or narrower are taken: each glyph
// row is then one byte, most significant bit = leftmost pixel.
//
// PSF1 header (4 bytes):  0 magic 36h 04h | 2 mode (bit 0: 512 glyphs, bits 1-2: Unicode table) |
//                         3 bytes per glyph (= height)
// PSF2 header (32 bytes): 0 magic 72h B5h 4Ah 86h | 4 version | 8 header size | 12 flags (bit 0: Unicode
//                         table) | 16 glyph count | 20 bytes per glyph | 24 height | 28 width
// Unicode table (after the glyphs), one entry per glyph: PSF1 16-bit code points ended by FFFFh, FFFEh
// starting sequences; PSF2 UTF-8 code points ended by FFh, FEh starting sequences. Sequences are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kova::tools {

struct PsfFont {
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // each `height` rows
  std::map<char32_t, size_t> glyph_of;       // Unicode code point -> glyph index

  // The rows of the glyph for a code point, or nothing when the font has none.
  const std::vector<uint8_t>* Find(char32_t code_point) const;
};

// Parses font bytes (already decompressed).
std::optional<PsfFont> ParsePsfFont(const std::vector<uint8_t>& bytes, std::string& error);

// Reads a .psf or .psf.gz file.
std::optional<PsfFont> LoadPsfFont(const std::string& path, std::string& error);

}  // namespace kova::tools

// Reader of the Linux console font files (PC Screen Font, versions 1 and 2, gzip-compressed or plain) as
// Debian ships them in /usr/share/consolefonts (package console-setup-linux). The ROM fonts of the stand-in
// PC and the toolkit's data generator both read their fonts through it.
//
// PSF1 header (4 bytes):  0 magic 36h 04h | 2 mode (bit 0: 512 glyphs, bit 1: Unicode table, bit 2: the
//                         table holds sequences) | 3 bytes per glyph (= height; 8 pixels wide)
// PSF2 header (32 bytes, 32-bit little-endian words): 0 magic 72h B5h 4Ah 86h | 4 version | 8 header size
//                         | 12 flags (bit 0: Unicode table) | 16 glyph count | 20 bytes per glyph
//                         | 24 height | 28 width
// Glyphs follow the header: `height` rows of (width + 7) / 8 bytes, most significant bit leftmost.
// Unicode table (after the glyphs), one entry per glyph: PSF1 16-bit code points ended by FFFFh, FFFEh
// starting sequences; PSF2 UTF-8 code points ended by FFh, FEh starting sequences. Sequences (a character
// with combining marks) are skipped; so are malformed UTF-8 bytes. A table cut short maps the glyphs it
// reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct PsfFont {
  int width = 0;
  int height = 0;
  bool has_unicode_table = false;
  std::vector<std::vector<uint8_t>> glyphs;  // each the glyph's bytes, top row first
  // The glyph of each single code point the table names (its first glyph when it names one twice); empty
  // without a table.
  std::map<char32_t, size_t> glyph_of;

  // The bytes of the glyph for a code point, or nullptr when the table names none.
  const std::vector<uint8_t>* Find(char32_t code_point) const;
};

// Parses font bytes (already decompressed). Nothing, with a message, for a file that is not a PSF font or
// whose header or glyphs do not hold together.
std::optional<PsfFont> ParsePsfFont(const std::vector<uint8_t>& bytes, std::string& error);

// Reads and parses a .psf or .psf.gz file (at most 4 MB decompressed); the message names the file.
std::optional<PsfFont> LoadPsfFont(const std::string& path, std::string& error);

}  // namespace pc

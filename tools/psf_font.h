// The console fonts the generator draws with, read through the stand-in PC's font reader
// (platform/pc/psf_font.h, which describes the file format). The generator takes fonts 8 pixels wide or
// narrower only: each glyph row is then one byte, most significant bit = leftmost pixel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pc/psf_font.h"

namespace kova::tools {

using PsfFont = pc::PsfFont;

// Parses font bytes (already decompressed). A font without a Unicode table maps its first 256 glyphs to
// the code points 0-255.
std::optional<PsfFont> ParsePsfFont(const std::vector<uint8_t>& bytes, std::string& error);

// Reads a .psf or .psf.gz file.
std::optional<PsfFont> LoadPsfFont(const std::string& path, std::string& error);

}  // namespace kova::tools

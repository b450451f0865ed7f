/*
 * Wraps the PC font reader: both entry points pass its result through Narrow, which hands on a
 * failure with its error text and otherwise enforces the one-byte-per-row layout.
 */
#include "psf_font.h"

namespace kova::tools {
namespace {

std::optional<PsfFont> Narrow(std::optional<PsfFont> font, std::string& error) {
  if (!font) return font;
  // One byte per row means that a glyph has as many bytes as rows; a 9-pixel font would need two
  // per row.
  if (font->width > 8 || font->glyphs[0].size() != static_cast<size_t>(font->height)) {
    error = "font is " + std::to_string(font->width) + " pixels wide; only fonts up to 8 are taken";
    return std::nullopt;
  }
  if (font->height > 32) {
    error = "glyphs are " + std::to_string(font->height) + " rows high; only fonts up to 32 are taken";
    return std::nullopt;
  }
  if (!font->has_unicode_table) {
    for (size_t g = 0; g < font->glyphs.size() && g < 256; ++g)
      font->glyph_of.emplace(static_cast<char32_t>(g), g);
  }
  return font;
}

}  // namespace

std::optional<PsfFont> ParsePsfFont(const std::vector<uint8_t>& bytes, std::string& error) {
  return Narrow(pc::ParsePsfFont(bytes, error), error);
}

std::optional<PsfFont> LoadPsfFont(const std::string& path, std::string& error) {
  std::optional<PsfFont> font = Narrow(pc::LoadPsfFont(path, error), error);
  // The reader's message may already start with the path, which is then not added twice.
  if (!font && error.rfind(path, 0) != 0) error = path + ": " + error;
  return font;
}

}  // namespace kova::tools

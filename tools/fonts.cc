/*
 * Loads the six console fonts through a table that pairs each field with its file name.
 */
#include "data_set.h"

namespace kova::tools {

std::optional<Fonts> LoadFonts(const SourceDirs& dirs, std::string& error) {
  Fonts fonts;
  const std::pair<PsfFont*, const char*> wanted[] = {
      {&fonts.vga8, "Uni2-VGA8.psf.gz"},
      {&fonts.vga14, "Uni2-VGA14.psf.gz"},
      {&fonts.terminus14, "Uni2-Terminus14.psf.gz"},
      {&fonts.terminus_bold14, "Uni2-TerminusBold14.psf.gz"},
      {&fonts.fixed14, "Uni2-Fixed14.psf.gz"},
      {&fonts.vga16, "Uni2-VGA16.psf.gz"},
  };
  for (const auto& [font, name] : wanted) {
    std::optional<PsfFont> loaded = LoadPsfFont(dirs.console_fonts + "/" + name, error);
    // The first failure ends the load, so the caller gets all the fonts or none.
    if (!loaded) return std::nullopt;
    *font = std::move(*loaded);
  }
  return fonts;
}

}  // namespace kova::tools

// Everything the generator writes: the kernel's font file, its icons, the demo's icons and pictures and the
// sample INI file, each made in memory first so that the tests can compare the files with what was meant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image.h"
#include "psf_font.h"

namespace kova::tools {

// Where the freely licensed sources are installed (Debian packages console-setup-linux and
// tango-icon-theme).
struct SourceDirs {
  std::string console_fonts = "/usr/share/consolefonts";
  std::string icon_theme = "/usr/share/icons/Tango/32x32";
};

enum class IconFormat { kKvih, kIco };

struct IconSpec {
  std::string file_name;  // as the kernel and the demo name it
  IconFormat format;
  IndexedImage image;
  std::string source;  // for the data-file notes
};

struct PictureSpec {
  std::string file_name;
  IndexedImage image;
  std::string source;
};

// The console fonts the generator uses, loaded once.
struct Fonts {
  PsfFont vga8, vga14, terminus14, terminus_bold14, fixed14, vga16;
};
std::optional<Fonts> LoadFonts(const SourceDirs& dirs, std::string& error);

std::optional<std::vector<IconSpec>> MakeIcons(const SourceDirs& dirs, std::string& error);
std::vector<PictureSpec> MakePictures(const Fonts& fonts);
std::string SampleIniText();
std::string DemoText();

// The lines as a DOS text file: each one ended by CR LF.
std::string DosTextLines(std::span<const char* const> lines);

}  // namespace kova::tools

// kova_datagen: writes the data files of the Kova kernel and its demonstration into one directory.
//
//   kova_datagen --out DIR [--fonts DIR] [--icons DIR] [--preview DIR]
//
// --fonts and --icons name the installed console fonts and the Tango 32x32 icon directory; --preview also
// writes pictures of the files no standard tool reads (the block-image icons as PPM, the font file as a
// PGM sheet of its four tables) for the contact sheet.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_set.h"
#include "font_file.h"
#include "icon_files.h"
#include "pcx_file.h"

namespace {

using namespace kova::tools;

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Written beside the target and renamed, so an interrupted build never leaves a short file.
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "kova_datagen: cannot write %s\n", temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::fprintf(stderr, "kova_datagen: cannot rename to %s: %s\n", path.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

std::vector<uint8_t> PortablePixmap(const IndexedImage& image) {
  const std::string header =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& c = KernelPaletteRgb()[image.At(x, y)];
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  }
  return out;
}

// The four tables side by side, each 16 x 16 glyphs with a one-pixel gap.
std::vector<uint8_t> FontSheet(const std::vector<uint8_t>& file) {
  const int cell_w = 9, table_w = 16 * cell_w + 8, width = 4 * table_w;
  const int height = 16 * 15;
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 96);
  for (size_t t = 0; t < kFontTables.size(); ++t) {
    const int h = kFontTables[t].height;
    for (int code = 0; code < 256; ++code) {
      const int ox = static_cast<int>(t) * table_w + (code % 16) * cell_w, oy = (code / 16) * 15;
      for (int row = 0; row < h; ++row) {
        const uint8_t bits = file[kFontTables[t].offset + static_cast<size_t>(code * h + row)];
        for (int bit = 0; bit < 8; ++bit)
          pixels[static_cast<size_t>((oy + row) * width + ox + bit)] = (bits >> (7 - bit) & 1) ? 0 : 255;
      }
    }
  }
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  SourceDirs dirs;
  std::string out_dir, preview_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--out" && has_value)
      out_dir = argv[++i];
    else if (arg == "--fonts" && has_value)
      dirs.console_fonts = argv[++i];
    else if (arg == "--icons" && has_value)
      dirs.icon_theme = argv[++i];
    else if (arg == "--preview" && has_value)
      preview_dir = argv[++i];
    else {
      std::fprintf(stderr, "usage: kova_datagen --out DIR [--fonts DIR] [--icons DIR] [--preview DIR]\n");
      return 2;
    }
  }
  if (out_dir.empty()) {
    std::fprintf(stderr, "kova_datagen: --out DIR is required\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (!preview_dir.empty()) std::filesystem::create_directories(preview_dir, ec);
  const std::filesystem::path out(out_dir), preview(preview_dir);

  std::string error;
  const std::optional<Fonts> fonts = LoadFonts(dirs, error);
  if (!fonts) {
    std::fprintf(stderr, "kova_datagen: %s\n", error.c_str());
    return 1;
  }
  std::string report;
  const std::vector<uint8_t> font_file =
      BuildFontFile({fonts->vga8, fonts->terminus14, fonts->fixed14, fonts->vga14}, report);
  bool ok = WriteFile(out / "KVSYS.FNT", font_file);
  if (!preview_dir.empty()) ok = WriteFile(preview / "KVSYS.FNT.pgm", FontSheet(font_file)) && ok;

  const std::optional<std::vector<IconSpec>> icons = MakeIcons(dirs, error);
  if (!icons) {
    std::fprintf(stderr, "kova_datagen: %s\n", error.c_str());
    return 1;
  }
  for (const IconSpec& icon : *icons) {
    const bool kvih = icon.format == IconFormat::kKvih;
    ok = WriteFile(out / icon.file_name, kvih ? EncodeKvih(icon.image) : EncodeIco(icon.image)) && ok;
    if (kvih && !preview_dir.empty())
      ok = WriteFile(preview / (icon.file_name + ".ppm"), PortablePixmap(icon.image)) && ok;
  }
  for (const PictureSpec& picture : MakePictures(*fonts))
    ok = WriteFile(out / picture.file_name, EncodePcx(picture.image)) && ok;
  const std::string ini = SampleIniText();
  ok = WriteFile(out / "KOVA.INI", std::vector<uint8_t>(ini.begin(), ini.end())) && ok;
  const std::string demo_text = DemoText();
  ok = WriteFile(out / "KOVA.TXT", std::vector<uint8_t>(demo_text.begin(), demo_text.end())) && ok;
  if (!ok) return 1;
  std::printf("kova_datagen: wrote the data files into %s\n%s", out_dir.c_str(), report.c_str());
  return 0;
}

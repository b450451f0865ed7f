/*
 * Reads a PNG in libpng's two simplified steps: the header gives the size, which is checked before
 * the pixel buffer is allocated and filled.
 */
#include "png_io.h"

#include <png.h>

#include <cstring>

namespace kova::tools {

std::optional<RgbaImage> ReadPng(const std::string& path, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return std::nullopt;
  }
  // Must precede PNG_IMAGE_SIZE, which computes the buffer size from the format.
  png.format = PNG_FORMAT_RGBA;
  // The limit caps the buffer at 4096 * 4096 * 4 bytes, 64 MiB.
  if (png.width == 0 || png.height == 0 || png.width > 4096 || png.height > 4096) {
    png_image_free(&png);
    error = path + ": unexpected picture size";
    return std::nullopt;
  }
  RgbaImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

}  // namespace kova::tools

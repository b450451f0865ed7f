#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace host {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
              std::string& error) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    error = "cannot write " + path + ": the picture has no pixels or the wrong number of them";
    return false;
  }
  std::vector<uint8_t> bytes(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    bytes[i * 3 + 0] = static_cast<uint8_t>(rgb[i] >> 16);
    bytes[i * 3 + 1] = static_cast<uint8_t>(rgb[i] >> 8);
    bytes[i * 3 + 2] = static_cast<uint8_t>(rgb[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // libpng removes the file itself when writing fails part way.
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * 3, nullptr) == 0) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace host

// PNG files through libpng: the generator reads the icon theme's pictures, the tests read what the
// standard tools extract.
#pragma once

#include <optional>
#include <string>

#include "image.h"

namespace kova::tools {

// Any PNG, converted to 8-bit RGBA.
std::optional<RgbaImage> ReadPng(const std::string& path, std::string& error);

}  // namespace kova::tools

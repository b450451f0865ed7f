// Screen snapshots as PNG files (8-bit RGB, written through libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes width x height pixels given row by row as 0x00RRGGBB. Returns false with a message naming the
// file when it cannot be written; a partly written file is removed.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb,
              std::string& error);

}  // namespace host

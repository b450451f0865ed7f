// kvview's icon view: an icon file ("kvIH" block image or 16-colour ICO) drawn by the kernel's DrawIcon
// on a cleared screen in the kernel palette.
#pragma once

#include <string>

namespace kvview {

// True for names ending in ".icn" or ".ico" (any case).
bool IsIconFile(const std::string& file);

// Switches to mode 12 with the kernel palette on a light grey screen and draws the icon with its top-left
// corner at (16, 16) and, beside it, four times enlarged, with its name, size and format underneath.
// False, with a one-line reason, when DrawIcon refuses the file.
bool ShowIconFile(const std::string& file, std::string& message);

}  // namespace kvview

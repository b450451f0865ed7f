// kvview --fonts: the toolkit's test screen. The four fonts of KVSYS.FNT and the three ROM fonts, every
// icon of the data directory, gauges, the 3-D panels and frames, and the three pointer shapes.
#pragma once

#include <string>

namespace kvview {

// Draws the test screen from the data directory (KVSYS.FNT and the icons) in mode 12 with the kernel
// palette. Returns false with a message when the directory has no font file (the screen is still drawn,
// with the ROM fonts in place of the file's).
bool ShowTestScreen(const std::string& data_directory, std::string& message);

}  // namespace kvview

// kvview's viewer: shows 16-colour PCX pictures one at a time in mode 12h and moves between them with the
// keyboard.
#pragma once

#include <string>
#include <vector>

namespace kvview {

// Shows one picture on a cleared mode-12h screen: the palette from the file's 16-colour palette (attribute
// registers 0-15 to 0-15, the DAC from the header's 48 bytes, 8-bit to 6-bit), the picture at the origin
// its header gives, clipped to the screen. Returns false, with a one-line reason in `message`, when the
// file cannot be shown or its data end early (what was decoded stays on the screen).
bool ShowPictureFile(const std::string& file, std::string& message);

// The viewer's loop: shows files[0] (an icon file, "*.icn" or "*.ico", in the icon view of icon_viewer.h);
// Space or Right shows the next file, Left the previous one, Esc ends. A file that cannot be shown gets its
// message on the bottom line of the screen and on the standard error, and the viewer goes on. Leaves the
// screen in text mode. Returns the exit status: 0 when at least one of the files it came to was shown, 1
// when none was.
int RunViewer(const std::vector<std::string>& files);

// Waits for Esc, then leaves the screen in text mode. Returns the exit status (0).
int WaitForEsc();

}  // namespace kvview

// The host side of the stand-in PC: what a host (the SDL2 window or the headless runner) reads from the
// machine to show it, and how it feeds input in. Nothing above the platform includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// A host. The machine calls Poll whenever the program polls for input or time (a keyboard status or read,
// a mouse state query, a read of the BIOS tick count): the host delivers pending input, presents the
// picture when it changed, and, when there was nothing new, pauses briefly (the window host waits about
// 1 ms for an event; the headless host advances its virtual clock) so that a polling program never
// burns a core.
class HostLink {
 public:
  virtual ~HostLink() = default;
  virtual void Poll() = 0;
  // A note string of the sound player ("L48N62L48N52"); the window host plays it, the headless host
  // records it.
  virtual void PlayNotes(std::string_view notes) = 0;
};

// Installs the host (nullptr: none; polls then do nothing, as for a unit test driving the machine).
void SetHost(HostLink* host);

// The visible screen. Width and height follow the current mode: 640 x 480 for BIOS mode 12h (the
// language's screen mode 12), 640 x 350 for BIOS mode 10h (screen mode 9), 640 x 400 for text mode 3
// (screen mode 0, 80 x 25 cells of 8 x 16).
int ScreenWidth();
int ScreenHeight();
// The pixel's 4-bit value from the planes (before the attribute palette), 0..15; what expect-pixel checks.
uint8_t PixelAttribute(int x, int y);
// The whole visible screen as 0x00RRGGBB through the attribute palette and the DAC, row by row.
void RenderScreen(std::vector<uint32_t>& rgb);
// The screen colour (0x00RRGGBB) that the 4-bit pixel value shows through the attribute palette and the
// DAC (for the host's pointer, which the driver draws as pixel values).
uint32_t PixelColour(uint8_t value);
// Grows by one whenever anything visible may have changed (video memory, palette, DAC, mode, pointer).
uint64_t ScreenGeneration();

// Keyboard: a key press as the BIOS would store it (scan code, character); dropped when the buffer (16
// words, one kept free: 15 keys) is full. The Alt, Shift and Ctrl states are the keyboard flags at 0040:0017
// (and 0040:0018).
void KeyboardPress(uint8_t scan_code, uint8_t character);
void KeyboardSetAlt(bool down);
void KeyboardSetShift(bool down);
void KeyboardSetCtrl(bool down);

// Mouse: the host's pointer position in screen pixels and its buttons (bit 0 left, bit 1 right).
void MouseMotion(int x, int y);
void MouseButtons(int buttons);

// The pointer as the mouse driver would draw it: hidden while the driver's hide count is above 0.
struct PointerView {
  bool visible = false;
  int x = 0, y = 0;            // position (the hot spot)
  int hot_x = 0, hot_y = 0;    // hot spot inside the 16 x 16 shape
  uint16_t screen_mask[16]{};  // AND mask, bit 15 leftmost
  uint16_t cursor_mask[16]{};  // XOR mask
};
PointerView Pointer();

// The machine starts in text mode with empty memory; Reset brings it back there (tests).
void ResetMachine();

// Start-up check for the hosts: loads the video ROM's character sets from the console fonts. False with a
// one-line message (naming the font file and the package that provides it) when one cannot be read; the
// machine still runs, with blank glyphs for that font.
bool InitMachine(std::string& error);

}  // namespace pc

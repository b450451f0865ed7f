// The kernel's decorations and small utilities: 3-D panels, etched boxes, control frames, the work-area
// fill, a percentage gauge, the date-text repair and the wait for a key (or Esc to quit). They hide the
// pointer while they draw. Colours: -1 = the default named with each routine.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

inline constexpr int16_t kGaugeNoTotal = 11;

// A panel (x, y)-(x + width, y + height) filled in colour (-1: White, written back), raised (style 0:
// light BrightWhite top and left, dark Gray bottom and right) or sunken (-1: the other way round). outline
// -1: a raised panel gets an Outlinecolr frame with its edges one pixel inside; a sunken one its frame one
// pixel inside and the edges on the rectangle. Returns the pending error number (normally 0).
int16_t Panel3D(int16_t& x, int16_t& y, int16_t& width, int16_t& height, int16_t& style, int16_t& outline,
                int32_t& colour);

// The rectangle in the dark colour (-1: Gray), then one pixel right and down in the light one (-1:
// BrightWhite). Returns the pending error number.
int16_t EtchedBox(int16_t& x, int16_t& y, int16_t& width, int16_t& height, int32_t& light, int32_t& dark);

// colour := FaceColour; a filled rectangle in it with an Outlinecolr frame; style 1 adds Outlinecolr lines
// one pixel inside along the top and left (flat sunken), style 0 BrightWhite lines along the top and left
// and Gray ones along the bottom and right (raised). Other styles draw nothing. Returns 0.
int16_t ControlFrame(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& style, int16_t& unused1,
                     int32_t& colour, int16_t& unused2);

// colour := Workspacecolr; fills (x1 + 1, y1 + 20)-(x2 - 1, y2 - 1), the client area below a 20-pixel title
// bar. Returns the pending error number.
int16_t FillWorkArea(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& unused, int32_t& colour);

// A bar 28 pixels high at (x, y), width wide, filled done / total of the way in the foreground part of
// bar_colours over its background part, with the percentage centred on it (in the background part of
// text_colours up to 50 %, the foreground part above). outline -1 frames it. 11 (nothing drawn) when total
// is 0, else 0.
int16_t Gauge(int16_t& x, int16_t& y, int16_t& width, double& done, double& total, int32_t& text_colours,
              int32_t& bar_colours, int16_t& outline);

// A date MM-DD-YY repaired in place (fields compared as text): empty becomes today; a month above "12"
// becomes "12" and below "01" today's month; a day above "31" becomes "31" and below "01" today's day; a
// blank year becomes today's. Returns the text.
std::string FixDateText(std::string& text);
// The same against a given today ("MM-DD-YY").
std::string FixDateText(std::string& text, const std::string& today);

// Drops a waiting key, waits for the mouse buttons to be released, then for a key: Esc switches to text
// mode with a clear screen and ends the program (status 0); any other key returns.
void WaitKeyOrQuit();

}  // namespace kova

// The general graphics services of the 16-colour modes, on the VGA model through gui/hw and the bus:
// switching between text and graphics modes with a clear, patterned lines and boxes, circles, arcs and
// ellipses with an aspect ratio, flood fill, and copying a screen rectangle into a block image and back.
//
// Pixels are drawn combined by the write operation that VgaSetWriteOp set (replace, AND, OR, XOR), and
// only inside the visible screen (640 x 480 in mode 12, 640 x 350 in mode 9; nothing in text mode), so the
// off-screen video memory below the picture is never touched.
//
// Block image (an array of 16-bit words; bytes packed little-endian from word 2 on):
//   word 0   width in pixels
//   word 1   height in rows
//   then     each row as four plane rows (planes 0, 1, 2, 3), each (width + 7) / 8 bytes, bit 7 of a byte
//            = leftmost pixel; the bits past the width are 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::gfx {

// Screen modes as the kernel numbers them: 0 text (80 x 25), 9 (640 x 350), 12 (640 x 480). Switches
// through the video BIOS; clear = false keeps the video memory. False (nothing done) for other modes.
bool SwitchScreenMode(int16_t mode, bool clear);

// Rows of the visible graphics screen: 480, 350, or 0 in text mode.
int VisibleHeight();
inline constexpr int kScreenWidth = 640;

// The attribute (0-15) of a visible pixel; -1 outside the screen.
int ReadPixel(int x, int y);

// The write operation now set (0 replace, 1 AND, 2 OR, 3 XOR), from the function select register.
int16_t CurrentWriteOp();

// A line from (x1, y1) to (x2, y2), both ends included (the pixels of VgaLine). Bit 15 of style gives the
// first pixel, bit 14 the next, and so on round again; pixels whose bit is 0 are left as they are.
void PatternLine(int x1, int y1, int x2, int y2, int colour, uint16_t style = 0xFFFF);

// Outline of the rectangle: the top and bottom rows, then the left and right columns between them, so
// that no pixel is drawn twice; the style runs on from edge to edge.
void PatternBox(int x1, int y1, int x2, int y2, int colour, uint16_t style = 0xFFFF);

// The filled rectangle (either corner order).
void FilledBox(int x1, int y1, int x2, int y2, int colour);

// The aspect ratio that makes a circle round on the monitor: 1 in mode 12, 350 / 480 in mode 9.
double DefaultAspect();

// An ellipse or an arc of it around (cx, cy): with aspect <= 1 the horizontal radius is `radius` and the
// vertical one radius * aspect; above 1 the vertical radius is `radius` and the horizontal one radius /
// aspect. Angles are radians counted counter-clockwise from the right; the arc runs from start to end
// (through 0 when end < start). A negative angle also draws a line from the centre to that end of the arc.
// whole = true draws the whole ellipse and ignores the angles. Every pixel is drawn once.
void Ellipse(double cx, double cy, double radius, int colour, double start, double end, double aspect,
             bool whole);

// Fills the area around (x, y) bounded by pixels of the border colour (4-connected) with the fill colour.
// Nothing happens when (x, y) is outside the screen or has the border colour already.
void Paint(int x, int y, int fill, int border);

// Words a block image of width x height pixels needs.
size_t ImageWords(int width, int height);

// Copies the rectangle (either corner order, cut to the screen) into image, which grows when it is too
// small. Nothing is copied when the rectangle lies wholly outside the screen (image untouched).
void GetImage(int x1, int y1, int x2, int y2, std::vector<int16_t>& image);

enum class PutMode { kPset = 0, kPreset = 1, kAnd = 2, kOr = 3, kXor = 4 };

// Puts a block image with its top-left corner at (x, y): pset copies it, preset copies it inverted, and,
// or and xor combine it with the screen. Pixels outside the screen are cut. False (nothing drawn) when the
// image's width or height is not positive or the array is too short for them. The write operation set
// before the call is set again afterwards.
bool PutImage(int x, int y, const std::vector<int16_t>& image, PutMode mode);

}  // namespace kova::gfx

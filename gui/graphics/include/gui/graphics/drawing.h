// The drawing primitives every window and control uses. Arguments are the caller's variables; the one-shot
// modifiers (LineStyle, WriteOp of graphics_state.h, a box's fill flag) apply to the next call only and
// are reset by it. Every routine hides the pointer before drawing and shows it after, unless HideMouseHeld
// says the caller did. Colours are attributes 0-15.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kova {

// Straight line; WriteOp 1-3 draw it with VgaLine in AND, OR or XOR, otherwise the patterned line service
// draws it with LineStyle. Resets LineStyle to -1 and WriteOp to 0. Returns 0.
int16_t DrawLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour);

// fill = -1: filled rectangle, else the outline (in LineStyle); WriteOp 1-3 use VgaFillBox / VgaFrameBox.
// Resets LineStyle, WriteOp and fill (to 0). Returns 0.
int16_t DrawBox(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int32_t& colour, int16_t& fill);

// The same two on values, for drawing code that computes its corners: style is the LineStyle of this one
// call (-1 solid), filled chooses the filled rectangle.
void Line(int x1, int y1, int x2, int y2, int32_t colour, int16_t style = -1);
void Box(int x1, int y1, int x2, int y2, int32_t colour, bool filled, int16_t style = -1);

// Arc of the circle around (cx, cy) from start to end degrees (counter-clockwise from the right; a
// negative angle adds a radius line to that end). Circles are round on the monitor in either mode.
int16_t DrawArc(double& cx, double& cy, double& radius, int32_t& colour, double& start, double& end);
int16_t DrawCircle(double& cx, double& cy, double& radius, int32_t& colour);
// Ellipse with the given aspect ratio (vertical / horizontal radius; the larger one is `radius`).
int16_t DrawEllipse(double& cx, double& cy, double& radius, double& aspect, int32_t& colour);

// Fills outwards from (x, y) up to the border of pixels in the fill colour.
int16_t FloodFill(int16_t& x, int16_t& y, int32_t& colour);

// Copies the screen rectangle into image in the block-image layout (graphics_services.h); image grows
// when it is too small.
int16_t SaveImage(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, std::vector<int16_t>& image);

// Puts a saved image back: mode 0 pset, 1 preset, 2 and, 3 or, 4 xor; anything else draws nothing.
int16_t PutImage(int16_t& x, int16_t& y, const std::vector<int16_t>& image, int16_t& mode);

inline constexpr int16_t kPictureNotFound = 53;
inline constexpr int16_t kPictureCannotOpen = 54;

// Shows a PCX picture with its top-left corner at byte column x1 / 8 (pixel x1 rounded down to a multiple
// of 8) and row y1, cut to the rectangle (x1, y1)-(x2, y2). With border = -1 an outline one pixel outside
// the picture's place, (x1 / 8 * 8 - 1, y1 - 1)-(x2 + 1, y2 + 1), is drawn first in colour. Returns 0, 53
// when the file does not exist, 54 when it cannot be opened as a picture.
int16_t ShowPicture(std::string& file, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& border,
                    int32_t& colour);

// The desktop: the PCX picture `file` at the origin of its header (cut to the screen) when it exists and
// opens; otherwise, unless DeskTopcolr is -1, the whole screen filled with DeskTopcolr.
int16_t ShowDesktopPicture(std::string& file);

}  // namespace kova

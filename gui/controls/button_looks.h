// The looks of a command button: the face with its 3-D style, the press look, the released look and the
// latched look of a toggle button. The check box reuses the face for its box and the press look for its
// tracking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/control_records.h"
#include "gui/controls/control_turn.h"

namespace kova::controls {

struct ButtonColours {
  int32_t face = 7;
  int32_t text = 0;
};

// Face colour FaceColour and text black unless Colour (>= 1) gives text % 256 and face / 256.
ButtonColours CommandButtonColours(const ButtonRec& rec);

// Where and how big the face is drawn (the record's values, or the emphasised ones one pixel smaller).
struct FaceGeometry {
  int16_t x = 0, y = 0, width = 0, height = 0;
  Rect rect() const { return {x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height)}; }
};

// The face: fill, emphasis frame, border, the bevel, the caption or icon, the style. rec.IconFile is
// trimmed (and, when no such file exists, prefixed with IconPath) and written back.
void DrawButtonFace(ButtonRec& rec, const std::string& caption, const FaceGeometry& g, bool emphasis,
                    const ButtonColours& colours);

// The image under a pressed face, kept from the press look to the released look (between two calls for a
// scroll arrow, which returns while pressed).
struct PressMemory {
  std::vector<int16_t> image;
  Rect rect;
  bool pending = false;  // a ReturnAtOnce press is still drawn
  int16_t style = 0;
  int32_t face = 7;
};
PressMemory& Pressed();

// A button that returned while pressed (ReturnAtOnce) is drawn released by the next button call, whatever
// button that call is for.
void ReleasePendingPress();

// The press look on rect (latch 0 push, -1 toggle up; nothing for -2). Sets MousePressing -1.
void DrawPressLook(const Rect& rect, int16_t latch, int32_t face);
// The released look for latch (nothing for -2). Sets MousePressing 0. The ring just inside the outer
// bevel, where the press look drew its dark lines, gets back what the face has there: the second bevel of
// style 3, the plain face colour of the other styles.
void DrawReleasedLook(const Rect& rect, int16_t latch, int16_t style, int32_t face);

// One Update step of a toggle: -1 → latched look, Latch -2; -2 → Latch -1, normal look; 0 → nothing.
void UpdateStep(ButtonRec& rec, const Rect& rect, int32_t face);  // uses rec.Style

// Polls the mouse until the left button is released (true: released inside rect) or the pointer leaves
// rect (false).
bool TrackPress(const Rect& rect);

// The rounding of caption rows: to the nearest integer, halves to even.
int16_t NearestRow(double y);

}  // namespace kova::controls

// Where a list box's parts lie on the screen, and where its two thumbs go. c = CharWidth (8), h =
// CharHeight, W = VisibleWidth, R = VisibleRows:
//
//   text column col = the nearest integer to X / 8 + 1 (halves to even), X := col * 8 - 8
//   row k of the text at Y + 4 + (k - 1) * h
//   right edge x2 = X + c * W + 23, bottom y2 = Y + h * R + 8
//   vertical bar x2 - 19 .. x2, Y .. y2: up arrow (x2 - 19, Y), down arrow (x2 - 19, y2 - 19), track
//     Y + 20 .. y2 - 20
//   horizontal bar y2 .. y2 + 19, X - 4 .. x2 - 19: left arrow (X - 4, y2), right arrow (x2 - 38, y2), the
//     thumb moving over X + 16 .. x2 - 38
//   hot-spot rectangle X (X - 4 without vertical bar), Y, x2 (x2 - 19 without), y2 (y2 + 19 with HScroll)
//   text-area box (X - 4, Y)-(x2 - 19, y2); with HScroll down to y2 + 19 and, with a vertical bar, right to
//   x2
#pragma once

#include <cstdint>

#include "gui/controls/control_turn.h"
#include "gui/controls/list_box.h"

namespace kova::lists {

// The nearest integer, halves to even.
int RoundEven(double v);

struct ListGeometry {
  int col = 1;  // text column of the items (1-based)
  int x = 0, y = 0;
  int h = 16;
  int w = 1, rows = 1;
  int x2 = 0, y2 = 0;
  bool vbar = true, hbar = false;

  int RowY(int k) const { return y + 4 + (k - 1) * h; }
  int TextRight() const { return x + 8 * w - 1; }
  controls::Rect HotSpot() const;
  controls::Rect TextBox() const;  // the box that is filled and outlined
  controls::Rect RowArea() const;  // the text area a left press selects rows in (X - 4 .. x2 - 19, Y .. y2)
  controls::Rect HeaderBox() const;
  controls::Rect UpArrow() const { return Box(x2 - 19, y, x2, y + 19); }
  controls::Rect DownArrow() const { return Box(x2 - 19, y2 - 19, x2, y2); }
  controls::Rect VTrack() const { return Box(x2 - 19, y + 20, x2, y2 - 20); }
  controls::Rect LeftArrow() const { return Box(x - 4, y2, x + 15, y2 + 19); }
  controls::Rect RightArrow() const { return Box(x2 - 38, y2, x2 - 19, y2 + 19); }
  controls::Rect HTrack() const { return Box(x + 16, y2, x2 - 39, y2 + 19); }

  static controls::Rect Box(int a, int b, int c, int d) {
    return {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c),
            static_cast<int16_t>(d)};
  }
};

// X is rounded to its text column and written back.
ListGeometry ComputeGeometry(ListRec& rec, int char_height);

// The vertical thumb's first and last pixel rows for Current of ItemCount items.
struct ThumbSpan {
  int first = 0, last = 0;
  bool operator==(const ThumbSpan&) const = default;
};
ThumbSpan VerticalThumb(const ListGeometry& g, int32_t item_count, int32_t current);
// The horizontal thumb's first and last pixel columns for FirstColumn over an extent of `extent`
// characters.
ThumbSpan HorizontalThumb(const ListGeometry& g, int extent, int first_column);

}  // namespace kova::lists

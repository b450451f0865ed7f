/*
 * Turns a list record and a character height into pixel positions, and item counts and offsets
 * into the extents of the two scroll thumbs. ComputeGeometry comes first, since the rectangles and
 * both thumbs are derived from the ListGeometry it fills; after a change to the record's size or
 * place it has to run again.
 */
#include "list_geometry.h"

#include <algorithm>
#include <cmath>

namespace kova::lists {

int RoundEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

controls::Rect ListGeometry::HotSpot() const {
  const int left = vbar ? x : x - 4;
  const int right = vbar ? x2 : x2 - 19;
  const int bottom = hbar ? y2 + 19 : y2;
  return Box(left, y, right, bottom);
}

controls::Rect ListGeometry::TextBox() const {
  int right = x2 - 19, bottom = y2;
  if (hbar) {
    bottom = y2 + 19;
    if (vbar) right = x2;
  }
  return Box(x - 4, y, right, bottom);
}

controls::Rect ListGeometry::RowArea() const {
  return Box(x - 4, y, x2 - 20, y2 - 1);
}

controls::Rect ListGeometry::HeaderBox() const {
  return Box(x - 4, y - h - 4, x2 - 19, y);
}

ListGeometry ComputeGeometry(ListRec& rec, int char_height) {
  ListGeometry g;
  g.col = RoundEven(rec.X / 8.0 + 1);
  if (g.col < 1) g.col = 1;
  // X = 13 gives column 3 (from 2.625), so X becomes 16.
  rec.X = static_cast<int16_t>(g.col * 8 - 8);
  g.x = rec.X;
  g.y = rec.Y;
  g.h = char_height;
  g.w = rec.VisibleWidth;
  g.rows = std::max<int>(rec.VisibleRows, 1);
  g.x2 = g.x + 8 * g.w + 23;
  g.y2 = g.y + g.h * g.rows + 8;
  g.vbar = rec.NoVScroll != -1;
  g.hbar = rec.HScroll == -1;
  return g;
}

ThumbSpan VerticalThumb(const ListGeometry& g, int32_t item_count, int32_t current) {
  const int track = g.y2 - (g.y + 40);
  const double count = std::max<int32_t>(item_count, 1);
  // The thumb takes the visible share of the track: with a track of 200, 10 rows and 50 items, k
  // is 40 and the step per item is 160 / 50 = 3.2 pixels.
  int k = RoundEven(track / (count / g.rows));
  double step = 0;
  int e = 2;
  if (k < track) {
    step = (track - k) / count;
    e = 6;
  } else {
    k = track;
  }
  k = std::max(k, 0);
  const double p = (std::max<int32_t>(current, 1) - 1) * step;
  ThumbSpan t{RoundEven(g.y + 20 + p), RoundEven(g.y + 19 + k + p + e)};
  if (t.last > g.y2 - 19) t = {g.y2 - k - 24, g.y2 - 19};
  // A thumb never leaves its track, however short the track is.
  t.first = std::max(t.first, g.y + 20);
  return t;
}

ThumbSpan HorizontalThumb(const ListGeometry& g, int extent, int first_column) {
  const int track = g.x2 - g.x - 54;
  const int length = std::max(extent, 1);
  const double ratio = static_cast<double>(length) / g.w;
  int thumb = ratio > 1 ? RoundEven(track / ratio) : track;
  thumb = std::clamp(thumb, 1, std::max(track, 1));
  const double step = static_cast<double>(track) / length;
  int first = RoundEven(g.x + 16 + (first_column - 1) * step);
  // Holds the thumb's end at the track's end when the column or the minimum length of 1 would
  // carry it past.
  first = std::min(first, g.x + 16 + track - thumb);
  return {first, first + thumb};
}

}  // namespace kova::lists

// The stand-alone scroll bars: VScrollBar and HScrollBar edit a real value between Min and Max on the shared
// record TheScrollRec(), under the focus protocol of the other controls (control_records.h).
//
// ScrollRec, in its stored order (16-bit unless said; reals are 32-bit floating point):
//    1-9  common header (flag 9 is read at the end of each event)
//   10    reserved
//   11    X, 12 Y          top-left corner
//   13    VLength          length of a vertical bar
//   14    HLength          length of a horizontal bar
//   15    PageSize         real; the visible amount: not above 0 counts as 1, above Max as Max
//   16    Value            real; the current value
//   17    Min, 18 Max      real
//   19    SmallChange      real; the step of the arrows and the arrow keys
//   20    LargeChange      real; the step of PgUp / PgDn and of a press on the track
//
// A vertical bar of length L covers (X, Y)-(X + 19, Y + L): the up arrow at (X, Y), the down arrow at
// (X, Y + L - 19), the track from Y + 20 to Y + L - 20. A horizontal bar is the same along x.
//
// Results: -2 the value changed (the turn ends at every change); -3 a key the bar does not use (buffer
// emptied); -4 a right click while RightButtonEnds is -1; 0 display calls, Tab / Shift+Tab (focus moved,
// LastKey 9 / -15) and a click on another control.
#pragma once

#include <cstdint>

#include "gui/controls/control_records.h"

namespace kova {

struct ScrollRec {
  ControlHeader Header;
  int16_t Reserved10 = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t VLength = 0;
  int16_t HLength = 0;
  float PageSize = 0;
  float Value = 0;
  float Min = 0;
  float Max = 0;
  float SmallChange = 0;
  float LargeChange = 0;
};

ScrollRec& TheScrollRec();

// The end of every scroll-bar call: the header goes back to its defaults unless Keep is -1 (then only Keep
// goes back to 0). The other fields are the application's and are kept.
void FinishScrollCall(ScrollRec& rec);

int16_t VScrollBar();
int16_t HScrollBar();

// The thumb of a bar of length `length` for the record's values: its offset from the track start and its
// length, in pixels.
struct ThumbPlace {
  int offset = 0;
  int length = 0;
};
ThumbPlace ScrollThumb(const ScrollRec& rec, int length);

}  // namespace kova

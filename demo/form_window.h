// The windows of the demonstration (the main form, the information window): opened from a rectangle, a
// client style, a client colour and a title; popped or closed by their rectangle.
#pragma once

#include <cstdint>

#include "gui/kernel/window_table.h"

namespace kovademo {

struct FormWindow {
  kova::Rect16 rect;
  int16_t client_style = 0;  // 0 plain, -1 a raised 3-D client panel
  int32_t back_colour = 7;
  const char* title = "";
};

// Fills the shared window record (draggable, a close box, the thick frame, the title centred) and opens
// the window. Returns OpenWindow's status.
int16_t OpenFormWindow(const FormWindow& window);

// Pops the window at rect after it was dragged, leaving the screen as it was under it; the caller draws it
// again at MoveTarget (returned).
kova::Rect16 PopDraggedWindow(const kova::Rect16& rect);

// Closes the top window, which lies at rect.
void CloseFormWindow(const kova::Rect16& rect);

}  // namespace kovademo

// The main form: the window "Varneck GUI Demo" with its tool bar, buttons, edit field and combo box, check
// boxes, option buttons, picture box and picture list, and the focus loop that runs them.
#pragma once

#include <cstdint>

#include "demo_state.h"

namespace kovademo {

inline constexpr const char* kMainTitle = "Varneck GUI Demo";
inline constexpr const char* kToolbarLabel = "Toolbar with ICO icons!";

// Opens the main window at (FormX1, FormY1)-(FormX2, FormY2) and draws every row of the form in order,
// each control with a display call; then the focus goes to tab position 1. Returns OpenWindow's status
// (0 = the form is up).
int16_t DrawMainForm(DemoState& state);

// Lists the pictures, draws the form and runs the focus loop until the close box or the end button, then
// closes the window. Returns 0, or OpenWindow's status when the window could not be opened.
int16_t RunMainForm(DemoState& state);

}  // namespace kovademo

// The window life cycle: opening a window over the stack, closing the top one, the push and pop of the
// stack and the overflow box. The window state is in window_state.h, the decorations in window_frame.h;
// both come with this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gui/kernel/window_frame.h"
#include "gui/kernel/window_state.h"

namespace kova {

// Creates the window table (done by ReadIniFile): WindowCount 0, slot 0 the desktop with the rectangle 0
// and Fixed / NoMenuBox / NoTitleBar / BorderType -1 (nothing is ever redrawn for it), the other slots
// empty, no saved focus, no move. The shared WindowRec is left alone.
void CreateWindowTable();

// Opens the window described by TheWindowRec(): saves the screen under it, draws the client area, the frame
// and the title bar (active), after redrawing the covered window inactive. 0 = opened; 6 = seven windows
// are open (the overflow box is shown, the record is untouched); a screen-save status (7 a rectangle too
// small, 61 no storage, 67 no free level) when the screen under the window could not be saved: then nothing
// is opened and the covered window is active again.
int16_t OpenWindow();

// Closes the top window: restores the screen under it, frees its hot spots, and makes the window below
// active with its saved focus. If KeepFields is 0, the record's TitlePos is set to 0. Returns 0.
int16_t CloseWindow();

inline constexpr int16_t kStackPush = 0;
inline constexpr int16_t kStackPop = -1;

// direction 0 = push (make room for a new top window), -1 = pop (remove the top window); written back as
// 0. Returns 0, or for a push the screen-save status when the save failed (then WindowCount is unchanged).
int16_t StackWindow(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& direction);

// The overflow message box: caption and lines, shown as an error box with one "OK" button in font 1.
inline constexpr const char* kOverflowCaption = "Screen Overflow ERROR!";
std::array<std::string, 3> OverflowLines();

// The routine that shows the overflow box (the message box installs it; it opens its own window, which
// may take the eighth slot). Without one, the refusal signal is given instead.
using OverflowBoxHandler = void (*)(const std::string& caption, const std::array<std::string, 3>& lines);
void SetOverflowBoxHandler(OverflowBoxHandler handler);

}  // namespace kova

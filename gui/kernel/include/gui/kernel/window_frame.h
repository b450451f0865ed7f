// The window decorations the kernel draws: the thick frame, the title bar and the close box (geometry in
// window_state.h).
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// The thick frame: an Outlinecolr rectangle, four bands of width w in colour, the inner Outlinecolr
// rectangle and (for positive w) the corner marks at w + 20 from the corners. w 0: the outline only.
int16_t DrawFrame(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& width, int32_t& colour);

inline constexpr int16_t kTitleActive = 0;
inline constexpr int16_t kTitleInactive = -1;
inline constexpr int16_t kTitleActiveBarOnly = -2;

// The title bar of the top slot. state 0 active, -1 inactive, -2 active without clearing the bar's
// surroundings and without the close box, storing the trimmed title into the top slot.
int16_t DrawTitleBar(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& state, const std::string& title);

inline constexpr int16_t kMenuBoxDrawOnly = -1;

// The close box of the top slot's window at (x1, y1). request -1: draw it raised (request set to 0,
// answer 0). Otherwise the click: 0 = the pointer is not on the box; -2 = pressed and released on it;
// -1 = the press was dragged off it. The box is raised again before returning.
int16_t DrawMenuBox(int16_t& x1, int16_t& y1, int16_t& request);

// The title as the bar shows it: the trimmed title, or "NO Title" when it is empty.
const std::string& ShownTitle(const std::string& trimmed);

}  // namespace kova

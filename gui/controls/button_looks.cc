/*
 * Draws the resting, pressed and released looks of a button and polls the mouse while a press
 * lasts. DrawPressLook saves the inner face in the one PressMemory that Pressed() returns, and a
 * push button's DrawReleasedLook puts it back, so the release has to come before another press
 * look overwrites that image. A caller that leaves a button drawn pressed must itself fill in
 * style, face and pending, which ReleasePendingPress reads later. Toggles undo their latched look
 * from the screen instead.
 */
#include "button_looks.h"

#include <cmath>

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/icons.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/dos_services.h"
#include "gui/kernel/hot_spot.h"

namespace kova::controls {
namespace {

// A name of only spaces and tabs becomes empty, which keeps DrawButtonFace from putting IconPath
// in front of nothing.
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Expects the corners already moved one pixel inside the face's rect. Style 3 then lands on the
// ring that the press look darkens, which is why DrawReleasedLook repaints that ring by style.
void DrawStyle(int16_t style, int x1, int y1, int x2, int y2) {
  const int32_t light = LightColour(), shadow = ShadowColour();
  if (style == 1 || style == 2) {
    // An inner bevel three pixels further in: sunken is dark above and light below, raised the reverse.
    const int32_t first = style == 1 ? shadow : light;
    const int32_t second = style == 1 ? light : shadow;
    x1 += 3, y1 += 3, x2 -= 3, y2 -= 3;
    // The box colours all four edges, so the right and bottom lines must come after it to take the
    // second colour.
    Box(x1, y1, x2, y2, first, false);
    Line(x2, y1, x2, y2, second);
    Line(x1, y2, x2, y2, second);
  } else if (style == 3) {
    x1 += 1, y1 += 1, x2 -= 1, y2 -= 1;
    Box(x1, y1, x2, y2, light, false);
    Line(x2, y1 + 1, x2, y2, shadow);
    Line(x1 + 1, y2, x2, y2, shadow);
  }
}

}  // namespace

// Halves go to even only in the default floating-point rounding mode: 105.5 and 106.5 both give
// 106.
int16_t NearestRow(double y) {
  return static_cast<int16_t>(std::nearbyint(y));
}

ButtonColours CommandButtonColours(const ButtonRec& rec) {
  ButtonColours c;
  c.face = Config().FaceColour;
  c.text = Colours().Black;
  // An explicit Colour also wins over the greyed caption of a disabled button. For example, 1039
  // is 4 * 256 + 15: text 15 on face 4.
  if (rec.Colour >= 1) {
    c.text = rec.Colour % 256;
    c.face = rec.Colour / 256;
  } else if (rec.Header.Enabled == 0) {
    c.text = ShadowColour();  // a disabled button shows its caption greyed out
  }
  return c;
}

void DrawButtonFace(ButtonRec& rec, const std::string& caption, const FaceGeometry& g, bool emphasis,
                    const ButtonColours& colours) {
  const Rect r = g.rect();
  // The fill comes first because the border, bevel, caption and style are all painted over it. The
  // emphasis frame lies one pixel outside the rect, so this fill does not erase an old one.
  Box(r.x1, r.y1, r.x2, r.y2, colours.face, true);
  if (emphasis) Box(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, OutlineColour(), false);
  if (rec.Border == -1) Box(r.x1, r.y1, r.x2, r.y2, OutlineColour(), false);

  const int x1 = r.x1 + 1, y1 = r.y1 + 1, x2 = r.x2 - 1, y2 = r.y2 - 1;
  Line(x1, y1, x2, y1, LightColour());
  Line(x1, y1, x1, y2, LightColour());
  Line(x1 + 1, y2, x2, y2, ShadowColour());
  Line(x2, y1 + 1, x2, y2, ShadowColour());

  if (rec.IconFlag == -1) {
    rec.IconFile = Trimmed(rec.IconFile);
    if (!rec.IconFile.empty() && FileExists(rec.IconFile) == 0)
      rec.IconFile = Config().IconPath + rec.IconFile;
    std::string file = rec.IconFile;
    int16_t x = static_cast<int16_t>(g.x + rec.IconDX), y = static_cast<int16_t>(g.y + rec.IconDY);
    int16_t mode = rec.IconMode;
    // ICO icons are drawn pixel by pixel and leave hiding the pointer to their caller.
    HideMouse();
    DrawIcon(file, x, y, mode);
    ShowMouse();
  } else if (!caption.empty()) {
    const FontState& f = Fonts();
    const int w = static_cast<int>(caption.size()) * f.CharWidth;
    // Centres by character cells: five characters of width 8 on a face 80 wide start 20 pixels in.
    // A caption wider than the face gets a negative offset and starts left of it.
    int16_t x = static_cast<int16_t>(g.x + (g.width - w) / 2);
    int16_t y = NearestRow(g.y + (g.height - f.CharHeight) / 2.0 + 1);
    int16_t underline = rec.Underline;
    int32_t colour = PackTextColours(colours.text, colours.face);
    DrawText(x, y, caption, underline, colour);
  }
  DrawStyle(rec.Style, x1, y1, x2, y2);
}

PressMemory& Pressed() {
  static PressMemory memory;
  return memory;
}

void ReleasePendingPress() {
  PressMemory& memory = Pressed();
  if (!memory.pending) return;
  DrawReleasedLook(memory.rect, 0, memory.style, memory.face);
  memory.pending = false;
}

void DrawPressLook(const Rect& rect, int16_t latch, int32_t face) {
  if (latch != 0 && latch != -1) return;
  const int x1 = rect.x1 + 1, y1 = rect.y1 + 1, x2 = rect.x2 - 1, y2 = rect.y2 - 1;
  PressMemory& memory = Pressed();
  int16_t a = static_cast<int16_t>(x1 + 2), b = static_cast<int16_t>(y1 + 2);
  int16_t c = static_cast<int16_t>(x2 - 2), d = static_cast<int16_t>(y2 - 2);
  // The image must be saved before the dark lines and the shifted copy are drawn, since a push
  // button's release restores exactly these pixels.
  SaveImage(a, b, c, d, memory.image);
  memory.rect = rect;
  Controls().MousePressing = -1;

  Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, OutlineColour());
  Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, OutlineColour());
  Line(x1 + 2, y2 - 1, x2 - 1, y2 - 1, face);
  Line(x2 - 1, y1 + 2, x2 - 1, y2 - 1, face);

  int16_t px = static_cast<int16_t>(x1 + 3), py = static_cast<int16_t>(y1 + 3);
  int16_t mode = latch == 0 ? 0 : 1;  // pset; a toggle shows its face inverted (preset)
  PutImage(px, py, memory.image, mode);
  // The image moved one pixel right and down, leaving row y1 + 2 and column x1 + 2 uncovered; a
  // toggle fills them with a second dark line.
  if (latch == -1) {
    Line(x1 + 2, y1 + 2, x2 - 1, y1 + 2, OutlineColour());
    Line(x1 + 2, y1 + 2, x1 + 2, y2 - 1, OutlineColour());
  }
}

void DrawReleasedLook(const Rect& rect, int16_t latch, int16_t style, int32_t face) {
  // Cleared before the latch test, so even a call that draws nothing ends the pressing state.
  Controls().MousePressing = 0;
  if (latch != 0 && latch != -1) return;
  const int x1 = rect.x1 + 1, y1 = rect.y1 + 1, x2 = rect.x2 - 1, y2 = rect.y2 - 1;
  PressMemory& memory = Pressed();
  if (latch == 0) {
    if (!memory.image.empty()) {
      int16_t px = static_cast<int16_t>(x1 + 2), py = static_cast<int16_t>(y1 + 2), mode = 0;
      PutImage(px, py, memory.image, mode);
    }
  } else {
    // The latched look shows the face inverted and shifted: inverting it again gives its own colours.
    std::vector<int16_t> shifted;
    // The shifted face is read back from the screen, not from PressMemory, so a toggle can be
    // released long after other buttons have used that memory.
    int16_t a = static_cast<int16_t>(x1 + 3), b = static_cast<int16_t>(y1 + 3);
    int16_t c = static_cast<int16_t>(x2 - 1), d = static_cast<int16_t>(y2 - 1);
    SaveImage(a, b, c, d, shifted);
    int16_t mode = 1;
    PutImage(a, b, shifted, mode);
    int16_t px = static_cast<int16_t>(x1 + 2), py = static_cast<int16_t>(y1 + 2);
    mode = 1;
    PutImage(px, py, shifted, mode);
  }
  const int32_t light = style == 3 ? LightColour() : face;
  const int32_t shadow = style == 3 ? ShadowColour() : face;
  Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, light);
  Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, light);
  Line(x1 + 2, y2 - 1, x2 - 1, y2 - 1, shadow);
  Line(x2 - 1, y1 + 2, x2 - 1, y2 - 1, shadow);
  memory.pending = false;
}

void UpdateStep(ButtonRec& rec, const Rect& rect, int32_t face) {
  if (rec.Latch == -1) {
    DrawPressLook(rect, -1, face);
    rec.Latch = -2;
    // The press look has set MousePressing to -1, but an Update step has no mouse press behind it.
    Controls().MousePressing = 0;
  } else if (rec.Latch == -2) {
    rec.Latch = -1;
    // Passes -1 because the released look ignores the -2 that the record held until now.
    DrawReleasedLook(rect, -1, rec.Style, face);
  }
}

// Blocks until one of the two ends occurs. The position is tested before the button, so a release
// outside the rect counts as leaving it.
bool TrackPress(const Rect& rect) {
  for (;;) {
    const int16_t buttons = ReadMouse();
    if (!rect.Contains(HotSpots().MouseX, HotSpots().MouseY)) return false;
    if ((buttons & kLeftButton) == 0) return true;
  }
}

}  // namespace kova::controls

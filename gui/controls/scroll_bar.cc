// VScrollBar and HScrollBar: the bar, its two arrows and the thumb; arrows, track presses and keys step the
// value, and every change ends the turn with -2 so the application can follow the value.
#include "gui/controls/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "button_looks.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/control_turn.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/bios_services.h"
#include "gui/kernel/decorations.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

using controls::Rect;

constexpr int16_t kKeyUp = -72, kKeyDown = -80, kKeyLeft = -75, kKeyRight = -77;
constexpr int16_t kKeyPgUp = -73, kKeyPgDn = -81, kKeyHome = -71, kKeyEnd = -79;

// The bar's places along its axis (`along`) and across it, for either orientation.
struct BarGeometry {
  bool vertical = true;
  int x = 0, y = 0, length = 0;

  Rect rect() const {
    return vertical ? Rect{s(x), s(y), s(x + 19), s(y + length)} : Rect{s(x), s(y), s(x + length), s(y + 19)};
  }
  Rect first_arrow() const { return {s(x), s(y), s(x + kArrowSize), s(y + kArrowSize)}; }
  Rect second_arrow() const {
    return vertical ? Rect{s(x), s(y + length - 19), s(x + kArrowSize), s(y + length)}
                    : Rect{s(x + length - 19), s(y), s(x + length), s(y + kArrowSize)};
  }
  int track_start() const { return (vertical ? y : x) + 20; }
  int track_end() const { return (vertical ? y : x) + length - 20; }
  // The rectangle of the strip from a to b along the track, across the bar's full width.
  Rect strip(int a, int b) const {
    return vertical ? Rect{s(x), s(a), s(x + 19), s(b)} : Rect{s(a), s(y), s(b), s(y + 19)};
  }
  int along(int px, int py) const { return vertical ? py : px; }

  static int16_t s(int v) { return static_cast<int16_t>(v); }
};

BarGeometry GeometryOf(const ScrollRec& rec, bool vertical) {
  return {vertical, rec.X, rec.Y, vertical ? rec.VLength : rec.HLength};
}

// PageSize not above 0 counts as 1, above Max as Max (written back, as the routines clamp their records).
void ClampPageSize(ScrollRec& rec) {
  if (!(rec.PageSize > 0)) rec.PageSize = 1;
  if (rec.PageSize > rec.Max) rec.PageSize = rec.Max;
}

void DrawThumb(const ScrollRec& rec, const BarGeometry& g, bool focus) {
  const ThumbPlace t = ScrollThumb(rec, g.length);
  const int start = g.track_start(), end = g.track_end();
  const int top = start + t.offset, bottom = top + t.length;
  const int32_t track = Config().Scrollbarcolr;
  // The track beside the thumb, inside the bar's outline.
  if (top > start) {
    const Rect r = g.strip(start, top - 1);
    Box(r.x1 + (g.vertical ? 1 : 0), r.y1 + (g.vertical ? 0 : 1), r.x2 - (g.vertical ? 1 : 0),
        r.y2 - (g.vertical ? 0 : 1), track, true);
  }
  if (bottom < end) {
    const Rect r = g.strip(bottom + 1, end);
    Box(r.x1 + (g.vertical ? 1 : 0), r.y1 + (g.vertical ? 0 : 1), r.x2 - (g.vertical ? 1 : 0),
        r.y2 - (g.vertical ? 0 : 1), track, true);
  }
  const Rect r = g.strip(top, bottom);
  int16_t x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2, style = 0, unused1 = 0, unused2 = 0;
  int32_t colour = 0;
  ControlFrame(x1, y1, x2, y2, style, unused1, colour, unused2);
  if (focus)
    Box(r.x1 + 3, r.y1 + 3, r.x2 - 3, r.y2 - 3, controls::OutlineColour(), false, controls::kDottedStyle);
}

void EraseFocusMark(const ScrollRec& rec, const BarGeometry& g) {
  const ThumbPlace t = ScrollThumb(rec, g.length);
  const int top = g.track_start() + t.offset;
  const Rect r = g.strip(top, top + t.length);
  Box(r.x1 + 3, r.y1 + 3, r.x2 - 3, r.y2 - 3, Config().FaceColour, false);
}

void DrawArrows(const BarGeometry& g) {
  int16_t show = -1;
  const Rect a = g.first_arrow(), b = g.second_arrow();
  int16_t ax = a.x1, ay = a.y1, bx = b.x1, by = b.y1;
  if (g.vertical) {
    ScrollArrowUp(ax, ay, show);
    show = -1;
    ScrollArrowDown(bx, by, show);
  } else {
    ScrollArrowLeft(ax, ay, show);
    show = -1;
    ScrollArrowRight(bx, by, show);
  }
}

void DrawBar(const ScrollRec& rec, const BarGeometry& g) {
  const Rect r = g.rect();
  if (rec.Header.Enabled == 0) {
    Box(r.x1, r.y1, r.x2, r.y2, Config().ActDialogBoxcolr, true);
    return;
  }
  Box(r.x1, r.y1, r.x2, r.y2, Config().Scrollbarcolr, true);
  Box(r.x1, r.y1, r.x2, r.y2, controls::OutlineColour(), false);
  DrawArrows(g);
  DrawThumb(rec, g, false);
}

// One step, kept within Min..Max; true when the value changed.
bool Step(ScrollRec& rec, float delta) {
  const float before = rec.Value;
  float v = rec.Value + delta;
  if (delta < 0) v = std::max(v, rec.Min);
  if (delta > 0) v = std::min(v, rec.Max);
  rec.Value = v;
  return rec.Value != before;
}

bool SetTo(ScrollRec& rec, float v) {
  const float before = rec.Value;
  rec.Value = v;
  return rec.Value != before;
}

// Holds while the left button stays down inside `r`, for at most `ticks` ticks; true when it still is.
bool HeldInside(const Rect& r, int ticks) {
  const HotSpotState& hs = HotSpots();
  const int32_t start = BiosTicks();
  for (;;) {
    const int16_t buttons = controls::ReadMouse();
    if ((buttons & controls::kLeftButton) == 0 || !r.Contains(hs.MouseX, hs.MouseY)) return false;
    const int32_t now = BiosTicks();
    if (now - start >= ticks || now < start) return true;
  }
}

// An arrow shown pressed while its button is held across turns (the press memory of the button looks).
void PressArrow(const Rect& arrow) {
  controls::PressMemory& memory = controls::Pressed();
  if (memory.pending && memory.rect.x1 == arrow.x1 && memory.rect.y1 == arrow.y1) return;
  controls::ReleasePendingPress();
  controls::DrawPressLook(arrow, 0, Config().FaceColour);
  memory.pending = true;
  memory.style = 0;
  memory.face = Config().FaceColour;
}

// A press inside the bar: an arrow steps by SmallChange, the track by LargeChange towards the press, the
// thumb does nothing. Repeats every Mousewait ticks while held; true when the value changed.
bool HandlePress(ScrollRec& rec, const BarGeometry& g, bool focus) {
  const HotSpotState& hs = HotSpots();
  const int wait = std::max<int>(Config().Mousewait, 1);
  const Rect arrows[2] = {g.first_arrow(), g.second_arrow()};
  for (int i = 0; i < 2; ++i) {
    if (!arrows[i].Contains(hs.MouseX, hs.MouseY)) continue;
    PressArrow(arrows[i]);
    for (;;) {
      if (Step(rec, i == 0 ? -rec.SmallChange : rec.SmallChange)) {
        DrawThumb(rec, g, focus);
        // Still held after the repeat time: the arrow stays pressed and the next turn steps again.
        if (!HeldInside(arrows[i], wait)) controls::ReleasePendingPress();
        return true;
      }
      if (!HeldInside(arrows[i], wait)) break;
    }
    controls::ReleasePendingPress();
    WaitMouseRelease();
    return false;
  }
  controls::ReleasePendingPress();
  const int p = g.along(hs.MouseX, hs.MouseY);
  const ThumbPlace t = ScrollThumb(rec, g.length);
  const int top = g.track_start() + t.offset, bottom = top + t.length;
  if (p >= g.track_start() && p <= g.track_end() && (p < top || p > bottom)) {
    if (Step(rec, p < top ? -rec.LargeChange : rec.LargeChange)) {
      DrawThumb(rec, g, focus);
      HeldInside(g.rect(), wait);
      return true;
    }
  }
  WaitMouseRelease();
  return false;
}

class ScrollTurn : public controls::ControlTurn {
 public:
  ScrollTurn(ScrollRec& rec, const BarGeometry& g)
      : ControlTurn(rec.Header),
        rec_(rec),
        g_(g),
        focus_(rec.Header.FocusMark == -1),
        back_(g.vertical ? kKeyUp : kKeyLeft),
        forward_(g.vertical ? kKeyDown : kKeyRight) {}

 private:
  bool Owns(int x, int y) const override { return g_.rect().Contains(x, y); }
  std::optional<int16_t> Press() override {
    if (HandlePress(rec_, g_, focus_)) return kCtlActivated;
    return std::nullopt;
  }

  std::optional<int16_t> Key(int16_t key) override {
    bool changed = false;
    if (key == back_) {
      changed = Step(rec_, -rec_.SmallChange);
    } else if (key == forward_) {
      changed = Step(rec_, rec_.SmallChange);
    } else if (key == kKeyPgUp) {
      changed = Step(rec_, -rec_.LargeChange);
    } else if (key == kKeyPgDn) {
      changed = Step(rec_, rec_.LargeChange);
    } else if (key == kKeyHome) {
      changed = SetTo(rec_, rec_.Min);
    } else if (key == kKeyEnd) {
      changed = SetTo(rec_, rec_.Max);
    } else {
      FlushKeys();
      return kCtlKeyEnded;
    }
    if (!changed) return std::nullopt;
    DrawThumb(rec_, g_, focus_);
    return kCtlActivated;
  }

  // The thumb carries the focus mark: it is drawn with it when the turn begins.
  void Begin() override { DrawThumb(rec_, g_, focus_); }
  void ShowFocusMark(bool shown) override {
    if (!shown) EraseFocusMark(rec_, g_);
  }
  // An arrow held from the last turn is let go as soon as the left button is up or the turn ends.
  void NoLeftPress() override { controls::ReleasePendingPress(); }
  void Leave() override { controls::ReleasePendingPress(); }
  int16_t TabEnded(int16_t) override { return kCtlFocusMoved; }

  ScrollRec& rec_;
  const BarGeometry g_;
  const bool focus_;
  const int16_t back_, forward_;
};

int16_t ScrollBar(bool vertical) {
  ScrollRec& rec = TheScrollRec();
  Controls().ActiveControlKind = kNoControl;
  ClampPageSize(rec);
  const BarGeometry g = GeometryOf(rec, vertical);
  controls::PrepareHotSpot(g.rect(), rec.Header);
  int16_t result = 0;
  if (rec.Header.IsDisplayCall()) {
    if (rec.Header.Draw == -1) {
      DrawBar(rec, g);
    } else if (rec.Header.Update == -1 && rec.Header.Enabled != 0) {
      DrawThumb(rec, g, false);
    }
  } else {
    result = ScrollTurn(rec, g).Run();
  }
  FinishScrollCall(rec);
  controls::EndTurn();
  return result;
}

}  // namespace

ScrollRec& TheScrollRec() {
  static ScrollRec rec;
  return rec;
}

void FinishScrollCall(ScrollRec& rec) {
  if (rec.Header.Keep == 0) {
    ResetHeader(rec.Header);
  } else {
    rec.Header.Keep = 0;
  }
}

ThumbPlace ScrollThumb(const ScrollRec& rec, int length) {
  const int track = std::max(length - 40, 0);
  float page = rec.PageSize;
  if (!(page > 0)) page = 1;
  if (page > rec.Max) page = rec.Max;
  const double ratio = page > 0 ? static_cast<double>(rec.Max) / page : 0;
  // A bar whose Max leaves no page (Max not above 0) shows the thumb over the whole track.
  int t = ratio > 0 && std::isfinite(ratio) ? static_cast<int>(std::lround(track / ratio)) : track;
  t = std::min(std::max(t, 8), std::max(track, 0));
  const double range = static_cast<double>(rec.Max) - rec.Min;
  const double scale = range > 0 ? (track - t) / range : 0;
  long offset = std::lround((static_cast<double>(rec.Value) - rec.Min) * scale);
  // A value outside Min..Max keeps the thumb on the track.
  offset = std::clamp<long>(offset, 0, std::max(track - t, 0));
  return {static_cast<int>(offset), t};
}

int16_t VScrollBar() {
  return ScrollBar(true);
}
int16_t HScrollBar() {
  return ScrollBar(false);
}

}  // namespace kova

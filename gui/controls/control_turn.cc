#include "gui/controls/control_turn.h"

#include "gui/config/kernel_config.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/bios_services.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/mouse_services.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"

namespace kova::controls {

int16_t ReadMouse() {
  HotSpotState& hs = HotSpots();
  MouseGetState(hs.MouseX, hs.MouseY, hs.MouseButtons);
  return hs.MouseButtons;
}

int16_t TakeKey(int16_t peeked) {
  KbTake();
  Controls().LastKey = peeked;
  return peeked;
}

void WaitAltReleased() {
  // The flags are plain memory; the keyboard status call between the reads lets the release arrive.
  while (KbAltDown() != 0)
    KbPeek();
}

void WaitTicks(int ticks) {
  const int32_t start = BiosTicks();
  // The counter wraps at midnight; a negative difference counts as time passed.
  for (;;) {
    const int32_t now = BiosTicks();
    if (now - start >= ticks || now < start) return;
  }
}

void PrepareHotSpot(const Rect& r, const ControlHeader& header) {
  HotSpotState& hs = HotSpots();
  hs.HsX1 = r.x1;
  hs.HsY1 = r.y1;
  hs.HsX2 = r.x2;
  hs.HsY2 = r.y2;
  hs.HsTabStop = header.TabStop;
  hs.HsEnabled = header.Enabled;
  if (header.Register != -1) return;
  SendHotSpot(HsRegister);
  // HsRegister sets the row attributes back; the enable request finds the row by its rectangle.
  hs.HsX1 = r.x1;
  hs.HsY1 = r.y1;
  hs.HsX2 = r.x2;
  hs.HsY2 = r.y2;
  if (header.Enabled == -1) {
    SendHotSpot(HsEnable);
  } else if (header.Enabled == 0) {
    SendHotSpot(HsDisable);
  }
}

int16_t SendHotSpot(int16_t request) {
  HotSpots().HsRequest = request;
  return HotSpot();
}

void SetFocusAfter(int16_t& focus_after) {
  HotSpots().HsFocusAfter = focus_after;
  SendHotSpot(HsSetFocus);
  focus_after = HotSpots().HsFocusAfter;
}

void UseFont(int16_t font) {
  if (Fonts().CurrentFont != font) SelectFont(font);
}

int32_t LightColour() {
  return Colours().BrightWhite;
}
int32_t ShadowColour() {
  return Config().ShadowColour;
}
int32_t OutlineColour() {
  return Config().Outlinecolr;
}

int32_t WindowColour() {
  const WindowState& w = Windows();
  const int32_t back = w.WindowTable[static_cast<size_t>(w.WindowCount)].BackColor;
  return (w.WindowCount > 0 && back > 0) ? back : Config().ActDialogBoxcolr;
}

int16_t ControlTurn::Run() {
  WaitAltReleased();
  if (focus_mark_) ShowFocusMark(true);
  Begin();
  const int16_t result = Rounds();
  if (focus_mark_) ShowFocusMark(false);
  return result;
}

int16_t ControlTurn::Rounds() {
  const HotSpotState& hs = HotSpots();
  for (;;) {
    EachRound();
    const int16_t buttons = ReadMouse();
    MouseRead(buttons);
    if ((buttons & kRightButton) != 0 && Controls().RightButtonEnds == -1) {
      Leave();
      WaitMouseRelease();  // one click ends one turn, not every turn while the button is held
      return kCtlRightClick;
    }
    if ((buttons & kLeftButton) != 0) {
      if (Owns(hs.MouseX, hs.MouseY)) {
        if (const std::optional<int16_t> result = Press()) return *result;
        continue;
      }
      Leave();
      if (const std::optional<int16_t> result = PressElsewhere()) return *result;
      if (ClickTest() == kHsHit || PressElsewhereEnds()) return FocusMovedResult();
      WaitMouseRelease();  // a press on nothing: wait for a new one
      continue;
    }
    NoLeftPress();
    if (buttons != 0) continue;
    if (const std::optional<int16_t> result = NoButtons()) return *result;
    const int16_t key = PollKey();
    if (key == 0) continue;
    if (key == -1) {  // Alt was pressed and released without a key
      if (!AltAloneEnds()) continue;
      Leave();
      return FocusMovedResult();
    }
    TakeKey(key);
    if (TakesTab() && (key == kKeyTab || key == kKeyShiftTab)) {
      Leave();
      SendHotSpot(key == kKeyTab ? HsNextFocus : HsPrevFocus);
      return TabEnded(key);
    }
    if (const std::optional<int16_t> result = Key(key)) return *result;
  }
}

void EndTurn() {
  Controls().RightButtonEnds = 0;
  Controls().ActiveControlKind = kNoControl;
}

}  // namespace kova::controls

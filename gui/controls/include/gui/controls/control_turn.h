// The control turn: the part of an interactive call that every control shares, written once.
//
// A control's interactive call (a call with Draw, Register and Update all 0) is its turn: it runs until a
// key, a click or the mouse ends it and returns a result code (control_records.h). The turn's skeleton is
// the same for every family and lives in ControlTurn::Run:
//
//   1. wait until Alt is released; show the focus mark (when the header's FocusMark is -1); Begin
//   2. each round: EachRound, read the mouse into the hot-spot words, MouseRead
//      - right button with RightButtonEnds -1: Leave, wait for the release, end with kCtlRightClick
//      - left button on the control (Owns): Press; its result ends the turn, no result goes on
//      - left button elsewhere: Leave, PressElsewhere (its result ends the turn), then the click test
//        (ClickTest, HsClickTest by default): a hit, or PressElsewhereEnds, ends the turn with
//        FocusMovedResult; a press on nothing waits for the release and goes on
//      - left button up: NoLeftPress; any button held: the next round; no button: NoButtons (its result
//        ends the turn)
//   3. poll the keyboard (a key, or Alt pressed and released alone: ends the turn with FocusMovedResult
//      after Leave when AltAloneEnds, else nothing); take the key out of the buffer into LastKey
//      - Tab / Shift+Tab (when TakesTab): Leave, the focus moves to the next / previous tab stop, the turn
//        ends with TabEnded
//      - any other key: Key; its result ends the turn, no result goes on
//   4. hide the focus mark (when FocusMark is -1) and return the result.
//
// A control derives from ControlTurn, supplies Owns, Press and Key (its mouse handling and its keys) and
// draws its own look in ShowFocusMark and its handlers; the other hooks have defaults that fit most
// controls. It keeps the call's frame (ActiveControlKind, the display calls, the record reset and
// EndTurn) in its own routine:
//
//   class ToggleTurn : public controls::ControlTurn {
//    public:
//     ToggleTurn(ToggleRec& rec, Rect r) : ControlTurn(rec.Header), rec_(rec), rect_(r) {}
//    private:
//     bool Owns(int x, int y) const override { return rect_.Contains(x, y); }
//     std::optional<int16_t> Press() override { Flip(); return kCtlActivated; }
//     std::optional<int16_t> Key(int16_t key) override {
//       if (key == kKeySpace) { Flip(); return kCtlActivated; }
//       return std::nullopt;  // every other key is ignored
//     }
//     void ShowFocusMark(bool shown) override { DrawMark(rect_, shown); }
//     ...
//   };
//   const int16_t result = ToggleTurn(rec, rect).Run();
//
// Besides the turn, the helpers below are the pieces of a control that every family shares: the mouse
// words, keys, the Alt wait, the hot-spot requests and the colours of 3-D drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gui/controls/control_records.h"
#include "gui/kernel/hot_spot.h"

namespace kova::controls {

struct Rect {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Inclusive bounds: a press on the edge belongs to the control.
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Reads the mouse into MouseX, MouseY, MouseButtons of the hot-spot state; returns the buttons.
int16_t ReadMouse();
inline constexpr int16_t kLeftButton = 1;
inline constexpr int16_t kRightButton = 2;

// Takes the next key out of the keyboard buffer and records it in LastKey (character code, or minus the
// scan code of an extended key).
int16_t TakeKey(int16_t peeked);

// Polls until Alt is no longer held.
void WaitAltReleased();

// Lets `ticks` BIOS ticks pass, polling the clock.
void WaitTicks(int ticks);

// Copies the rectangle and the header's TabStop / Enabled into the request block; with Register = -1
// registers the row and enables or disables it.
void PrepareHotSpot(const Rect& r, const ControlHeader& header);

// Sends one request about the rectangle already in the request block; returns the answer.
int16_t SendHotSpot(int16_t request);

// HsSetFocus with the given focus-after position.
void SetFocusAfter(int16_t& focus_after);

// Current font: selects `font` when it is not the current one.
void UseFont(int16_t font);

// Colours of 3-D drawing and of the window under the control.
int32_t LightColour();
int32_t ShadowColour();
int32_t OutlineColour();
int32_t WindowColour();

inline constexpr int16_t kDottedStyle = static_cast<int16_t>(0xCCCC);

// Ends a turn: the shared words go back to 0.
void EndTurn();

// The shared turn skeleton (see the top of this header). One object serves one turn.
class ControlTurn {
 public:
  explicit ControlTurn(const ControlHeader& header) : focus_mark_(header.FocusMark == -1) {}
  virtual ~ControlTurn() = default;
  ControlTurn(const ControlTurn&) = delete;
  ControlTurn& operator=(const ControlTurn&) = delete;

  // Runs the turn to its end and returns its result.
  int16_t Run();

 protected:
  // Whether a left press at (x, y) belongs to the control.
  virtual bool Owns(int x, int y) const = 0;
  // A left press on the control (the mouse is in the hot-spot state's words): a result ends the turn.
  virtual std::optional<int16_t> Press() = 0;
  // A key the skeleton leaves to the control, already taken out of the buffer: a result ends the turn.
  virtual std::optional<int16_t> Key(int16_t key) = 0;

  // Draws (true, at the start) or removes (false, at the end) the focus mark; only called when the
  // header's FocusMark is -1.
  virtual void ShowFocusMark(bool /*shown*/) {}
  // After the focus mark, before the first round.
  virtual void Begin() {}
  // At the start of every round, before the mouse is read.
  virtual void EachRound() {}
  // Right after the mouse was read.
  virtual void MouseRead(int16_t /*buttons*/) {}
  // In every round in which the left button is up, before the keyboard is polled.
  virtual void NoLeftPress() {}
  // In every round in which no button is down, just before the keyboard is polled: a result ends the turn
  // (a list in edit mode runs its embedded field here).
  virtual std::optional<int16_t> NoButtons() { return std::nullopt; }
  // The turn may be ending through the skeleton: a right click, a press elsewhere (before the click test),
  // Tab or Shift+Tab, Alt alone. Things held open (a pressed look, a pull-down) are put away here.
  virtual void Leave() {}
  // A left press outside the control, before the click test: a result ends the turn.
  virtual std::optional<int16_t> PressElsewhere() { return std::nullopt; }
  // The click test for a press outside the control: HsClickTest's answer (a list that holds the click-test
  // lock while it runs lifts it here).
  virtual int16_t ClickTest() { return SendHotSpot(HsClickTest); }
  // Whether a press outside ends the turn even when the click test finds nothing.
  virtual bool PressElsewhereEnds() const { return false; }
  // The result when the focus moved to another control by a click (or Alt alone, see AltAloneEnds).
  virtual int16_t FocusMovedResult() const { return kCtlFocusMoved; }
  // Whether Tab and Shift+Tab move the focus; when false they go to Key like any other key.
  virtual bool TakesTab() const { return true; }
  // The result after Tab (key kKeyTab) or Shift+Tab (kKeyShiftTab) moved the focus.
  virtual int16_t TabEnded(int16_t key) { return key == kKeyTab ? kCtlTab : kCtlShiftTab; }
  // Whether Alt pressed and released alone ends the turn (with FocusMovedResult).
  virtual bool AltAloneEnds() const { return false; }

 private:
  int16_t Rounds();
  bool focus_mark_;
};

}  // namespace kova::controls

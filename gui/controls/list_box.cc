// ListBox: the display call, the first phase (focus mark, waiting to be entered) and the tracking loop
// (keys, rows under the mouse, arrows and tracks that repeat while held, the embedded edit field).
#include "gui/controls/list_box.h"

#include <algorithm>
#include <optional>

#include "button_looks.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/control_turn.h"
#include "gui/controls/edit_field.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/bios_services.h"
#include "gui/hw/keyboard_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/kernel/hot_spot.h"
#include "list_view.h"

namespace kova {
namespace {

using controls::Rect;
using lists::ListView;

// Extended keys are minus their scan code and characters are positive, so one int16_t holds both.
// PutBack and the tests for key < 0 rely on that sign.
constexpr int16_t kKeyUp = -72, kKeyDown = -80, kKeyLeft = -75, kKeyRight = -77;
constexpr int16_t kKeyPgUp = -73, kKeyPgDn = -81, kKeyHome = -71, kKeyEnd = -79;
// The handlers' answer for a turn that goes on. It must differ from every ending result, because
// Ended passes any other value straight on as the result of the turn.
constexpr int16_t kGoOn = 1;

bool IsLetterOrDigit(int16_t key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

// HsClickTest with the list's click-test lock lifted for the call.
int16_t ClickTest() {
  HotSpotState& hs = HotSpots();
  const int16_t lock = hs.ClickTestLock;
  hs.ClickTestLock = 0;
  const int16_t answer = controls::SendHotSpot(HsClickTest);
  // The value found on entry goes back, which is -1 while ListBoxOn runs an interactive call, so
  // the lock holds again as soon as the test is over.
  hs.ClickTestLock = lock;
  return answer;
}

// Puts a key back into the keyboard buffer (a character, or an extended key as 0 and its scan code).
void PutBack(int16_t key) {
  // For example 'A' becomes the single byte 65, and Up (-72) becomes the two bytes 0 and 72.
  std::string keys =
      key > 0 ? std::string(1, static_cast<char>(key)) : std::string{'\0', static_cast<char>(-key)};
  KbStuff(keys);
}

// The parts of the list a left press can land on.
enum class Part { kNone, kRows, kUp, kDown, kTrackUp, kTrackDown, kLeft, kRight, kTrackLeft, kTrackRight };

// The state of one interactive call. ListBoxOn creates it, runs FirstPhase unless the turn resumes
// or tracks at once, then Track. Track's shared loop calls back into OnPress, OnKey and
// OnNoButtons; each collects in a local flag whether the current item changed and lets Ended
// decide if the turn is over. The view does the moving and drawing, and this class maps input to
// its calls.
class ListTurn {
 public:
  ListTurn(ListView& view, const std::string& header) : v_(view), rec_(view.rec), header_(header) {}

  int16_t FirstPhase(bool& entered);
  int16_t Track();

  // The tracking loop's handlers, on the shared turn: a result ends the turn.
  std::optional<int16_t> OnPress();
  std::optional<int16_t> OnKey(int16_t key);
  std::optional<int16_t> OnNoButtons();

  // Tells Ended whether a change came from the mouse (State -2) or from a key (State -4). Each
  // handler clears it first, so it describes the present event and not the one before.
  bool changed_on_release = false;

 private:
  Part PartAt(int x, int y) const;
  int16_t HandleKey(int16_t key, bool& changed);
  int16_t HandlePress(bool& changed);
  void DragRows(bool& changed);
  void RepeatPart(Part part, bool& changed);
  bool StepPart(Part part);
  int16_t EditPass(bool& changed);
  std::optional<int16_t> Ended(int16_t result, bool changed);
  bool OnCurrentRow(int x, int y) const;
  int16_t EndWithKey();
  void InsertBlankLine();
  void DeleteLine();

  ListView& v_;
  ListRec& rec_;
  const std::string& header_;
  // The caret and the insert mode live here because EditPass builds the edit record afresh for
  // each pass. A new ListTurn starts with the caret at 0, also when a turn is resumed.
  int16_t caret_ = 0;
  int16_t insert_mode_ = -1;
  // Guards the copy in app_edit_: it is taken in the first edit pass only, since later passes
  // would find the list's own settings in the shared record.
  bool edit_record_taken_ = false;
  EditRec app_edit_;

 public:
  // The application's edit record, put back when the turn ends (edit mode runs the field on it).
  void RestoreEditRecord() {
    if (edit_record_taken_) TheEditRec() = app_edit_;
  }
};

// Rows are tested before the bars. The thumb itself counts as kNone, as do the edges of the list.
// The thumb's span is worked out anew from the current item or first column at each call, so the
// answer for a resting pointer can change while the list scrolls.
Part ListTurn::PartAt(int x, int y) const {
  const lists::ListGeometry& g = v_.g;
  if (g.RowArea().Contains(x, y)) return Part::kRows;
  if (g.vbar) {
    if (g.UpArrow().Contains(x, y)) return Part::kUp;
    if (g.DownArrow().Contains(x, y)) return Part::kDown;
    if (g.VTrack().Contains(x, y)) {
      const lists::ThumbSpan t = lists::VerticalThumb(g, v_.count, rec_.Current);
      if (y < t.first) return Part::kTrackUp;
      if (y > t.last) return Part::kTrackDown;
      return Part::kNone;
    }
  }
  if (g.hbar) {
    if (g.LeftArrow().Contains(x, y)) return Part::kLeft;
    if (g.RightArrow().Contains(x, y)) return Part::kRight;
    if (g.HTrack().Contains(x, y)) {
      const lists::ThumbSpan t = lists::HorizontalThumb(g, v_.Extent(), rec_.FirstColumn);
      if (x < t.first) return Part::kTrackLeft;
      if (x > t.last) return Part::kTrackRight;
      return Part::kNone;
    }
  }
  return Part::kNone;
}

// ---- first phase ----

// Waiting to be entered: a press on the list or its text box, Enter or Down enter it (the tracking loop
// takes over); every other ending is the shared turn's.
class FirstPhaseTurn : public controls::ControlTurn {
 public:
  explicit FirstPhaseTurn(ListView& view) : ControlTurn(view.rec.Header), v_(view) {}
  bool entered = false;

 private:
  bool Owns(int x, int y) const override {
    return v_.g.HotSpot().Contains(x, y) || v_.g.TextBox().Contains(x, y);
  }
  // Returning without waiting for the release leaves the left button down, which is how ListBoxOn
  // tells an entry by mouse from one by key.
  std::optional<int16_t> Press() override { return Enter(); }  // the press is handled by the tracking loop
  std::optional<int16_t> Key(int16_t key) override {
    if (key == kKeyEnter || key == kKeyDown) return Enter();
    // Keys that are neither these nor an entry key fall through to nullopt, so plain characters do
    // not end the wait.
    if (key == kKeyEsc || key < 0) {
      FlushKeys();
      return kCtlKeyEnded;
    }
    return std::nullopt;
  }
  void ShowFocusMark(bool shown) override { v_.DrawFocusMark(shown); }
  int16_t ClickTest() override { return kova::ClickTest(); }
  int16_t FocusMovedResult() const override { return kCtlTab; }

  int16_t Enter() {
    entered = true;
    return kGoOn;
  }

  ListView& v_;
};

// The result counts only when entered stays false; after an entry it is just kGoOn and Track
// supplies the real one.
int16_t ListTurn::FirstPhase(bool& entered) {
  FirstPhaseTurn turn(v_);
  const int16_t result = turn.Run();
  entered = turn.entered;
  return result;
}

// ---- tracking loop ----

int16_t ListTurn::EndWithKey() {
  FlushKeys();
  return kCtlKeyEnded;
}

// Movements report through changed and leave the ending to Ended. Column scrolling, marks and
// unused characters return kGoOn without touching changed, since the current item stays the same.
int16_t ListTurn::HandleKey(int16_t key, bool& changed) {
  switch (key) {
    case kKeyUp:
      changed |= v_.StepUp();
      return kGoOn;
    case kKeyDown:
      changed |= v_.StepDown();
      return kGoOn;
    case kKeyPgUp:
      changed |= v_.PageUp();
      return kGoOn;
    case kKeyPgDn:
      changed |= v_.PageDown();
      return kGoOn;
    case kKeyHome:
      changed |= v_.GoTo(1, 1);
      return kGoOn;
    case kKeyEnd:
      // The last item goes to the bottom row, so the final page is full; Home likewise puts item 1
      // in row 1.
      changed |= v_.GoTo(v_.count, v_.g.rows);
      return kGoOn;
    case kKeyLeft:
    case kKeyRight:
      // The header text is drawn again only when the columns really moved.
      if (v_.ScrollColumns(key == kKeyRight ? 1 : -1)) v_.DrawHeaderText(header_);
      return kGoOn;
    case kKeyTab:
    case kKeyShiftTab:
      controls::SendHotSpot(key == kKeyTab ? HsNextFocus : HsPrevFocus);
      return key == kKeyTab ? kCtlTab : kCtlShiftTab;
    case kKeyEsc:
    case kKeyEnter:
      return EndWithKey();
    case kKeySpace:
      v_.ToggleMark(rec_.Current);
      return kGoOn;
    default:
      break;
  }
  // Tested after the switch, so the extended keys handled above never get here; the remaining ones
  // end the turn with the buffer emptied.
  if (key < 0) return EndWithKey();
  if (IsLetterOrDigit(key) && rec_.LetterJump == -1) changed |= v_.LetterJump(key);
  return kGoOn;
}

bool ListTurn::StepPart(Part part) {
  switch (part) {
    case Part::kUp:
      return v_.StepUp();
    case Part::kDown:
      return v_.StepDown();
    case Part::kTrackUp:
      // A page up puts the item one page above the top into row 1: with Top 21 and 10 rows, item
      // 11. The lower bound 1 covers a top page with fewer than a full page above it.
      return v_.GoTo(std::max<int32_t>(v_.Top() - v_.g.rows, 1), 1);
    case Part::kTrackDown:
      // A page down puts the last item of the next page into the bottom row: with Top 1 and 10
      // rows, 1 + 20 - 1 = item 20 in row 10, so items 11 to 20 show. The number is passed on
      // without an upper bound here.
      return v_.GoTo(v_.Top() + 2 * v_.g.rows - 1, v_.g.rows);
    case Part::kLeft:
    case Part::kRight:
    case Part::kTrackLeft:
    case Part::kTrackRight: {
      const int step = part == Part::kLeft || part == Part::kRight ? 1 : rec_.HStep;
      const bool left = part == Part::kLeft || part == Part::kTrackLeft;
      if (v_.ScrollColumns(left ? -step : step)) v_.DrawHeaderText(header_);
      // Scrolled columns are no change of the current item, so ReturnOnChange does not fire for
      // them.
      return false;
    }
    default:
      return false;
  }
}

// An arrow shown pressed (a scroll-arrow call that returns while pressed), one step, and the step again
// every Mousewait ticks while the button stays down in the same part.
void ListTurn::RepeatPart(Part part, bool& changed) {
  const HotSpotState& hs = HotSpots();
  const lists::ListGeometry& g = v_.g;
  Rect arrow{};
  // Stays null for the track parts, which have no pressed picture; both the press before the loop
  // and the release after it hang on this.
  int16_t (*press)(int16_t&, int16_t&, int16_t&) = nullptr;
  switch (part) {
    case Part::kUp:
      arrow = g.UpArrow();
      press = ScrollArrowUp;
      break;
    case Part::kDown:
      arrow = g.DownArrow();
      press = ScrollArrowDown;
      break;
    case Part::kLeft:
      arrow = g.LeftArrow();
      press = ScrollArrowLeft;
      break;
    case Part::kRight:
      arrow = g.RightArrow();
      press = ScrollArrowRight;
      break;
    default:
      break;
  }
  if (press != nullptr) {
    TheButtonRec().Font = rec_.Font;
    int16_t x = arrow.x1, y = arrow.y1, mode = 0;
    // The nested scope covers just the arrow's own call and ends before the list steps. The font
    // is selected again afterwards because the button call may leave another one active.
    const lists::NestedCall nested;
    press(x, y, mode);
    controls::UseFont(rec_.Font);
  }
  // At least one tick, so a Mousewait of 0 or less cannot make the list step on every pass of the
  // loop.
  const int wait = std::max<int>(Config().Mousewait, 1);
  // The first step comes before the button is read again, so even a very short click moves the
  // list once.
  changed |= StepPart(part);
  int32_t last = BiosTicks();
  for (;;) {
    const int16_t buttons = controls::ReadMouse();
    if ((buttons & controls::kLeftButton) == 0) break;
    // Leaving the part pauses the repeat and returning resumes it. On a track this also stops the
    // paging once the thumb has reached the pointer, because PartAt then no longer answers with
    // the same part.
    if (PartAt(hs.MouseX, hs.MouseY) != part) continue;
    const int32_t now = BiosTicks();
    // The second test handles the BIOS tick count starting again from 0 at midnight; without it
    // the difference would be negative and the repeat would stall.
    if (now - last >= wait || now < last) {
      changed |= StepPart(part);
      last = now;
    }
  }
  if (press != nullptr) {
    const lists::NestedCall nested;
    controls::ReleasePendingPress();
    controls::UseFont(rec_.Font);
  }
}

// The row under the pointer follows it while the button is held; above or below the rows the list
// scrolls one item every Mousewait ticks.
void ListTurn::DragRows(bool& changed) {
  const HotSpotState& hs = HotSpots();
  const lists::ListGeometry& g = v_.g;
  const int wait = std::max<int>(Config().Mousewait, 1);
  // Set one full wait back, so the first step after the pointer leaves the rows comes at once.
  int32_t last = BiosTicks() - wait;
  bool first = true;
  for (;;) {
    // The first round uses the press already read; reading the mouse again could miss a button
    // that has been released meanwhile, and the click would select nothing.
    const int16_t buttons = first ? hs.MouseButtons : controls::ReadMouse();
    if ((buttons & controls::kLeftButton) == 0) break;
    const int y = hs.MouseY;
    if (y < g.RowY(1) && !first) {
      const int32_t now = BiosTicks();
      if (now - last >= wait || now < last) {
        changed |= v_.StepUp();
        last = now;
      }
    } else if (y >= g.RowY(g.rows) + g.h && !first) {
      const int32_t now = BiosTicks();
      if (now - last >= wait || now < last) {
        changed |= v_.StepDown();
        last = now;
      }
    } else {
      // The rows start 3 pixels below g.y. With g.y 100 and h 16, y 103 to 118 gives row 1 and y
      // 119 gives row 2. A first press slightly above the rows still gives row 1, as the division
      // truncates toward zero. OnCurrentRow uses the same formula, and the two must stay in step.
      const int row = (y - g.y - 3) / g.h + 1;
      const bool moved = v_.SelectRow(row);
      changed |= moved;
      if (first) {
        // A press on a row marks it; a press that moves the selection starts a new double click.
        v_.ToggleMark(rec_.Current);
        if (moved) Graphics().ClickDeadline = 0;
      }
    }
    first = false;
  }
}

// The whole press is worked off here, up to the release of the button, except when a double click
// ends the turn. A change is left in changed for Ended.
int16_t ListTurn::HandlePress(bool& changed) {
  const HotSpotState& hs = HotSpots();
  const Part part = PartAt(hs.MouseX, hs.MouseY);
  if (part == Part::kRows) {
    bool moved = false;
    DragRows(moved);
    changed |= moved;
    if (rec_.DoubleClickEnds == -1) {
      // Taken after the drag, so the double click is tested on the row that is current now, not on
      // the one that was current when the button went down.
      const int k = rec_.CurrentRow, h = v_.g.h;
      int16_t x1 = static_cast<int16_t>(v_.g.x), x2 = static_cast<int16_t>(v_.g.x2 - 23);
      int16_t y1 = static_cast<int16_t>(v_.g.RowY(k) - 1), y2 = static_cast<int16_t>(v_.g.RowY(k) + h - 1);
      int16_t button = 0;
      if (DoubleClick(x1, y1, x2, y2, button) == -1) {
        std::string enter = "\r";
        // The Enter is stuffed and the buffer is not flushed, unlike in EndWithKey, so it is still
        // there for the application to read after the turn.
        KbStuff(enter);
        Controls().LastKey = kKeyEnter;
        return kCtlKeyEnded;
      }
    }
    changed_on_release = true;
    return kGoOn;
  }
  if (part != Part::kNone) {
    RepeatPart(part, changed);
    changed_on_release = true;
    return kGoOn;
  }
  // The thumb cannot be dragged. Waiting for the release keeps the same held button from coming
  // back as a new press in the next round.
  WaitMouseRelease();  // the thumb, or an edge of the list
  return kGoOn;
}

// ---- edit mode ----

void ListTurn::InsertBlankLine() {
  const int32_t n = v_.count;
  const std::string* last = v_.MutableItem(n);
  // The number of lines is fixed, so an insertion pushes the last line out; it is refused unless
  // that line is blank or when the view has no such item.
  if (last == nullptr || !TrimSpaces(*last).empty()) return;  // the last line must be free
  std::string blank(static_cast<size_t>(std::max<int16_t>(rec_.MaxLength, 1)), ' ');
  // The last argument is the number of items after the current one: with 10 items and item 4
  // current, 6.
  InsertString(v_.items, static_cast<size_t>(rec_.Current), blank, static_cast<int16_t>(n - rec_.Current));
  v_.DrawPage(true);
}

void ListTurn::DeleteLine() {
  const int32_t n = v_.count;
  DeleteString(v_.items, static_cast<size_t>(rec_.Current), static_cast<int16_t>(n - rec_.Current));
  // After the lines have closed up, the last one is blanked. That keeps the number of lines the
  // same and gives InsertBlankLine a free line again.
  if (std::string* last = v_.MutableItem(n))
    last->assign(static_cast<size_t>(std::max<int16_t>(rec_.MaxLength, 1)), ' ');
  v_.DrawPage(true);
}

// One turn of the embedded edit field over the current row.
int16_t ListTurn::EditPass(bool& changed) {
  if (!edit_record_taken_) {
    app_edit_ = TheEditRec();
    insert_mode_ = app_edit_.InsertMode;
    edit_record_taken_ = true;
  }
  std::string* item = v_.MutableItem(rec_.Current);
  if (item == nullptr) return kGoOn;
  EditRec& e = TheEditRec();
  e = EditRec{};
  e.Header.TabStop = 0;
  e.Column = static_cast<int16_t>(v_.g.col);
  e.Y = static_cast<int16_t>(v_.g.RowY(rec_.CurrentRow));
  e.MaxLength = std::max<int16_t>(rec_.MaxLength, static_cast<int16_t>(v_.g.w));
  e.VisibleWidth = static_cast<int16_t>(v_.g.w);
  // The field starts at the list's first column, so its text lines up with the rows above and
  // below it.
  e.FirstChar = rec_.FirstColumn;
  e.CursorPos = caret_;
  e.InsertMode = insert_mode_;
  e.Colour = v_.colours.edit;
  e.Font = rec_.Font;
  e.BlinkTicks = app_edit_.BlinkTicks;
  e.Embedded = -1;
  int16_t result = 0;
  {
    const lists::NestedCall nested;  // the field's end is not the list's
    result = EditField(*item);
  }
  // Read back at once, since the next pass overwrites the record with defaults.
  caret_ = e.CursorPos;
  insert_mode_ = e.InsertMode;
  const int16_t key = e.EndKey;
  controls::UseFont(rec_.Font);
  switch (result) {
    case kCtlKeyEnded:
      // In edit mode Enter moves to the next line and does not end the turn.
      if (key == kKeyEnter) {
        changed |= v_.StepDown();
        return kGoOn;
      }
      PutBack(key);  // the list's own keys, Tab and Shift+Tab are the list's turn's
      return kGoOn;
    case kEditScrollRight:
    case kEditScrollLeft:
      if (v_.ScrollColumns(result == kEditScrollRight ? 1 : -1)) v_.DrawHeaderText(header_);
      return kGoOn;
    case kEditHomeBeyond:
    case kEditEndBeyond:
      // FirstColumn is set directly and not through ScrollColumns, so the page, header text and
      // thumbs must all be drawn here. The clamp needs MaxFirstColumn to be at least 1.
      rec_.FirstColumn = std::clamp<int16_t>(result == kEditHomeBeyond ? 1 : e.FirstChar, 1,
                                             static_cast<int16_t>(v_.MaxFirstColumn()));
      v_.DrawPage(true);
      v_.DrawHeaderText(header_);
      v_.DrawThumbs(false);
      return kGoOn;
    case kEditClickOutside:  // the press is the list's, in the next round
      return kGoOn;
    case kEditCtrlL:
      InsertBlankLine();
      return kGoOn;
    case kEditCtrlD:
      DeleteLine();
      return kGoOn;
    case kCtlRightClick:
      return kCtlRightClick;
    case kEditHelp:
      PutBack(kEditHelp);
      return kGoOn;
    default:
      return kGoOn;
  }
}

// An ending result wins over a change: Esc, Tab or a double click is reported as itself even if
// the item moved in the same event. Otherwise a change ends the turn only with ReturnOnChange, and
// nullopt keeps the loop running.
std::optional<int16_t> ListTurn::Ended(int16_t result, bool changed) {
  if (result != kGoOn) return result;
  if (changed && rec_.ReturnOnChange() == -1) {
    rec_.State = changed_on_release ? kListEndedOnRelease : kListEndedOnChange;
    if (changed_on_release) Controls().LastKey = 0;
    return kCtlActivated;
  }
  return std::nullopt;
}

bool ListTurn::OnCurrentRow(int x, int y) const {
  return v_.g.RowArea().Contains(x, y) && (y - v_.g.y - 3) / v_.g.h + 1 == rec_.CurrentRow;
}

std::optional<int16_t> ListTurn::OnPress() {
  const HotSpotState& hs = HotSpots();
  bool changed = false;
  changed_on_release = false;
  // In edit mode a press on the current row belongs to the field: it puts the caret under the pointer.
  if (v_.edit_mode && OnCurrentRow(hs.MouseX, hs.MouseY)) return Ended(EditPass(changed), changed);
  const int16_t result = HandlePress(changed);
  return Ended(result, changed);
}

std::optional<int16_t> ListTurn::OnKey(int16_t key) {
  bool changed = false;
  changed_on_release = false;
  const int16_t result = HandleKey(key, changed);
  return Ended(result, changed);
}

// Without edit mode there is nothing to do while no button is down. In edit mode this is where the
// field gets its turn, again and again, until a pass yields a result that ends the turn.
std::optional<int16_t> ListTurn::OnNoButtons() {
  if (!v_.edit_mode) return std::nullopt;
  bool changed = false;
  changed_on_release = false;
  const int16_t result = EditPass(changed);
  return Ended(result, changed);
}

// The tracking loop on the shared turn: the list owns its rectangle; a press elsewhere is the click test
// (with the list's lock lifted) and a hit ends the turn with -2.
class TrackingTurn : public controls::ControlTurn {
 public:
  TrackingTurn(ListTurn& turn, ListView& view) : ControlTurn(view.rec.Header), t_(turn), v_(view) {}

 private:
  bool Owns(int x, int y) const override {
    return v_.g.HotSpot().Contains(x, y) || v_.g.TextBox().Contains(x, y);
  }
  std::optional<int16_t> Press() override { return t_.OnPress(); }
  std::optional<int16_t> Key(int16_t key) override { return t_.OnKey(key); }
  std::optional<int16_t> NoButtons() override { return t_.OnNoButtons(); }
  int16_t ClickTest() override { return kova::ClickTest(); }
  int16_t FocusMovedResult() const override {
    // State is left at -3 here, which is how ListBoxOn tells this -2 from the -2 of a changed
    // item.
    Controls().LastKey = 0;
    return kCtlActivated;
  }

  ListTurn& t_;
  ListView& v_;
};

int16_t ListTurn::Track() {
  TrackingTurn turn(*this, v_);
  return turn.Run();
}

}  // namespace

// State is among the fields left alone, so the caller can still read how the turn ended. Options
// such as EditMode and MarkMode must be set again before a resumed call unless Keep was set.
void ResetListRec(ListRec& rec) {
  ResetHeader(rec.Header);
  rec.Colour = 0;
  rec.MarkMode = 0;
  rec.ItemCount = -1;
  rec.NoVScroll = 0;
  rec.HScroll = 0;
  rec.HStep = 1;
  rec.NoOutline = 0;
  rec.HeaderLine = 0;
  rec.HeaderColour = 0;
  rec.EditMode = 0;
  rec.LetterJump = -1;
  rec.DoubleClickEnds = 0;
  rec.ClearOnExit = 0;
  rec.Ruled = 0;
  rec.RuleColour = 0;
  rec.Sort = 0;
  rec.Edge3D = 0;
  rec.FileBacked = 0;
  rec.Reserved39 = 0;
  rec.ReloadUpMargin = 0;
  rec.ReloadDownMargin = 0;
  rec.LoadCount = 1;
  rec.ListFile.clear();
}

ListRec& TheListRec() {
  static ListRec rec;
  return rec;
}

int16_t ListBox(std::vector<std::string>& items, const std::string& header) {
  return ListBoxOn(TheListRec(), items, header);
}

// The view is prepared first because the hot spot, the drawing and the turn all need its geometry.
// Then the call either draws, returns the status of the list file, or runs a turn. The common end
// restores the lock, the resume flag, VisibleRows and the record for all three.
int16_t ListBoxOn(ListRec& rec, std::vector<std::string>& items, const std::string& header) {
  ControlState& cs = Controls();
  HotSpotState& hs = HotSpots();
  cs.ActiveControlKind = kKindListBox;
  const int16_t rows_given = rec.VisibleRows;
  const bool display = rec.Header.IsDisplayCall();
  // The flag sits in the shared control state and not in rec, so the continuing call has to be the
  // next interactive list call.
  const bool resuming = !display && cs.ListResume == -1;
  controls::UseFont(rec.Font);
  // Held for the whole interactive call and lifted only inside ClickTest; cleared again at the
  // common end.
  if (!display) hs.ClickTestLock = -1;

  ListView view(rec, items);
  const int16_t status =
      view.Prepare(rec.FileBacked == -1 && rec.Header.Update == -1 && rec.Header.Enabled == -1);
  controls::PrepareHotSpot(view.g.HotSpot(), rec.Header);

  int16_t result = 0;
  bool ended_on_change = false;
  if (display) {
    if (rec.Header.Draw == -1) {
      view.DrawFrame(header);
      view.DrawThumbs(true);
    }
    if (rec.Header.Update == -1) {
      view.DrawHeaderText(header);
      // The highlight request is read from State before State is overwritten with -3 below, so it
      // holds for one display call.
      view.DrawPage(rec.State == kListHighlightOnDraw);
      view.DrawThumbs(true);
    }
    rec.State = kListEnded;
    result = status;
  } else if (status != 0) {
    result = status;
  } else {
    ListTurn turn(view, header);
    bool entered = true;
    result = kGoOn;
    if (!resuming && rec.State != kListTrackAtOnce) result = turn.FirstPhase(entered);
    if (entered) {
      // A resumed turn left its highlight on the screen, so it is not drawn again.
      if (!resuming) view.DrawCurrent(true);
      const bool by_key = (HotSpots().MouseButtons & controls::kLeftButton) == 0;
      // Entering by key with ReturnOnChange reports the current item at once, before any movement.
      // The caller sees -2 with State -4, and the next call goes on tracking. After a press, Track
      // runs first, because it still has to handle that press.
      if (!resuming && rec.State != kListTrackAtOnce && by_key && rec.ReturnOnChange() == -1) {
        rec.State = kListEndedOnChange;
        result = kCtlActivated;
      } else {
        // Must be set before Track: only Ended replaces it, so any other ending leaves -3 behind.
        rec.State = kListEnded;
        result = turn.Track();
      }
      // The result -2 alone is ambiguous, as a click on another control gives it too; State
      // decides whether the turn may be resumed.
      ended_on_change =
          result == kCtlActivated && (rec.State == kListEndedOnChange || rec.State == kListEndedOnRelease);
      if (!ended_on_change) rec.State = kListEnded;
      // Skipped when the turn is to be resumed, since the next call expects the highlight to be
      // there.
      if (!ended_on_change && rec.ClearOnExit == -1) view.DrawCurrent(false);
    }
    turn.RestoreEditRecord();
  }
  hs.ClickTestLock = 0;
  if (!display) cs.ListResume = ended_on_change ? -1 : 0;  // a display call leaves a resumed turn alone
  rec.VisibleRows = rows_given;
  if (rec.Header.Keep == 0) {
    ResetListRec(rec);
  } else {
    // Any value other than 0 preserves the record for this one call only.
    rec.Header.Keep = 0;
  }
  controls::EndTurn();
  return result;
}

}  // namespace kova

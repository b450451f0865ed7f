// MenuBarDraw and MenuBar: the bar of titles, the pull-down menus (saved and restored through the
// off-screen video memory) and the keyboard and mouse handling of a menu-bar turn.
#include "gui/controls/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "gui/config/kernel_config.h"
#include "gui/controls/control_turn.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/vga_block.h"
#include "gui/kernel/hot_spot.h"

namespace kova {
namespace {

// Draws a bar of menu titles and runs one turn on it, in which a menu is opened and an item chosen
// by mouse or keyboard. MenuLayout turns the texts into pixel places, MenuTurn holds the current
// title, item and open state, and BarTurn applies to it the presses and keys that ControlTurn
// hands over. There is one off-screen save area, so an open menu is closed before the next one
// opens. A choice or ending key comes back as an Outcome, which MenuBar copies to its caller.
// Prepare must run before MenuLayout, which reads the font height and BarHeight.
constexpr int16_t kKeyUp = -72, kKeyDown = -80, kKeyLeft = -75, kKeyRight = -77;

// The open menu's pixels wait in the off-screen part of the video memory (segment AA00h, 24576 bytes a
// plane) while it is shown.
constexpr uint16_t kOffScreenSegment = 0xAA00;
constexpr int kOffScreenBytes = 24576;

// Cuts trailing spaces only, so hot-key positions counted from the left stay valid. A text of
// nothing but spaces becomes empty, which MenuLayout takes as the end of a list.
std::string Trimmed(const std::string& s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Entry 0 of a menu is its title, entries 1 and up its items. Indexes outside the table give a
// static empty string, because a reference is returned.
const std::string& Text(const MenuTexts& menus, size_t m, size_t k) {
  static const std::string kNone;
  return m < menus.size() && k < menus[m].size() ? menus[m][k] : kNone;
}

// A flag table may be shorter than the texts: a missing entry reads as 0, meaning enabled and
// without a hot key.
int16_t Flag(const MenuFlags& flags, size_t m, size_t k) {
  return m < flags.size() && k < flags[m].size() ? flags[m][k] : 0;
}

bool IsSeparator(const std::string& item) {
  return Trimmed(item) == "-";
}

// A negative colour in the record selects the configured one; 0 is a real colour and is kept.
int32_t BackColour(const MenuRec& rec) {
  return rec.MenuColour >= 0 ? rec.MenuColour : Config().PDMenucolr;
}
int32_t TextColour(const MenuRec& rec) {
  return rec.MenuTextColour >= 0 ? rec.MenuTextColour : Config().PDMenutextcolr;
}

// col is a 1-based character column of 8 pixels, while row is a pixel line.
void Write(int col, int row, const std::string& text, int16_t underline, int32_t colour) {
  int16_t c = static_cast<int16_t>(col), r = static_cast<int16_t>(row);
  DrawTextCells(c, r, text, underline, colour);
}

// Highlightcolr packs background * 256 + foreground, as the text routines take their colours.
int32_t HighlightBack() {
  return Config().Highlightcolr / 256;
}

void DrawTitle(const MenuRec& rec, const MenuTexts& menus, const MenuFlags& hotkey, const MenuPlace& p,
               size_t m, bool highlighted) {
  const int32_t colour =
      highlighted ? Config().Highlightcolr : PackTextColours(TextColour(rec), BackColour(rec));
  const int16_t hot = Flag(hotkey, m, 0);
  // " " + title + " " one column to the left: the hot key moves one place along.
  Write(p.title_column - 1, rec.Y1 + 1, " " + Trimmed(Text(menus, m, 0)) + " ", hot > 0 ? hot + 1 : 0,
        colour);
}

void DrawBarItself(const MenuRec& rec, const MenuTexts& menus, const MenuFlags& hotkey,
                   const std::vector<MenuPlace>& layout) {
  Box(rec.X1, rec.Y1, rec.X2, rec.Y1 + rec.BarHeight, BackColour(rec), true);
  Box(rec.X1, rec.Y1, rec.X2, rec.Y1 + rec.BarHeight, controls::OutlineColour(), false);
  for (size_t m = 0; m < layout.size(); ++m)
    DrawTitle(rec, menus, hotkey, layout[m], m, false);
}

// The state of a turn: the current title and item, and whether its menu is open (and saved).
struct MenuTurn {
  const MenuRec& rec;
  const MenuTexts& menus;
  const MenuFlags& disabled;
  const MenuFlags& hotkey;
  // Must not be empty when place() is called; MenuBar returns early in that case.
  std::vector<MenuPlace> layout;
  size_t current = 0;
  int item = 0;  // 1-based; 0 none
  bool open = false;
  // The rectangle Open saved, which Close needs to put the same pixels back: column and width in
  // bytes of 8 pixels, row and height in pixel lines.
  int16_t save_column = 0, save_row = 0, save_width = 0, save_height = 0;

  const MenuPlace& place() const { return layout[current]; }
  bool Enabled(int k) const { return Flag(disabled, current, static_cast<size_t>(k)) != -1; }
  bool Selectable(int k) const { return !IsSeparator(Text(menus, current, static_cast<size_t>(k))); }
  int RowY(int k) const { return place().y1 + Fonts().CharHeight / 2 + (k - 1) * Fonts().CharHeight; }

  void DrawItem(int k, bool highlighted) const {
    const MenuPlace& p = place();
    const int h = Fonts().CharHeight;
    const std::string& text = Text(menus, current, static_cast<size_t>(k));
    if (IsSeparator(text)) {
      // The line runs through the middle of the item's row, as h * k equals half a row of margin,
      // k - 1 rows and another half row.
      Line(p.x1, p.y1 + h * k, p.x2, p.y1 + h * k, controls::OutlineColour());
      return;
    }
    const int y = RowY(k);
    const int32_t back = highlighted ? HighlightBack() : BackColour(rec);
    // Refilling the row wipes an earlier highlight; the 4 pixels left free at each side spare the
    // menu's outline.
    Box(p.x1 + 4, y, p.x2 - 4, y + h - 1, back, true);
    int32_t fore = TextColour(rec);
    if (highlighted)
      fore = Enabled(k) ? Config().Highlightcolr % 256 : Colours().White;
    else if (!Enabled(k))
      fore = Config().Statuscolr % 256;
    Write(p.x1 / 8 + 3, y, Trimmed(text), Flag(hotkey, current, static_cast<size_t>(k)),
          PackTextColours(fore, back));
  }

  // The first item at or after k (wrapping) that is not a separator, stepping by `step`.
  int NextSelectable(int from, int step) const {
    // The search starts one step past `from`, so 0 with step 1 begins at item 1, and `from` itself
    // is tried last. With 4 items, going up from 1 gives (1 - 1 - 1 + 4) % 4 + 1 = 4. Disabled
    // items are not skipped: they can be highlighted but not chosen.
    const int n = place().items;
    if (n == 0) return 0;
    int k = from;
    for (int tries = 0; tries < n; ++tries) {
      k = (k - 1 + step + n) % n + 1;
      if (Selectable(k)) return k;
    }
    return 0;
  }

  // Saves the screen under the menu, then draws the menu and highlights its first selectable item.
  // Returns false, with nothing drawn, when the menu cannot be saved.
  bool Open() {
    if (open) return true;
    const MenuPlace& p = place();
    // The menu with its shadow line, in whole bytes.
    const int c1 = std::max(p.x1 / 8, 0), c2 = std::min((p.x2 + 1) / 8 + 1, 80);
    // r2 is exclusive, so y2 + 2 takes in the shadow line at y2 + 1.
    const int r1 = std::max(p.y1, 0), r2 = std::min(p.y2 + 2, Screen().ScreenMaxY + 1);
    // The save area limits the size: 40 bytes by 400 lines is 16000 and fits, 80 by 320 is 25600
    // and does not.
    if (c2 <= c1 || r2 <= r1 || (c2 - c1) * (r2 - r1) > kOffScreenBytes) return false;
    save_column = static_cast<int16_t>(c1);
    save_row = static_cast<int16_t>(r1);
    save_width = static_cast<int16_t>(c2 - c1);
    save_height = static_cast<int16_t>(r2 - r1);
    // The pointer is hidden during the copy so that its image is not saved as part of the screen
    // and painted back later.
    HideMouse();
    VgaSaveRestoreRect(save_column, save_row, save_width, save_height, kOffScreenSegment, 0);
    ShowMouse();
    Box(p.x1, p.y1, p.x2, p.y2, BackColour(rec), true);
    Box(p.x1, p.y1, p.x2, p.y2, controls::OutlineColour(), false);
    if (rec.Shadow == -1) {
      Line(p.x1 + 1, p.y2 + 1, p.x2 + 1, p.y2 + 1, Colours().Black);
      Line(p.x2 + 1, p.y1 + 1, p.x2 + 1, p.y2 + 1, Colours().Black);
    }
    item = NextSelectable(0, 1);
    for (int k = 1; k <= p.items; ++k)
      DrawItem(k, k == item);
    open = true;
    return true;
  }

  void Close() {
    // Several paths call Close more than once for the same ending. Without this test a second call
    // would paint old pixels over the screen.
    if (!open) return;
    HideMouse();
    VgaSaveRestoreRect(save_column, save_row, save_width, save_height, kOffScreenSegment, 1);
    ShowMouse();
    open = false;
    item = 0;
  }

  void MoveTo(size_t m) {
    // Close clears `open`, so it is remembered here: moving along the bar with a menu down opens
    // the next one, otherwise only the title changes.
    const bool was_open = open;
    Close();
    // The old title is redrawn plain while `current` still names it.
    DrawTitle(rec, menus, hotkey, place(), current, false);
    current = m;
    DrawTitle(rec, menus, hotkey, place(), current, true);
    if (was_open) Open();
  }

  // Redraws just the two rows that change; k = 0 leaves no item highlighted.
  void Highlight(int k) {
    if (k == item) return;
    if (item > 0) DrawItem(item, false);
    item = k;
    if (item > 0) DrawItem(item, true);
  }

  // The title under the pointer, or -1.
  int TitleAt(int x, int y) const {
    // -1 stands for none because 0 is the first title's index.
    if (y < rec.Y1 || y > rec.Y1 + rec.BarHeight) return -1;
    for (size_t m = 0; m < layout.size(); ++m)
      if (x >= layout[m].title_x1 && x <= layout[m].title_x2) return static_cast<int>(m);
    return -1;
  }
  // The item of the open menu under the pointer (separators included), or 0.
  int ItemAt(int x, int y) const {
    if (!open) return 0;
    const MenuPlace& p = place();
    // A pointer on the side outlines or in the half-row margins at top and bottom hits no item.
    if (x <= p.x1 || x >= p.x2) return 0;
    for (int k = 1; k <= p.items; ++k)
      if (y >= RowY(k) && y < RowY(k) + Fonts().CharHeight) return k;
    return 0;
  }
  bool OnBar(int x, int y) const { return x >= rec.X1 && x <= rec.X2 && y >= rec.Y1 && y <= rec.Y2; }
  bool InMenu(int x, int y) const {
    const MenuPlace& p = place();
    return open && x >= p.x1 && x <= p.x2 && y >= p.y1 && y <= p.y2;
  }
};

bool SameLetter(const std::string& text, int16_t position, int key) {
  // Positions are 1-based, so 0, the value for no hot key, matches nothing, nor does a position
  // past the text.
  if (position < 1 || static_cast<size_t>(position) > text.size()) return false;
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char may hold.
  return std::tolower(static_cast<unsigned char>(text[static_cast<size_t>(position - 1)])) ==
         std::tolower(key);
}

// Alt+letter arrives as character 0 and the letter's scan code: the letter it stands for, or 0.
int AltLetter(int16_t key) {
  // Scan codes run on without gaps within a keyboard row. Key -0x1F gives scan 0x1F, one past 0x1E
  // in the second row, hence 's'.
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirstScan[] = {0x10, 0x1E, 0x2C};
  if (key >= 0) return 0;
  const int scan = -key;
  for (int r = 0; r < 3; ++r) {
    const std::string row = kRows[r];
    if (scan >= kFirstScan[r] && scan < kFirstScan[r] + static_cast<int>(row.size()))
      return row[static_cast<size_t>(scan - kFirstScan[r])];
  }
  return 0;
}

struct Outcome {
  int16_t menu = 0, item = 0, key = 0, result = 0;
};

// k is passed by value because Close sets t.item to 0, and the Enter key passes t.item here. The
// menu number returned is 1-based.
Outcome Chosen(MenuTurn& t, int k, int16_t key) {
  const int16_t menu = static_cast<int16_t>(t.current + 1);
  t.Close();
  return {menu, static_cast<int16_t>(k), key, kCtlKeyEnded};
}

// Ends without a choice: menu and item are 0, and key 0 reports a focus move instead of a key.
Outcome Ended(MenuTurn& t, int16_t key) {
  t.Close();
  return {0, 0, key, key != 0 ? kCtlKeyEnded : kCtlFocusMoved};
}

// Follows the left button until it is released: titles open their menus, items are highlighted; releasing
// on an enabled item chooses it.
bool TrackLeftButton(MenuTurn& t, Outcome& out) {
  const HotSpotState& hs = HotSpots();
  for (;;) {
    const int16_t buttons = controls::ReadMouse();
    const int title = t.TitleAt(hs.MouseX, hs.MouseY);
    if (title >= 0) {
      // Nothing is redrawn while the pointer rests on the title whose menu is open. MoveTo reopens
      // only a menu that was down, so Open follows for the closed case and returns at once
      // otherwise.
      if (static_cast<size_t>(title) != t.current || !t.open) {
        t.MoveTo(static_cast<size_t>(title));
        t.Open();
      }
    } else if (const int k = t.ItemAt(hs.MouseX, hs.MouseY); k > 0 && t.Selectable(k)) {
      t.Highlight(k);
    }
    // Tested after the highlighting, so the position at release decides. A release on a title, a
    // separator or a disabled item chooses nothing and leaves the menu open.
    if ((buttons & controls::kLeftButton) == 0) {
      const int k = t.ItemAt(hs.MouseX, hs.MouseY);
      if (k > 0 && t.Selectable(k) && t.Enabled(k)) {
        out = Chosen(t, k, kKeyEnter);
        return true;
      }
      return false;
    }
  }
}

// The turn on the bar: the outcome of a choice or of an ending key is kept in `out`.
class BarTurn : public controls::ControlTurn {
 public:
  explicit BarTurn(MenuTurn& t) : ControlTurn(t.rec.Header), t_(t) {}
  Outcome out;

 private:
  // The open menu hangs below the bar's rectangle, so it is tested separately to count as part of
  // the control.
  bool Owns(int x, int y) const override { return t_.OnBar(x, y) || t_.InMenu(x, y); }
  std::optional<int16_t> Press() override {
    if (TrackLeftButton(t_, out)) return out.result;
    return std::nullopt;
  }
  std::optional<int16_t> Key(int16_t key) override;

  // The bar's focus mark is its highlighted title, which MenuBar draws around the turn.
  void ShowFocusMark(bool) override {}
  // An open pull-down is closed whenever the turn may end: a right click, a press outside, Tab, Alt alone.
  void Leave() override { t_.Close(); }
  bool AltAloneEnds() const override { return true; }
  int16_t TabEnded(int16_t key) override { return End(Ended(t_, key)); }

  int16_t End(const Outcome& o) {
    out = o;
    return o.result;
  }

  MenuTurn& t_;
};

std::optional<int16_t> BarTurn::Key(int16_t key) {
  MenuTurn& t = t_;
  const size_t count = t.layout.size();
  if (key == kKeyEsc) {
    t.Close();
    // Esc also moves the focus to position 1, which the other ending keys do not do here.
    HotSpots().FocusNumber = 1;
    return End(Ended(t, key));
  }
  // Enter works in two stages: it opens a closed menu, then chooses the highlighted item. On a
  // disabled item it does nothing.
  if (key == kKeyEnter) {
    if (!t.open) {
      t.Open();
    } else if (t.item > 0 && t.Enabled(t.item)) {
      return End(Chosen(t, t.item, key));
    }
    return std::nullopt;
  }
  if (key == kKeyLeft || key == kKeyRight) {
    // Adding count before subtracting keeps the unsigned index from wrapping below 0: with 3
    // titles, left from 0 gives (0 + 3 - 1) % 3 = 2.
    t.MoveTo(key == kKeyLeft ? (t.current + count - 1) % count : (t.current + 1) % count);
    return std::nullopt;
  }
  if (key == kKeyUp || key == kKeyDown) {
    if (t.open) t.Highlight(t.NextSelectable(t.item, key == kKeyUp ? -1 : 1));
    return std::nullopt;
  }
  int letter = key > 32 ? key : 0;
  if (key < 0) {
    letter = AltLetter(key);
    // The arrows are negative keys too and must be handled above, or they would end the turn here.
    if (letter == 0) return End(Ended(t, key));  // another extended key
    // Alt used with a letter: its release is not Alt pressed and released alone.
    controls::WaitAltReleased();
  }
  if (letter == 0) return std::nullopt;
  // With a menu open a letter is looked up only among its enabled items, and the first match wins;
  // titles are searched only while the menu is closed.
  if (t.open) {
    for (int k = 1; k <= t.place().items; ++k) {
      const std::string& text = Text(t.menus, t.current, static_cast<size_t>(k));
      if (t.Selectable(k) && t.Enabled(k) && SameLetter(text, Flag(t.hotkey, t.current, k), letter))
        return End(Chosen(t, k, key));
    }
    return std::nullopt;
  }
  for (size_t m = 0; m < count; ++m) {
    // A title's hot key opens its menu and the turn goes on, whereas an item's hot key ends it.
    if (SameLetter(Trimmed(Text(t.menus, m, 0)), Flag(t.hotkey, m, 0), letter)) {
      t.MoveTo(m);
      t.Open();
      break;
    }
  }
  return std::nullopt;
}

Outcome RunMenuTurn(MenuTurn& t) {
  BarTurn turn(t);
  const int16_t result = turn.Run();
  Outcome out = turn.out;  // all 0 when the turn ended through the skeleton
  out.result = result;
  return out;
}

// Selects the font, fills Y2 and BarHeight.
void Prepare(MenuRec& rec, int y2_extra) {
  // The font must be selected before its height is read.
  controls::UseFont(rec.Font);
  const int16_t h = Fonts().CharHeight;
  // Y2 is filled in only when it is -1 and stays in the shared record, so a later call keeps it
  // unless the caller sets -1 again.
  if (rec.Y2 == -1) rec.Y2 = static_cast<int16_t>(rec.Y1 + h + y2_extra);
  rec.BarHeight = static_cast<int16_t>(h + 1);
}

}  // namespace

MenuRec& TheMenuRec() {
  static MenuRec rec;
  return rec;
}

void FinishMenuCall(MenuRec& rec) {
  // Keep preserves the header for one more call and is used up by it; otherwise the header goes
  // back to its defaults.
  if (rec.Header.Keep == 0) {
    ResetHeader(rec.Header);
  } else {
    rec.Header.Keep = 0;
  }
}

std::vector<MenuPlace> MenuLayout(const MenuRec& rec, const MenuTexts& menus) {
  std::vector<MenuPlace> layout;
  const int h = Fonts().CharHeight;
  // With X1 = 0 and the title "File", the column is 3 and the title covers pixels 8 to 55, blanks
  // included. The next column is 3 + 4 + 2 = 9, whose area starts at 56, so neighbouring titles
  // meet without a gap.
  int column = rec.X1 / 8 + 3;
  for (size_t m = 0; m < menus.size(); ++m) {
    const std::string title = Trimmed(Text(menus, m, 0));
    // The first empty title ends the bar, and the first empty item ends its menu, even when filled
    // entries follow.
    if (title.empty()) break;
    MenuPlace p;
    const int length = static_cast<int>(title.size());
    p.title_column = column;
    p.title_x1 = (column - 2) * 8;
    p.title_x2 = (column + length) * 8 - 1;
    int widest = 0;
    for (size_t k = 1; k < menus[m].size(); ++k) {
      const std::string item = Trimmed(menus[m][k]);
      if (item.empty()) break;
      ++p.items;
      widest = std::max(widest, static_cast<int>(item.size()));
    }
    p.x1 = (column - 2) * 8;
    p.y1 = rec.Y1 + rec.BarHeight;
    // Two blank columns stand on each side of the widest item: 6 characters from x1 = 8 give 8 +
    // 10 * 8 = 88.
    p.x2 = p.x1 + (widest + 4) * 8;
    // The extra row is shared as half-row margins above and below the items, matching RowY.
    p.y2 = p.y1 + (p.items + 1) * h;
    layout.push_back(p);
    column += length + 2;
  }
  return layout;
}

int16_t MenuBarDraw(const MenuTexts& menus, const MenuFlags& /*disabled*/, const MenuFlags& hotkey) {
  MenuRec& rec = TheMenuRec();
  Prepare(rec, 2);
  const std::vector<MenuPlace> layout = MenuLayout(rec, menus);
  // Drawing and registering the hot spot are separate requests, each made by setting its header
  // flag to -1.
  if (rec.Header.Draw == -1) DrawBarItself(rec, menus, hotkey, layout);
  if (rec.Header.Register == -1) controls::PrepareHotSpot({rec.X1, rec.Y1, rec.X2, rec.Y2}, rec.Header);
  FinishMenuCall(rec);
  return 0;
}

int16_t MenuBar(const MenuTexts& menus, const MenuFlags& disabled, const MenuFlags& hotkey, int16_t& menu_no,
                int16_t& item_no, int16_t& key) {
  MenuRec& rec = TheMenuRec();
  Prepare(rec, 1);
  MenuTurn t{rec, menus, disabled, hotkey, MenuLayout(rec, menus)};
  // The outputs are cleared first, so the early return for an empty bar also reports no choice.
  menu_no = item_no = key = 0;
  if (t.layout.empty()) {
    FinishMenuCall(rec);
    controls::EndTurn();
    return 0;
  }
  DrawBarItself(rec, menus, hotkey, t.layout);
  DrawTitle(rec, menus, hotkey, t.place(), t.current, true);
  const Outcome out = RunMenuTurn(t);
  // The turn may have moved to another title, so the one now current is set back to plain.
  DrawTitle(rec, menus, hotkey, t.place(), t.current, false);
  menu_no = out.menu;
  item_no = out.item;
  key = out.key;
  FinishMenuCall(rec);
  controls::EndTurn();
  return out.result;
}

}  // namespace kova

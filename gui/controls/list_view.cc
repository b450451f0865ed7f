/*
 * Draws a list box and moves its selection, for items held in memory or loaded in windows from a
 * list file. Prepare has to run first: it corrects the record's fields, opens the file if there is
 * one, and settles the count, geometry and colours that drawing and moving rely on. A move that
 * can leave the page shown first gets the target page loaded, then changes Current and CurrentRow
 * together, and repaints as little as it can: two rows, a shifted block of pixels with the freed
 * strip, or the whole page. The thumbs remember where they were last drawn, so an unchanged one is
 * left alone.
 */
#include "list_view.h"

#include <algorithm>
#include <cctype>

#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/edit_field.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/string_arrays.h"
#include "gui/hw/vga_block.h"
#include "gui/kernel/decorations.h"

namespace kova::lists {
namespace {

using controls::Rect;

void FillRect(const Rect& r, int32_t colour) {
  Box(r.x1, r.y1, r.x2, r.y2, colour, true);
}

void DrawCells(int col, int row, const std::string& text, int32_t colour) {
  int16_t c = static_cast<int16_t>(col), r = static_cast<int16_t>(row), underline = 0;
  DrawTextCells(c, r, text, underline, colour);
}

// The W characters of `text` from character `first` on, blanks where it ends.
std::string Window(const std::string& text, int first, int width) {
  std::string shown(static_cast<size_t>(width), ' ');
  // `first` is 1-based and must be at least 1; a start beyond the text leaves only blanks.
  const size_t from = static_cast<size_t>(first - 1);
  for (size_t i = 0; i < shown.size() && from + i < text.size(); ++i) {
    const char c = text[from + i];
    shown[i] = c == '\0' ? ' ' : c;
  }
  return shown;
}

// Moves the pixels of a rectangle with the pointer hidden.
void MoveRect(int column, int row, int width_bytes, int height, int dx, int dy) {
  HideMouse();
  VgaMoveRect(static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(width_bytes),
              static_cast<int16_t>(height), static_cast<int16_t>(dx), static_cast<int16_t>(dy));
  ShowMouse();
}

}  // namespace

ListView::ListView(ListRec& r, std::vector<std::string>& i) : rec(r), items(i) {}

// Returns 0 or a list file status. The order matters: the count limits VisibleRows, the corrected
// sizes go into ComputeGeometry, and SettleRows and EnsureLoaded need the resulting g.rows. With
// first_load false, items that already cover the page are kept.
int16_t ListView::Prepare(bool first_load) {
  const KernelConfig& cfg = Config();
  // A colour is the text colour plus 256 times the background, so 7 on 1 is 263. The value 0
  // counts as not set.
  if (rec.Colour == 0) rec.Colour = cfg.Controltextcolr + 256 * cfg.Controlcolr;
  file_backed = rec.FileBacked == -1;
  // File backing wins over edit mode, and edit mode in turn switches the ruled lines off.
  edit_mode = rec.EditMode == -1 && !file_backed;
  if (edit_mode) rec.Ruled = 0;
  rec.FirstColumn = std::max<int16_t>(rec.FirstColumn, 1);
  rec.Current = std::max<int32_t>(rec.Current, 1);
  rec.CurrentRow = std::max<int16_t>(rec.CurrentRow, 1);
  rec.FirstLoaded = std::max<int32_t>(rec.FirstLoaded, 1);
  int16_t status = 0;
  if (file_backed) {
    file_ = std::make_unique<ListFileReader>(TrimSpaces(rec.ListFile));
    status = file_->status();
    count = status == 0 ? file_->header().record_count : 0;
    if (status == 0) rec.ItemCount = count;
  } else {
    // In-memory items count from 1 and element 0 is not shown, so a vector of 6 holds at most 5
    // items. A negative ItemCount means as many as there are.
    const int32_t upper = static_cast<int32_t>(items.empty() ? 0 : items.size() - 1);
    count = rec.ItemCount < 0 ? upper : std::min(rec.ItemCount, upper);
    rec.ItemCount = count;
  }
  // Normalise the sizes (the text must end inside column 80).
  const int16_t col = static_cast<int16_t>(RoundEven(rec.X / 8.0 + 1));
  rec.VisibleWidth = std::clamp<int16_t>(rec.VisibleWidth, rec.HScroll == -1 ? 10 : 1,
                                         static_cast<int16_t>(std::max(80 - col, 1)));
  // The step stays between 1 and half the width, so at least half of the old text remains in view:
  // a width of 40 allows up to 20.
  rec.HStep = std::clamp<int16_t>(rec.HStep, 1, static_cast<int16_t>(std::max(rec.VisibleWidth / 2, 1)));
  if (rec.HeaderColour == 0) rec.HeaderColour = rec.Colour;
  rec.VisibleRows = std::max<int16_t>(rec.VisibleRows, 1);
  // A box for 10 rows with 4 items shrinks to 4 rows; an empty list keeps its size. The smaller
  // value stays in the record, so the box does not grow back by itself when items are added.
  if (count > 0 && count < rec.VisibleRows) rec.VisibleRows = static_cast<int16_t>(count);
  // One record more than the page holds: EnsureLoaded's last resort starts a window one item above
  // the page, and that window must still reach the page's bottom row.
  if (file_backed)
    rec.LoadCount = std::max<int16_t>(rec.LoadCount, static_cast<int16_t>(rec.VisibleRows + 1));
  g = ComputeGeometry(rec, Fonts().CharHeight);

  colours.text = rec.Colour;
  colours.highlight = cfg.Highlightcolr;
  colours.header = rec.HeaderColour;
  colours.edit = TheEditRec().Colour != 0 ? TheEditRec().Colour : rec.Colour;

  if (count > 0) {
    // A file is shown in its own order, since only a window of it is in memory. An in-memory sort
    // starts at item 1 and covers at most 32767 items.
    if (rec.Sort == -1 || rec.Sort == -2) {
      if (!file_backed)
        SortStrings(items, 1, static_cast<int16_t>(std::min<int32_t>(count, 32767)), rec.Sort == -1 ? 0 : 1);
    }
    rec.Current = std::min(rec.Current, count);
    SettleRows();
    if (file_backed) {
      // This brings back the window the record asks for; the check below may replace it if the
      // current page lies outside.
      if (first_load) {
        int32_t first = rec.FirstLoaded;
        status = file_->Load(first, rec.LoadCount, items);
        if (status == 0) rec.FirstLoaded = first;
      }
      if (status == 0 && !EnsureLoaded(rec.Current, rec.CurrentRow, true)) status = load_status;
    }
  }
  return status;
}

// Keeps Current and works out the row it can have without blank rows at the end or a page starting
// before item 1. With 20 items, 8 rows, Current 18 and row 2, top 17 would run past the end, so
// top becomes 13 and the row 6.
void ListView::SettleRows() {
  const int rows = g.rows;
  int row = std::clamp<int>(rec.CurrentRow, 1, rows);
  int32_t top = rec.Current - row + 1;
  if (top + rows - 1 > count) top = std::max<int32_t>(count - rows + 1, 1);
  if (top < 1) top = 1;
  rec.CurrentRow = static_cast<int16_t>(rec.Current - top + 1);
}

// The length that limits sideways scrolling. File records share one length, so the first loaded
// one speaks for the rest; in memory MaxLength decides, or item 1 alone if that is not set.
int ListView::Extent() const {
  if (file_backed) return static_cast<int>(Item(rec.FirstLoaded).size());
  if (rec.MaxLength > 0) return rec.MaxLength;
  return static_cast<int>(Item(1).size());
}

// An extent of 100 in a width of 40 gives 61, where the last character stands at the right edge.
int ListView::MaxFirstColumn() const {
  return std::max(Extent() - g.w + 1, 1);
}

// `i` is the number in the whole list. With FirstLoaded 200, item 205 is items[5]; in memory the
// number is the index itself. Anything outside gives the empty string, so rows without an item are
// drawn blank with no extra check.
const std::string& ListView::Item(int32_t i) const {
  const int64_t at = static_cast<int64_t>(i) - (file_backed ? rec.FirstLoaded : 0);
  if (i < 1 || i > count || at < 0 || at >= static_cast<int64_t>(items.size())) return empty_;
  return items[static_cast<size_t>(at)];
}

// Gives null where Item gives the shared empty string, because a caller that writes must not alter
// that one.
std::string* ListView::MutableItem(int32_t i) {
  const int64_t at = static_cast<int64_t>(i) - (file_backed ? rec.FirstLoaded : 0);
  if (i < 1 || i > count || at < 0 || at >= static_cast<int64_t>(items.size())) return nullptr;
  return &items[static_cast<size_t>(at)];
}

// ---- drawing ----

void ListView::DrawFrame(const std::string& header) {
  const KernelConfig& cfg = Config();
  const int32_t back = colours.Back();
  const bool outline = rec.NoOutline != -1;
  // `whole` grows to take in the bars and the header, so that the edge or shadow at the end runs
  // around the complete control.
  Rect whole = g.TextBox();
  if (g.vbar) whole.x2 = static_cast<int16_t>(g.x2);
  if (g.hbar) whole.y2 = static_cast<int16_t>(g.y2 + 19);
  if (rec.HeaderLine == -1) {
    const int16_t font = rec.HeaderFont >= 0 && rec.HeaderFont <= 6 ? rec.HeaderFont : rec.Font;
    // The header can have its own font, so its height is read while that font is active; then the
    // list's font is put back.
    controls::UseFont(font);
    const int hh = Fonts().CharHeight;
    controls::UseFont(rec.Font);
    const Rect hb = ListGeometry::Box(g.x - 4, g.y - hh - 4, g.x2 - 19, g.y);
    FillRect(hb, colours.header / 256);
    if (outline) Box(hb.x1, hb.y1, hb.x2, hb.y2, cfg.Outlinecolr, false);
    whole.y1 = hb.y1;
    DrawHeaderText(header);
  }
  const Rect tb = g.TextBox();
  FillRect(tb, back);
  if (outline) Box(tb.x1, tb.y1, tb.x2, tb.y2, cfg.Outlinecolr, false);
  TheButtonRec().Font = rec.Font;
  if (g.vbar) {
    const Rect bar = ListGeometry::Box(g.x2 - 19, g.y, g.x2, g.y2);
    FillRect(bar, cfg.Scrollbarcolr);
    Box(bar.x1, bar.y1, bar.x2, bar.y2, cfg.Outlinecolr, false);
    int16_t x = bar.x1, y = bar.y1, mode = -1;
    ScrollArrowUp(x, y, mode);
    x = bar.x1;
    y = static_cast<int16_t>(g.y2 - 19);
    mode = -1;
    ScrollArrowDown(x, y, mode);
  }
  if (g.hbar) {
    const Rect bar = ListGeometry::Box(g.x - 4, g.y2, g.x2 - 19, g.y2 + 19);
    FillRect(bar, cfg.Scrollbarcolr);
    Box(bar.x1, bar.y1, bar.x2, bar.y2, cfg.Outlinecolr, false);
    int16_t x = bar.x1, y = bar.y1, mode = -1;
    ScrollArrowLeft(x, y, mode);
    x = static_cast<int16_t>(g.x2 - 38);
    y = bar.y1;
    mode = -1;
    ScrollArrowRight(x, y, mode);
  }
  controls::UseFont(rec.Font);
  // -3 is a drop shadow: two black strips four pixels wide, along the right and bottom sides,
  // starting four pixels in.
  if (rec.Edge3D == -3) {
    const int32_t black = Colours().Black;
    FillRect(ListGeometry::Box(whole.x2 + 1, whole.y1 + 4, whole.x2 + 4, whole.y2 + 4), black);
    FillRect(ListGeometry::Box(whole.x1 + 4, whole.y2 + 1, whole.x2 + 4, whole.y2 + 4), black);
  } else if (rec.Edge3D == -1 || rec.Edge3D == -2) {
    // -1 is gray at the top and left and bright white at the bottom and right, which looks sunken;
    // -2 swaps the two and looks raised.
    const int32_t a = rec.Edge3D == -1 ? Colours().Gray : Colours().BrightWhite;
    const int32_t b = rec.Edge3D == -1 ? Colours().BrightWhite : Colours().Gray;
    Line(whole.x1 - 1, whole.y1 - 1, whole.x2 + 1, whole.y1 - 1, a);
    Line(whole.x1 - 1, whole.y1 - 1, whole.x1 - 1, whole.y2 + 1, a);
    Line(whole.x1 - 1, whole.y2 + 1, whole.x2 + 1, whole.y2 + 1, b);
    Line(whole.x2 + 1, whole.y1 - 1, whole.x2 + 1, whole.y2 + 1, b);
  }
  // The bars have just been filled over, so the next DrawThumbs must paint even if the positions
  // have not changed.
  thumbs_drawn_ = false;
}

// The header starts at FirstColumn like the rows. ScrollColumns does not redraw it, so it follows
// a sideways move only when this is called afterwards.
void ListView::DrawHeaderText(const std::string& header) {
  if (rec.HeaderLine != -1) return;
  const int16_t font = rec.HeaderFont >= 0 && rec.HeaderFont <= 6 ? rec.HeaderFont : rec.Font;
  controls::UseFont(font);
  const int hh = Fonts().CharHeight;
  DrawCells(g.col, g.y - hh - 2, Window(header, rec.FirstColumn, g.w), colours.header);
  controls::UseFont(rec.Font);
}

// In edit mode the current row has the edit colour whether it is lit or not.
int32_t ListView::RowColour(int k, bool lit) const {
  const bool current = Top() + k - 1 == rec.Current;
  if (current && edit_mode) return colours.edit;
  if (current && lit) return colours.highlight;
  return colours.text;
}

// x1 and x2 bound the lines so that DrawColumn can renew a single cell's piece of them. They lie
// on the row's own first and last pixel lines, so this has to come after the text. On a ruled row
// the rule goes over the lower dotted line.
void ListView::DrawRowDecor(int k, bool lit, int x1, int x2) {
  const int32_t item = Top() + k - 1;
  const int y = g.RowY(k);
  if (item == rec.Current && lit && !edit_mode && rec.Header.FocusMark == -1) {
    Line(x1, y, x2, y, colours.Back(), controls::kDottedStyle);
    Line(x1, y + g.h - 1, x2, y + g.h - 1, colours.Back(), controls::kDottedStyle);
  }
  if (rec.Ruled == -1 && !edit_mode) Line(x1, y + g.h - 1, x2, y + g.h - 1, rec.RuleColour);
}

void ListView::DrawRow(int k, bool lit) {
  if (k < 1 || k > g.rows) return;
  const int32_t item = Top() + k - 1;
  const int y = g.RowY(k);
  if (edit_mode) Line(g.col * 8 - 9, y, g.col * 8 - 9, y + g.h - 1, colours.Back());
  DrawCells(g.col, y, Window(Item(item), rec.FirstColumn, g.w), RowColour(k, lit));
  DrawRowDecor(k, lit, g.col * 8 - 8, g.col * 8 + 8 * g.w - 9);
}

void ListView::DrawPage(bool lit) {
  for (int k = 1; k <= g.rows; ++k)
    DrawRow(k, lit);
}

// `full` clears the whole track; otherwise a thumb is touched only when its span has changed. A
// disabled list gets no thumbs.
void ListView::DrawThumbs(bool full) {
  if (rec.Header.Enabled != -1) return;
  const KernelConfig& cfg = Config();
  if (!thumbs_drawn_) full = true;
  if (g.vbar) {
    const Rect track = g.VTrack();
    const ThumbSpan t = VerticalThumb(g, count, rec.Current);
    if (full || !(t == vthumb_)) {
      if (full) {
        FillRect(ListGeometry::Box(track.x1 + 1, track.y1, track.x2 - 1, track.y2), cfg.Scrollbarcolr);
      } else if (vthumb_.last >= vthumb_.first) {
        // A thumb may reach onto the down arrow's top edge, which stays.
        const int first = std::max<int>(vthumb_.first, track.y1),
                  last = std::min<int>(vthumb_.last, track.y2);
        // The old thumb covered the bar's side lines as well, so after the fill that stretch of
        // both is drawn again.
        FillRect(ListGeometry::Box(track.x1, first, track.x2, last), cfg.Scrollbarcolr);
        Line(track.x1, first, track.x1, last, cfg.Outlinecolr);
        Line(track.x2, first, track.x2, last, cfg.Outlinecolr);
      }
      if (t.last > t.first) {
        int16_t x1 = track.x1, y1 = static_cast<int16_t>(t.first), x2 = track.x2,
                y2 = static_cast<int16_t>(t.last), style = 0, unused1 = 0, unused2 = 0;
        int32_t colour = 0;
        ControlFrame(x1, y1, x2, y2, style, unused1, colour, unused2);
      }
      vthumb_ = t;
    }
  }
  if (g.hbar) {
    const Rect track = ListGeometry::Box(g.x + 16, g.y2, g.x2 - 38, g.y2 + 19);
    const ThumbSpan t = HorizontalThumb(g, Extent(), rec.FirstColumn);
    if (full || !(t == hthumb_)) {
      if (full) {
        FillRect(ListGeometry::Box(track.x1, track.y1 + 1, track.x2 - 1, track.y2 - 1), cfg.Scrollbarcolr);
      } else if (hthumb_.last >= hthumb_.first) {
        // A thumb may reach onto the right arrow's left edge, which stays.
        const int first = hthumb_.first, last = std::min<int>(hthumb_.last, track.x2 - 1);
        FillRect(ListGeometry::Box(first, track.y1, last, track.y2), cfg.Scrollbarcolr);
        Line(first, track.y1, last, track.y1, cfg.Outlinecolr);
        Line(first, track.y2, last, track.y2, cfg.Outlinecolr);
      }
      int16_t x1 = static_cast<int16_t>(t.first), y1 = track.y1, x2 = static_cast<int16_t>(t.last),
              y2 = track.y2, style = 0, unused1 = 0, unused2 = 0;
      int32_t colour = 0;
      ControlFrame(x1, y1, x2, y2, style, unused1, colour, unused2);
      hthumb_ = t;
    }
  }
  thumbs_drawn_ = true;
}

// Hiding paints the same rectangle in the background colour, so both cases must share these
// coordinates. The mark runs just inside the outline and just below the last row, clear of the
// text.
void ListView::DrawFocusMark(bool show) {
  const int x1 = g.x - 3, y1 = g.y + 1, x2 = g.x2 - 20, y2 = g.y + 4 + g.rows * g.h;
  if (show) {
    Box(x1, y1, x2, y2, Config().Outlinecolr, false, controls::kDottedStyle);
  } else {
    Box(x1, y1, x2, y2, colours.Back(), false);
  }
}

// ---- file-backed windows ----

bool ListView::Reload(int32_t first) {
  int32_t start = std::max<int32_t>(first, 1);
  // Load writes the clamped start back into `start`. If it fails, the items and FirstLoaded still
  // belong together, and load_status keeps the reason.
  load_status = file_ ? file_->Load(start, rec.LoadCount, items) : kListFileCannotOpen;
  if (load_status != 0) return false;
  rec.FirstLoaded = start;
  return true;
}

// Gets the page that would show `current` on `row` into items. It does not touch Current, so
// callers ask before they move and can give up on false.
bool ListView::EnsureLoaded(int32_t current, int row, bool moving_down) {
  if (!file_backed) return true;
  const int32_t top = current - row + 1;
  const int32_t bottom = std::min<int32_t>(top + g.rows - 1, count);
  const int32_t last_start = std::max<int32_t>(count - rec.LoadCount + 1, 1);
  int32_t start = 0;
  // With 1000 items, 10 rows, LoadCount 50, FirstLoaded 1 and a down margin of 40, reaching item
  // 41 on row 10 gives start 31. The page 32 to 41 lies within 31 to 80, so that window is loaded.
  if (moving_down && current >= rec.FirstLoaded + rec.ReloadDownMargin) {
    start = std::min(current - row, last_start);
  } else if (!moving_down && current <= rec.FirstLoaded + rec.ReloadUpMargin) {
    start = std::max<int32_t>(current - g.rows, 1);
  }
  const auto covers = [&](int32_t first, int64_t size) { return top >= first && bottom <= first + size - 1; };
  // On the first page current - row is 0, which means no early reload.
  if (start >= 1 && start != rec.FirstLoaded) {
    const int32_t first = std::clamp(start, int32_t{1}, last_start);
    // The margins decide when; the page shown must be in the new window whatever they are.
    if (covers(first, rec.LoadCount)) return Reload(first);
  }
  if (covers(rec.FirstLoaded, static_cast<int64_t>(items.size()))) return true;
  // Reached when the page is not in memory and the margins gave no usable window. It starts one
  // item above the page, or earlier if that would run past the last record.
  return Reload(std::clamp(top - 1, int32_t{1}, last_start));
}

// ---- moves ----

void ListView::ScrollRows(int dy_rows) {
  // Column and width count units of 8 pixels, the vertical distance counts pixels.
  MoveRect(g.col - 1, g.RowY(1), g.w, g.rows * g.h, 0, dy_rows * g.h);
}

bool ListView::StepDown() {
  if (rec.Current >= count) return false;
  // Loading comes before any change, so a failure leaves screen and record as they were.
  if (!EnsureLoaded(rec.Current + 1, std::min<int>(rec.CurrentRow + 1, g.rows), true)) return false;
  // The old row is drawn unlit before the scroll, which would otherwise carry the highlight along
  // with it.
  DrawCurrent(false);
  ++rec.Current;
  if (rec.CurrentRow < g.rows) {
    ++rec.CurrentRow;
  } else {
    ScrollRows(-1);
  }
  DrawCurrent(highlight);
  DrawThumbs(false);
  return true;
}

bool ListView::StepUp() {
  if (rec.Current <= 1) return false;
  if (!EnsureLoaded(rec.Current - 1, std::max<int>(rec.CurrentRow - 1, 1), false)) return false;
  DrawCurrent(false);
  --rec.Current;
  if (rec.CurrentRow > 1) {
    --rec.CurrentRow;
  } else {
    // On the top row the text moves down instead, and the new item is drawn in the first row.
    ScrollRows(1);
  }
  DrawCurrent(highlight);
  DrawThumbs(false);
  return true;
}

// Puts `item` on `row` as far as the ends of the list allow: with 100 items and 10 rows, item 98
// on row 1 gives top 91 and row 8. True means Current changed; false can also mean an empty list
// or a failed load.
bool ListView::GoTo(int32_t item, int row) {
  if (count < 1) return false;
  item = std::clamp<int32_t>(item, 1, count);
  row = std::clamp(row, 1, g.rows);
  int32_t top = item - row + 1;
  top = std::clamp<int32_t>(top, 1, std::max<int32_t>(count - g.rows + 1, 1));
  row = static_cast<int>(item - top + 1);
  const bool down = item >= rec.Current;
  if (!EnsureLoaded(item, row, down)) return false;
  const bool changed = item != rec.Current;
  // Compared before Current and CurrentRow change, while Top() still stands for the page on the
  // screen.
  const bool same_page = top == Top();
  if (same_page) {
    DrawCurrent(false);
    rec.Current = item;
    rec.CurrentRow = static_cast<int16_t>(row);
    DrawCurrent(highlight);
  } else {
    rec.Current = item;
    rec.CurrentRow = static_cast<int16_t>(row);
    DrawPage(highlight);
  }
  DrawThumbs(false);
  return changed;
}

// The first call goes to the bottom row of the page and the next one turns it: from top 1 with 10
// rows to item 10, then to item 20 with top 11. GoTo takes care of the list's end.
bool ListView::PageDown() {
  if (rec.CurrentRow < g.rows) return GoTo(Top() + g.rows - 1, g.rows);
  return GoTo(Top() + 2 * g.rows - 1, g.rows);
}

// The mirror image: from item 20 with top 11 to item 11, then to item 1.
bool ListView::PageUp() {
  if (rec.CurrentRow > 1) return GoTo(Top(), 1);
  return GoTo(Top() - g.rows, 1);
}

bool ListView::SelectRow(int k) {
  // A row above or below the box counts as the nearest one. The page shown does not change, so
  // nothing has to be loaded.
  k = std::clamp(k, 1, g.rows);
  const int32_t item = Top() + k - 1;
  if (item > count || item == rec.Current) return false;
  DrawCurrent(false);
  rec.Current = item;
  rec.CurrentRow = static_cast<int16_t>(k);
  DrawCurrent(highlight);
  DrawThumbs(false);
  return true;
}

bool ListView::LetterJump(int16_t key) {
  // A file-backed list has only a window in memory, so a search could not see the other items.
  if (file_backed || count < 1) return false;
  const int wanted = std::toupper(key & 0xFF);
  for (int32_t n = 1; n <= count; ++n) {
    // Starts after Current and wraps, trying Current itself last: with 5 items and Current 5, n =
    // 1 gives item 1.
    const int32_t i = (rec.Current - 1 + n) % count + 1;
    const std::string& item = Item(i);
    const size_t first = item.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // The cast matters because toupper is undefined for negative values other than EOF.
    if (std::toupper(static_cast<unsigned char>(item[first])) != wanted) continue;
    if (i == rec.Current) return false;
    // The found item at the top row, or at its place on the last page.
    const int32_t top = std::min<int32_t>(i, std::max<int32_t>(count - g.rows + 1, 1));
    return GoTo(i, static_cast<int>(i - top + 1));
  }
  return false;
}

// `c` counts from 0 at the left edge of the text. FirstColumn must already have its new value,
// since it selects the character shown.
void ListView::DrawColumn(int c) {
  for (int k = 1; k <= g.rows; ++k) {
    const int32_t item = Top() + k - 1;
    const std::string shown = Window(Item(item), rec.FirstColumn + c, 1);
    DrawCells(g.col + c, g.RowY(k), shown, RowColour(k, highlight));
    // The cell starts on a multiple of 8, so its piece of the dotted lines has their phase.
    const int x = (g.col - 1 + c) * 8;
    DrawRowDecor(k, highlight, x, x + 7);
  }
}

bool ListView::ScrollColumns(int delta) {
  // The clamped distance picks the method below: from column 60 with a maximum of 61, a delta of 5
  // moves by 1 and takes the pixel shift.
  const int target = std::clamp(rec.FirstColumn + delta, 1, MaxFirstColumn());
  if (target == rec.FirstColumn) return false;
  const int moved = target - rec.FirstColumn;
  rec.FirstColumn = static_cast<int16_t>(target);
  if (moved == 1 || moved == -1) {
    MoveRect(g.col - 1, g.RowY(1), g.w, g.rows * g.h, -moved, 0);
    // Moving right frees the last column, moving left the first.
    DrawColumn(moved > 0 ? g.w - 1 : 0);
  } else {
    DrawPage(highlight);
  }
  DrawThumbs(false);
  return true;
}

// The mark takes the place of the item's last character (-1) or first (-2), and removing it leaves
// a blank, so that position should be kept free. In a file-backed list only the loaded copy
// changes, and a reload brings back the file's text.
void ListView::ToggleMark(int32_t item) {
  if (rec.MarkMode != -1 && rec.MarkMode != -2) return;
  std::string* text = MutableItem(item);
  if (text == nullptr || text->empty()) return;
  char& mark = rec.MarkMode == -1 ? text->back() : text->front();
  mark = mark == kMarkCharacter ? ' ' : kMarkCharacter;
  // An item off the page is marked without drawing.
  const int32_t row = item - Top() + 1;
  if (row >= 1 && row <= g.rows) DrawRow(static_cast<int>(row), highlight);
}

}  // namespace kova::lists

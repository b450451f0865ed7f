// A list box on the screen during one call: its record, its items, its geometry and colours, the drawing
// of its parts and the moves of the current item, each drawing only what it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/list_box.h"
#include "list_file.h"
#include "list_geometry.h"

namespace kova::lists {

// A control called from inside another one's turn (a scroll arrow, the drop button) ends with EndTurn,
// which clears the shared words of the turn that is still running; this puts them back.
class NestedCall {
 public:
  NestedCall() : saved_(Controls()) {}
  ~NestedCall() {
    Controls().RightButtonEnds = saved_.RightButtonEnds;
    Controls().ActiveControlKind = saved_.ActiveControlKind;
  }
  NestedCall(const NestedCall&) = delete;
  NestedCall& operator=(const NestedCall&) = delete;

 private:
  ControlState saved_;
};

struct ListColours {
  int32_t text = 0;       // Colour, or the control colours
  int32_t highlight = 0;  // Highlightcolr
  int32_t header = 0;     // HeaderColour, or text
  int32_t edit = 0;       // the current item in edit mode
  int32_t Back() const { return text / 256; }
};

class ListView {
 public:
  ListView(ListRec& rec, std::vector<std::string>& items);

  // Steps 1 and 2 of a call: defaults, clamps, the item count (file-backed: from the file, loading the
  // first window when `first_load`), geometry. Returns 0 or the list file's status.
  [[nodiscard]] int16_t Prepare(bool first_load);

  ListRec& rec;
  std::vector<std::string>& items;
  ListGeometry g;
  ListColours colours;
  int32_t count = 0;  // items 1..count
  bool file_backed = false;
  bool edit_mode = false;

  int32_t Top() const { return rec.Current - rec.CurrentRow + 1; }
  int MaxFirstColumn() const;
  int Extent() const;  // characters an item holds, for the horizontal thumb

  // Item i (1-based); an item outside the array reads as empty.
  const std::string& Item(int32_t i) const;
  std::string* MutableItem(int32_t i);

  // Drawing.
  void DrawFrame(const std::string& header);
  void DrawHeaderText(const std::string& header);
  void DrawRow(int k, bool highlight);
  void DrawPage(bool highlight_current);
  void DrawCurrent(bool highlight) { DrawRow(rec.CurrentRow, highlight); }
  // Thumbs: `full` refills the tracks; otherwise a thumb is redrawn only when it moved.
  void DrawThumbs(bool full);
  void DrawFocusMark(bool show);

  // Moves; each keeps the current item highlighted (`highlight`) and returns true when Current changed.
  bool StepDown();
  bool StepUp();
  bool PageDown();
  bool PageUp();
  bool GoTo(int32_t item, int row);  // a new page
  bool SelectRow(int k);             // row k of the page becomes current
  bool LetterJump(int16_t key);
  bool ScrollColumns(int delta);  // FirstColumn by delta, clamped; true when it moved
  void ToggleMark(int32_t item);

  bool highlight = true;

  // File-backed: status of the last reload (0 when it worked).
  int16_t load_status = 0;

 private:
  // File-backed: makes sure the page with `current` on `row` is in memory, following the reload margins.
  bool EnsureLoaded(int32_t current, int row, bool moving_down);
  bool Reload(int32_t first);
  void ScrollRows(int dy_rows);
  void DrawColumn(int c);                              // character column c (0-based) of every row
  void DrawRowDecor(int k, bool lit, int x1, int x2);  // the focus lines and the rule of row k
  void SettleRows();
  int32_t RowColour(int k, bool highlight) const;

  std::unique_ptr<ListFileReader> file_;  // file-backed: open for the call
  ThumbSpan vthumb_, hthumb_;
  bool thumbs_drawn_ = false;
  std::string empty_;
};

}  // namespace kova::lists

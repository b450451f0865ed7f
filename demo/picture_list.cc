/*
 * Connects the shared list box record with the picture fields of DemoState. Each call first
 * refills the record from the state, and the position the list box leaves is copied back for the
 * next call. A turn may choose a new picture and show it, while UpdatePictureList goes the other
 * way and moves the list to an index set elsewhere.
 */
#include "picture_list.h"

#include <algorithm>
#include <string>

#include "gui/controls/list_box.h"

namespace kovademo {
namespace {

void FillListRec(const DemoState& s, CallKind kind) {
  kova::ListRec& rec = kova::TheListRec();
  SetCall(rec.Header, kind);
  rec.X = static_cast<int16_t>(s.FormX1 + 416);
  rec.Y = static_cast<int16_t>(s.FormY1 + 354);
  rec.FirstColumn = s.ListFirstColumn;
  rec.Current = s.PictureIndex;
  rec.CurrentRow = s.ListCurrentRow;
  rec.Colour = 2 + 256 * 7;
  rec.MarkMode = 0;
  rec.ItemCount = -1;
  rec.NoVScroll = 0;
  rec.HScroll = 0;
  rec.HStep = 1;
  rec.MaxLength = 20;
  rec.VisibleWidth = 20;
  rec.VisibleRows = kListVisibleRows;
  rec.State = kova::kListHighlightOnDraw;
  rec.NoOutline = 0;
  rec.HeaderLine = 0;
  rec.HeaderColour = 0;
  rec.EditMode = 0;
  rec.LetterJump = 0;
  rec.DoubleClickEnds = -1;
  rec.ClearOnExit = 0;
  rec.Ruled = 0;
  rec.RuleColour = 0;
  rec.Sort = 0;
  rec.Font = 0;
  rec.Edge3D = -2;
}

// The list's position after a call, kept for the next one.
void KeepListPosition(DemoState& s) {
  const kova::ListRec& rec = kova::TheListRec();
  s.ListFirstColumn = rec.FirstColumn;
  s.ListCurrentRow = rec.CurrentRow;
}

}  // namespace

void FillPictureList(DemoState& s) {
  std::string pattern = kPicturePattern;
  kova::FileList(s.PictureFiles, pattern, -1);
  // Entry 0 is left out of the count because items are numbered from 1: a size of 6 gives 5.
  s.PictureCount = static_cast<int16_t>(s.PictureFiles.size() - 1);
  s.PictureIndex = 1;
  s.ListFirstColumn = 1;
  s.ListCurrentRow = 1;
  s.PictureName = s.PictureFiles[1];
}

int16_t CallPictureList(DemoState& s, CallKind kind) {
  FillListRec(s, kind);
  const int16_t result = kova::ListBox(s.PictureFiles, "");
  // A display call changes no state; only a turn can move the position or choose another item.
  if (kind == CallKind::kDisplay) return result;
  KeepListPosition(s);
  const auto current =
      static_cast<int16_t>(std::clamp<int32_t>(kova::TheListRec().Current, 1, s.PictureCount));
  // The picture is loaded again only when the item changed, with the box cleared first because the
  // new one may be smaller.
  if (current != s.PictureIndex) {
    s.PictureIndex = current;
    s.PictureName = s.PictureFiles[static_cast<size_t>(current)];
    ShowPictureBox(s, true);
  }
  return result;
}

void UpdatePictureList(DemoState& s) {
  FillListRec(s, CallKind::kTurn);
  kova::ListRec& rec = kova::TheListRec();
  // FillListRec sets up a turn, so Update must be set after it to make this an Update call.
  rec.Header.Update = -1;
  rec.Current = s.PictureIndex;
  // With 6 visible rows, index 4 lands on row 4 and index 9 on row 6, the last.
  rec.CurrentRow = std::min(s.PictureIndex, kListVisibleRows);
  kova::ListBox(s.PictureFiles, "");
  KeepListPosition(s);
}

}  // namespace kovademo

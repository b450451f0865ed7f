// The picture list (tab position 20) and the combo box (tab position 12) of the main form: the list of the
// "*.pcx" files of the current directory that chooses the picture shown, and the drop list of the edit
// field's lines.
#pragma once

#include <cstdint>

#include "demo_state.h"
#include "form_controls.h"

namespace kovademo {

// PictureFiles := the "*.pcx" files of the current directory, sorted ascending ("No Files    " when there
// is none); PictureCount := their number; PictureIndex 1 and PictureName the first of them.
void FillPictureList(DemoState& state);

// The list box of PictureFiles at (416, 354) of the form, as a display call or as its turn. After the turn
// its position is stored in ListFirstColumn, PictureIndex and ListCurrentRow, and a new current item is
// shown in the picture box.
int16_t CallPictureList(DemoState& state, CallKind kind);

// The list box's Update call that moves it to PictureIndex, on row min(PictureIndex, 6).
void UpdatePictureList(DemoState& state);

// The combo box beside the edit field, on ComboText and ComboItems.
int16_t CallComboBox(DemoState& state, CallKind kind);

}  // namespace kovademo

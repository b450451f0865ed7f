// The picture list of the main form (tab position 20): the list of the "*.pcx" files of the current
// directory that chooses the picture shown.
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

}  // namespace kovademo

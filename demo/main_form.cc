/*
 * Builds the main window and passes control to whichever control has the focus. RunMainForm lists
 * the pictures, draws the form and loops on the kernel's shared FocusNumber, read as a tab
 * position: a pass normally runs one control's turn and acts on its result. Positions are taken
 * relative to FormX1 and FormY1 in DemoState, so after a drag the same drawing code rebuilds the
 * form at its new place from the kept state.
 */
#include "main_form.h"

#include <string>

#include "form_controls.h"
#include "form_window.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/control_records.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/text.h"
#include "gui/kernel/decorations.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "info_window.h"
#include "picture_list.h"

namespace kovademo {
namespace {

int16_t At(int16_t origin, int offset) {
  return static_cast<int16_t>(origin + offset);
}

// A label in the kernel's default font, foreground on background.
void Label(const DemoState& s, int x, int y, const std::string& text, int32_t foreground,
           int32_t background) {
  kova::SelectFont(kova::Config().DefFontNum);
  int16_t lx = At(s.FormX1, x), ly = At(s.FormY1, y), underline = 0;
  // The background is packed above the foreground: 1 on 7 gives 1 + 256 * 7 = 1793.
  int32_t colour = foreground + 256 * background;
  kova::DrawText(lx, ly, text, underline, colour);
}

void Etched(const DemoState& s, int x, int y, int width, int height) {
  int16_t ex = At(s.FormX1, x), ey = At(s.FormY1, y);
  int16_t w = static_cast<int16_t>(width), h = static_cast<int16_t>(height);
  int32_t light = -1, dark = -1;
  kova::EtchedBox(ex, ey, w, h, light, dark);
}

// The ranges DrawMainForm passes here run from 1 to 22 in rising order without a gap, matching the
// tab positions that RunMainForm expects in FocusNumber.
void Display(DemoState& s, int16_t first, int16_t last) {
  for (int16_t tab = first; tab <= last; ++tab)
    CallFormControl(tab, s, CallKind::kDisplay);
}

kova::Rect16 FormRect(const DemoState& s) {
  return {s.FormX1, s.FormY1, s.FormX2, s.FormY2};
}

void RunToolbar(int16_t tab, DemoState& s) {
  CallFormControl(tab, s, CallKind::kTurn);
  // Only a turn that leaves this button at -2 (latched) touches the others; after any other result
  // their latches stay as they are.
  if (s.ToolbarLatch[static_cast<size_t>(tab)] != -2) return;
  // One latched tool at a time: the one that went down releases the others.
  for (int16_t other = kTabToolbarFirst; other <= kTabToolbarLast; ++other) {
    int16_t& latch = s.ToolbarLatch[static_cast<size_t>(other)];
    if (other == tab || latch != -2) continue;
    // The state is changed here because ReleaseToolbarButton takes it as const and only redraws.
    latch = -1;
    ReleaseToolbarButton(other, s);
  }
}

void StepPicture(DemoState& s, int step) {
  if (s.PictureCount < 1) return;
  int index = s.PictureIndex + step;
  // Stepping wraps at both ends: with 5 pictures, back from 1 gives 0 and becomes 5, forward from
  // 5 gives 6 and becomes 1.
  if (index < 1) index = s.PictureCount;
  if (index > s.PictureCount) index = 1;
  s.PictureIndex = static_cast<int16_t>(index);
  RefreshPictureList(s);
}

// Pops the dragged window and builds the whole form again where it was dropped.
int16_t RebuildAtMoveTarget(DemoState& s) {
  // The pop needs the rectangle the window was opened with, so it must come before the four fields
  // are overwritten.
  const kova::Rect16 target = PopDraggedWindow(FormRect(s));
  s.FormX1 = target.X1;
  s.FormY1 = target.Y1;
  s.FormX2 = target.X2;
  s.FormY2 = target.Y2;
  return DrawMainForm(s);
}

}  // namespace

int16_t DrawMainForm(DemoState& s) {
  if (const int16_t status = OpenFormWindow({FormRect(s), 0, 7, kMainTitle}); status != 0) return status;

  int16_t px = At(s.FormX1, 16), py = At(s.FormY1, 32), pw = 248, ph = 64, raised = 0, no_outline = 0;
  int32_t face = -1;
  kova::Panel3D(px, py, pw, ph, raised, no_outline, face);
  Label(s, 24, 32, kToolbarLabel, 1, 7);
  // No clearing is needed, since the window has just been opened and holds no earlier picture.
  ShowPictureBox(s, false);
  Label(s, 384, 280, "Labels, Edit & Picture Boxes!", 6, 7);
  Display(s, kTabToolbarFirst, kTabToolbarLast);

  int16_t bx1 = At(s.FormX1, 16), by1 = At(s.FormY1, 112), bx2 = At(s.FormX1, 168), by2 = At(s.FormY1, 384);
  int16_t outline_only = 0;
  int32_t outline = kova::Config().Outlinecolr;
  kova::DrawBox(bx1, by1, bx2, by2, outline, outline_only);
  Label(s, 24, 112, "Command Buttons", 0, 11);
  Display(s, kTabStandard, kTabCheckIt);
  Label(s, 24, 352, "With icons!", 13, 7);
  Display(s, kTabEditField, kTabComboBox);

  Etched(s, 184, 248, 192, 208);
  Label(s, 192, 248, "Checks boxes", 12, 7);
  Display(s, kTabCheckRaised, kTabCheckSunken);
  Etched(s, 216, 344, 128, 104);
  Label(s, 224, 344, "Option Buttons", 2, 7);
  Display(s, kTabOptionFirst, kTabOptionLast);
  Label(s, 384, 328, "Available Files:", 11, 7);
  Display(s, kTabPreviousPicture, kTabEnd);

  kova::HotSpotState& hs = kova::HotSpots();
  hs.HsRequest = kova::HsWindowRange;
  kova::HotSpot();
  // After a drag this also replaces the 0 that led to the rebuild, so the loop goes on with the
  // first control.
  hs.FocusNumber = 1;
  return 0;
}

int16_t RunMainForm(DemoState& s) {
  // The list is filled once, before the first drawing, which needs PictureName and PictureFiles; a
  // rebuild after a drag does not refill it and so keeps the chosen picture.
  FillPictureList(s);
  if (const int16_t status = DrawMainForm(s); status != 0) return status;
  kova::HotSpotState& hs = kova::HotSpots();
  for (;;) {
    const int16_t tab = hs.FocusNumber;
    if (tab == -1) break;
    if (tab == 0) {
      // On failure the old window has already been popped, so this returns without
      // CloseFormWindow.
      if (const int16_t status = RebuildAtMoveTarget(s); status != 0) return status;
      continue;
    }
    if (tab >= kTabToolbarFirst && tab <= kTabToolbarLast) {
      RunToolbar(tab, s);
    } else if (tab >= kTabStandard && tab <= kTabOptionLast) {
      CallFormControl(tab, s, CallKind::kTurn);
    } else if (tab == kTabPreviousPicture || tab == kTabNextPicture) {
      if (CallFormControl(tab, s, CallKind::kTurn) == kova::kCtlActivated)
        StepPicture(s, tab == kTabPreviousPicture ? -1 : 1);
    } else if (tab == kTabPictureList) {
      CallFormControl(tab, s, CallKind::kTurn);
    } else if (tab == kTabInformation) {
      if (CallFormControl(tab, s, CallKind::kTurn) == kova::kCtlActivated) RunInformationWindow();
    } else if (tab == kTabEnd) {
      const int16_t result = CallFormControl(tab, s, CallKind::kTurn);
      // Unlike the picture and information buttons, this one also acts on kCtlKeyEnded.
      if (result == kova::kCtlActivated || result == kova::kCtlKeyEnded) break;
    } else {
      hs.FocusNumber = 1;
    }
  }
  CloseFormWindow(FormRect(s));
  return 0;
}

}  // namespace kovademo

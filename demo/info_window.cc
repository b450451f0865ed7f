/*
 * Runs a small window with text and one button until the button or the close box ends it. Draw
 * opens the window, registers the button and writes the text; RunInformationWindow then loops on
 * the kernel's shared FocusNumber, where -1 ends the run, 0 asks for a rebuild after a drag and 1
 * gives the button its turn.
 */
#include "info_window.h"

#include <string>

#include "form_controls.h"
#include "form_window.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/text.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"

namespace kovademo {
namespace {

constexpr kova::Rect16 kInfoRect{72, 112, 570, 416};

void FillOkButton(const kova::Rect16& r, CallKind kind) {
  // Underline is set last because FillButtonRec writes every setting of the shared record.
  FillButtonRec(kind, r.X1 + 184, r.Y1 + 248, 128, 40).Underline = 1;
}

int16_t Draw(const kova::Rect16& r) {
  if (const int16_t status = OpenFormWindow({r, -1, 15, kInfoTitle}); status != 0) return status;

  FillOkButton(r, CallKind::kDisplay);
  kova::CommandButton("Ok");
  kova::HotSpotState& hs = kova::HotSpots();
  hs.HsRequest = kova::HsWindowRange;
  kova::HotSpot();
  hs.FocusNumber = 1;

  kova::SelectFont(kova::Config().DefFontNum);
  for (size_t i = 0; i < kInfoLines.size(); ++i) {
    // Rows are 16 apart: i = 0 lies at Y1 + 41 and i = 8 at Y1 + 169, above the button at Y1 +
    // 248.
    int16_t x = static_cast<int16_t>(r.X1 + 10), y = static_cast<int16_t>(r.Y1 + 41 + 16 * i), underline = 0;
    int32_t colour = -1;
    kova::Fonts().TransparentText = -1;
    kova::DrawText(x, y, kInfoLines[i], underline, colour);
  }
  return 0;
}

}  // namespace

int16_t RunInformationWindow() {
  kova::Rect16 r = kInfoRect;
  if (const int16_t status = Draw(r); status != 0) return status;
  kova::HotSpotState& hs = kova::HotSpots();
  for (;;) {
    const int16_t focus = hs.FocusNumber;
    if (focus == -1) break;
    if (focus == 0) {
      // The drop position replaces r, so the button's later turns and the final close use the
      // window's current place.
      r = PopDraggedWindow(r);
      if (const int16_t status = Draw(r); status != 0) return status;
      continue;
    }
    if (focus != 1) {
      hs.FocusNumber = 1;
      continue;
    }
    FillOkButton(r, CallKind::kTurn);
    if (kova::CommandButton("Ok") != 0) break;
  }
  CloseFormWindow(r);
  return 0;
}

}  // namespace kovademo

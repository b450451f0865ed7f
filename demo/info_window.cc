#include "info_window.h"

#include <string>

#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/text.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"

namespace kovademo {
namespace {

struct InfoRect {
  int16_t x1 = 72, y1 = 112, x2 = 570, y2 = 416;
};

void FillOkButton(const InfoRect& r, bool display) {
  kova::ButtonRec& rec = kova::TheButtonRec();
  const int16_t call = display ? -1 : 0;
  rec.Header.Draw = call;
  rec.Header.Register = call;
  rec.Header.Update = call;
  rec.Header.Keep = 0;
  rec.Header.TabStop = -1;
  rec.Header.Enabled = -1;
  rec.Header.FocusMark = -1;
  rec.ReturnAtOnce() = 0;
  rec.X = static_cast<int16_t>(r.x1 + 184);
  rec.Y = static_cast<int16_t>(r.y1 + 248);
  rec.Width = 128;
  rec.Height = 40;
  rec.Latch = 0;
  rec.Style = 2;
  rec.Emphasis = 0;
  rec.Colour = 0;
  rec.Border = -1;
  rec.Font = 1;
  rec.FocusAfter = 0;
  rec.Underline = 1;
  rec.IconFlag = 0;
  rec.IconFile.clear();
}

int16_t Draw(const InfoRect& r) {
  kova::WindowRec& w = kova::TheWindowRec();
  w.KeepFields = 0;
  w.X1 = r.x1;
  w.Y1 = r.y1;
  w.X2 = r.x2;
  w.Y2 = r.y2;
  w.Fixed = 0;
  w.NoMenuBox = 0;
  w.NoTitleBar = 0;
  w.BorderType = 0;
  w.ClientStyle = -1;
  w.BackColor = 15;
  w.TitlePos = 0;
  w.Title = kInfoTitle;
  w.Title.resize(kova::kTitleLength, ' ');
  if (const int16_t status = kova::OpenWindow(); status != 0) return status;

  FillOkButton(r, true);
  kova::CommandButton("Ok");
  kova::HotSpotState& hs = kova::HotSpots();
  hs.HsRequest = kova::HsWindowRange;
  kova::HotSpot();
  hs.FocusNumber = 1;

  kova::SelectFont(kova::Config().DefFontNum);
  for (size_t i = 0; i < kInfoLines.size(); ++i) {
    int16_t x = static_cast<int16_t>(r.x1 + 10), y = static_cast<int16_t>(r.y1 + 41 + 16 * i), underline = 0;
    int32_t colour = -1;
    kova::Fonts().TransparentText = -1;
    kova::DrawText(x, y, kInfoLines[i], underline, colour);
  }
  return 0;
}

void NameRect(const InfoRect& r) {
  kova::WindowRec& w = kova::TheWindowRec();
  w.X1 = r.x1;
  w.Y1 = r.y1;
  w.X2 = r.x2;
  w.Y2 = r.y2;
}

}  // namespace

int16_t RunInformationWindow() {
  InfoRect r;
  if (const int16_t status = Draw(r); status != 0) return status;
  kova::HotSpotState& hs = kova::HotSpots();
  for (;;) {
    const int16_t focus = hs.FocusNumber;
    if (focus == -1) break;
    if (focus == 0) {
      int16_t x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2, direction = kova::kStackPop;
      NameRect(r);
      kova::StackWindow(x1, y1, x2, y2, direction);
      const kova::Rect16 target = kova::Windows().MoveTarget;
      r = {target.X1, target.Y1, target.X2, target.Y2};
      if (const int16_t status = Draw(r); status != 0) return status;
      continue;
    }
    if (focus != 1) {
      hs.FocusNumber = 1;
      continue;
    }
    FillOkButton(r, false);
    if (kova::CommandButton("Ok") != 0) break;
  }
  NameRect(r);
  kova::CloseWindow();
  return 0;
}

}  // namespace kovademo

#include "form_window.h"

#include <string>

namespace kovademo {
namespace {

// The record names the window's rectangle again before the window is popped or closed: another window
// opened meanwhile has written its own into it.
void NameRect(const kova::Rect16& rect) {
  kova::WindowRec& w = kova::TheWindowRec();
  w.X1 = rect.X1;
  w.Y1 = rect.Y1;
  w.X2 = rect.X2;
  w.Y2 = rect.Y2;
}

}  // namespace

int16_t OpenFormWindow(const FormWindow& window) {
  kova::WindowRec& w = kova::TheWindowRec();
  w.User1 = 0;
  w.User2 = 0;
  w.KeepFields = 0;
  w.User5 = -1;
  NameRect(window.rect);
  w.Fixed = 0;
  w.NoMenuBox = 0;
  w.NoTitleBar = 0;
  w.BorderType = 0;
  w.ClientStyle = window.client_style;
  w.BackColor = window.back_colour;
  w.TitlePos = 0;
  w.Title = window.title;
  w.Title.resize(kova::kTitleLength, ' ');
  return kova::OpenWindow();
}

kova::Rect16 PopDraggedWindow(const kova::Rect16& rect) {
  int16_t x1 = rect.X1, y1 = rect.Y1, x2 = rect.X2, y2 = rect.Y2, direction = kova::kStackPop;
  NameRect(rect);
  kova::StackWindow(x1, y1, x2, y2, direction);
  return kova::Windows().MoveTarget;
}

void CloseFormWindow(const kova::Rect16& rect) {
  NameRect(rect);
  kova::CloseWindow();
}

}  // namespace kovademo

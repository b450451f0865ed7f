#include "gui/dialogs/message_box.h"

#include <cmath>

#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/control_records.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/icons.h"
#include "gui/graphics/input_paths.h"
#include "gui/graphics/pointer.h"
#include "gui/graphics/text.h"
#include "gui/hw/error_text.h"
#include "gui/hw/mouse_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/kernel/fatal_error.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"

namespace kova {
namespace {

constexpr Rect16 kMessageBoxStart{104, 164, 536, 320};
constexpr Rect16 kErrorBoxStart{128, 155, 528, 310};
constexpr int kIconDX = 20, kIconDY = 40;
constexpr int kTextDY = 32;
constexpr int kFirstButtonDX = 28, kSecondButtonDX = 132, kButtonDY = 116;
constexpr int16_t kButtonWidth = 76;
constexpr int16_t kButtonFont = 1;
constexpr int16_t kButtonStyle = 2;
constexpr int kErrorMessageDY = 30, kErrorCodeDY = 50, kErrorPositionDY = 70;

std::string FixedLength(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Fills the shared window record for a box: thick frame or outline, title bar with close box, plain client.
void FillBoxWindow(const Rect16& r, const std::string& title, int16_t border_type) {
  WindowRec& w = TheWindowRec();
  w.X1 = r.X1;
  w.Y1 = r.Y1;
  w.X2 = r.X2;
  w.Y2 = r.Y2;
  w.KeepFields = 0;
  w.BackColor = 0;  // the dialog colour, bright white while a message box is open
  w.Fixed = 0;
  w.NoMenuBox = 0;
  w.NoTitleBar = 0;
  w.BorderType = border_type;
  w.ClientStyle = 0;
  w.TitlePos = 0;
  w.Title = FixedLength(title, kTitleLength);
}

// Fills the shared button record for one of a box's buttons. display: the draw-and-register call.
void FillBoxButton(int16_t x, int16_t y, bool display, bool drawn) {
  ButtonRec& rec = TheButtonRec();
  ResetButtonRec(rec, ButtonRoutine::kCommandButton);
  rec.X = x;
  rec.Y = y;
  rec.Width = kButtonWidth;
  rec.Style = kButtonStyle;
  rec.Border = -1;
  rec.Font = kButtonFont;
  rec.Latch = 0;
  rec.Underline = 0;
  rec.Header.TabStop = -1;
  rec.Header.FocusMark = -1;
  rec.Header.Enabled = drawn ? -1 : 0;
  if (display) {
    rec.Header.Draw = drawn ? -1 : 0;
    rec.Header.Register = -1;
  }
}

// One turn of a box's button: 13 or 27 for a result, 0 to keep looping. answer_if_pushed is the
// button's own result; Enter always answers 13 and Esc 27.
int ButtonTurn(int16_t x, int16_t y, const char* caption, int answer_if_pushed) {
  FillBoxButton(x, y, false, true);
  Controls().LastKey = 0;  // a mouse push leaves it alone: only a key read in this turn counts
  const int16_t r = CommandButton(caption);
  const int16_t key = Controls().LastKey;
  if (r == kCtlActivated) return key == kKeyEnter ? kBoxFirst : answer_if_pushed;
  if (r == kCtlKeyEnded) {
    if (key == kKeyEnter) return kBoxFirst;
    if (key == kKeyEsc) return kBoxSecond;
  }
  return 0;
}

void StartFocus() {
  HotSpotState& hs = HotSpots();
  hs.HsRequest = HsWindowRange;
  HotSpot();
  hs.FocusNumber = 1;
}

// Pops the box's window after a drag; the next draw opens it at MoveTarget.
Rect16 PopDraggedBox(const Rect16& r) {
  int16_t x1 = r.X1, y1 = r.Y1, x2 = r.X2, y2 = r.Y2, direction = kStackPop;
  StackWindow(x1, y1, x2, y2, direction);
  return Windows().MoveTarget;
}

void CloseBox(const Rect16& r, const std::string& title, int16_t border_type) {
  FillBoxWindow(r, title, border_type);
  CloseWindow();
}

struct MessageBoxDraw {
  const BoxKind& kind;
  std::vector<std::string>& lines;
  const std::vector<int16_t>& line_fonts;
  const std::string& title;
};

// Opens the box's window and draws its contents at r; false when the window could not be opened.
bool DrawMessageBox(const Rect16& r, const MessageBoxDraw& d) {
  FillBoxWindow(r, d.title, 0);
  if (OpenWindow() != 0) return false;

  std::string icon;
  if (d.kind.own_icon) {
    if (d.lines.empty()) d.lines.emplace_back();
    d.lines[0] = std::string(TrimBlanks(d.lines[0]));  // written back trimmed
    icon = d.lines[0];
  } else if (d.kind.icon != nullptr) {
    icon = d.kind.icon;
  }
  const bool with_icon = !icon.empty();
  if (with_icon) {
    std::string file = Config().IconPath + icon;
    int16_t x = static_cast<int16_t>(r.X1 + kIconDX), y = static_cast<int16_t>(r.Y1 + kIconDY), mode = 0;
    // ICO icons are drawn pixel by pixel and leave the pointer to their caller.
    HideMouse();
    DrawIcon(file, x, y, mode);
    ShowMouse();
  }

  for (BoxTextLine& line : LayoutBoxText(r.X1, r.Y1, with_icon, d.lines, d.line_fonts)) {
    SelectFont(line.font);
    int16_t x = static_cast<int16_t>((line.column - 1) * Fonts().CharWidth), underline = 0;
    int32_t colour = -1;  // the default text colour taken at start-up
    Fonts().TransparentText = -1;
    DrawText(x, line.row, line.text, underline, colour);
  }

  const int16_t by = static_cast<int16_t>(r.Y1 + kButtonDY);
  FillBoxButton(static_cast<int16_t>(r.X1 + kFirstButtonDX), by, true, true);
  CommandButton(d.kind.first);
  const bool second = d.kind.second != nullptr;
  FillBoxButton(static_cast<int16_t>(r.X1 + kSecondButtonDX), by, true, second);
  CommandButton(second ? d.kind.second : "");
  StartFocus();
  return true;
}

// The colours of a box: bright white client and title-bar surround, black text, for as long as it is open.
class DialogColours {
 public:
  DialogColours() : box_(Config().ActDialogBoxcolr), text_(Config().ActDialogBoxtextcolr) {
    Config().ActDialogBoxcolr = Colours().BrightWhite;
    Config().ActDialogBoxtextcolr = Colours().Black;
  }
  ~DialogColours() {
    Config().ActDialogBoxcolr = box_;
    Config().ActDialogBoxtextcolr = text_;
  }
  DialogColours(const DialogColours&) = delete;
  DialogColours& operator=(const DialogColours&) = delete;

 private:
  int32_t box_, text_;
};

void SelectFontNumber(int16_t font) {
  SelectFont(font);
}

}  // namespace

BoxKind BoxKindOf(int16_t box_type) {
  BoxKind k;
  if (box_type >= -6 && box_type <= -1) {
    k.own_icon = true;
    box_type = static_cast<int16_t>(-box_type);
  }
  if (box_type < 1 || box_type > 6) box_type = kBoxInfo;
  k.type = box_type;
  switch (box_type) {
    case kBoxInfo:
      k.icon = "KVINFO.ICN";
      break;
    case kBoxWarning:
      k.icon = "KVWARN.ICN";
      break;
    case kBoxRetryCancel:
      k.icon = "KVSTOP.ICN";
      k.first = "Retry";
      k.second = "Cancel";
      break;
    case kBoxError:
      k.icon = "KVEROR.ICN";
      break;
    case kBoxOkCancel:
      k.second = "Cancel";
      break;
    default:
      k.first = "Yes";
      k.second = "No";
      break;
  }
  if (k.own_icon) k.icon = nullptr;
  return k;
}

int FontCellHeight(int16_t font) {
  switch (font) {
    case 1:
    case 2:
    case 3:
      return 14;
    case 4:
    case 5:
    case 6:
      return 8;
    default:
      return Screen().ScreenMode == 12 ? 16 : 14;
  }
}

std::vector<BoxTextLine> LayoutBoxText(int16_t x1, int16_t y1, bool with_icon,
                                       const std::vector<std::string>& lines,
                                       const std::vector<int16_t>& line_fonts) {
  std::vector<BoxTextLine> out;
  const int16_t column = static_cast<int16_t>(x1 / 8 + (with_icon ? 12 : 3));
  const size_t width = with_icon ? kBoxTextWithIcon : kBoxTextWithoutIcon;
  int total = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    BoxTextLine line;
    line.index = static_cast<int>(i);
    line.font = i < line_fonts.size() ? line_fonts[i] : int16_t{1};
    line.column = column;
    line.row = static_cast<int16_t>(y1 + kTextDY + total);
    line.text = lines[i].substr(0, width);
    out.push_back(line);
    total += FontCellHeight(line.font);
    if (total > kBoxTextBudget) break;
  }
  return out;
}

int MessageBox(std::vector<std::string>& lines, std::vector<int16_t>& line_fonts, const std::string& caption,
               int16_t& box_type) {
  const DialogColours colours;
  const int16_t font = Fonts().CurrentFont;
  SelectFontNumber(0);
  const BoxKind kind = BoxKindOf(box_type);
  const std::string trimmed = std::string(TrimBlanks(caption));
  const std::string title = trimmed.empty() ? kDefaultBoxCaption : trimmed;
  const MessageBoxDraw draw{kind, lines, line_fonts, title};

  Rect16 r = kMessageBoxStart;
  int result = kBoxClosed;
  bool open = DrawMessageBox(r, draw);
  const int16_t by = static_cast<int16_t>(kButtonDY);
  while (open) {
    const int16_t n = HotSpots().FocusNumber;
    if (n == -1) break;
    if (n == 0) {
      r = PopDraggedBox(r);
      open = DrawMessageBox(r, draw);
      continue;
    }
    int answer = 0;
    if (n == 1) {
      answer = ButtonTurn(static_cast<int16_t>(r.X1 + kFirstButtonDX), static_cast<int16_t>(r.Y1 + by),
                          kind.first, kBoxFirst);
    } else if (n == 2 && kind.second != nullptr) {
      answer = ButtonTurn(static_cast<int16_t>(r.X1 + kSecondButtonDX), static_cast<int16_t>(r.Y1 + by),
                          kind.second, kBoxSecond);
    } else {
      HotSpots().FocusNumber = 1;
    }
    if (answer != 0) {
      result = answer;
      break;
    }
  }
  // A box whose window could not be opened (seven windows open, no room to save the screen) closes nothing:
  // the caller's window is still the top one.
  if (open) CloseBox(r, title, 0);
  box_type = kBoxInfo;
  lines.assign(1, std::string());
  line_fonts.assign(1, 0);
  SelectFontNumber(font);
  return result;
}

namespace {

bool DrawErrorBox(const Rect16& r, const std::vector<std::string>& texts) {
  FillBoxWindow(r, kErrorBoxCaption, -1);
  if (OpenWindow() != 0) return false;
  const int32_t back = Config().ActDialogBoxcolr;
  int16_t column = static_cast<int16_t>(std::lround((r.X1 + 14) / 8.0 + 1));
  constexpr int kRows[] = {kErrorMessageDY, kErrorCodeDY, kErrorPositionDY};
  for (size_t i = 0; i < texts.size() && i < 3; ++i) {
    int32_t colour = back * 256 + (back == 4 ? 0 : 4);
    int16_t underline = 0;
    int16_t row = static_cast<int16_t>(r.Y1 + kRows[i]);
    DrawTextCells(column, row, texts[i], underline, colour);
  }
  FillBoxButton(static_cast<int16_t>(r.X1 + kFirstButtonDX), static_cast<int16_t>(r.Y1 + kButtonDY), true,
                true);
  CommandButton("OK");
  StartFocus();
  return true;
}

}  // namespace

std::vector<std::string> ErrorBoxLines(int16_t code, const std::string& message_text,
                                       const std::string& position_text) {
  std::string message = std::string(TrimBlanks(message_text));
  if (message.empty()) message = DosErrorText(code);
  // The code is written without a leading blank, so its text is never empty.
  std::vector<std::string> lines{"Message: " + FixedLength(message, kErrorBoxFieldLength),
                                 "Code:    " + std::to_string(code)};
  if (!TrimBlanks(position_text).empty())
    lines.push_back("Postion: " + FixedLength(position_text, kErrorBoxFieldLength));
  return lines;
}

int ErrorBox(int16_t& error_code, const std::string& message_text, const std::string& position_text) {
  UnrecoverableError();  // resets the mouse and shows the arrow pointer (ends the program if an error waits)
  ShowMouse();
  const int16_t font = Fonts().CurrentFont;
  SelectFontNumber(0);
  const std::vector<std::string> texts = ErrorBoxLines(error_code, message_text, position_text);
  FlushKeys();
  HotSpots().MouseButtons = 0;
  SelectFontNumber(0);

  Rect16 r = kErrorBoxStart;
  int result = kBoxClosed;
  bool open = DrawErrorBox(r, texts);
  while (open) {
    const int16_t n = HotSpots().FocusNumber;
    if (n == -1) break;
    if (n == 0) {
      r = PopDraggedBox(r);
      open = DrawErrorBox(r, texts);
      continue;
    }
    if (n != 1) {
      HotSpots().FocusNumber = 1;
      continue;
    }
    if (ButtonTurn(static_cast<int16_t>(r.X1 + kFirstButtonDX), static_cast<int16_t>(r.Y1 + kButtonDY), "OK",
                   kBoxSecond) != 0) {
      result = kBoxSecond;  // the only answer of this box
      break;
    }
  }
  if (open) CloseBox(r, kErrorBoxCaption, -1);
  SelectFontNumber(font);
  FlushKeys();
  return result;
}

void ShowFatalMessage(const std::string& title, const std::vector<std::string>& lines) {
  std::vector<std::string> box_lines{""};
  box_lines.insert(box_lines.end(), lines.begin(), lines.end());
  std::vector<int16_t> fonts{0};
  int16_t type = kBoxError;
  MessageBox(box_lines, fonts, title, type);
}

void ShowOverflowMessage(const std::string& caption, const std::array<std::string, 3>& lines) {
  // The caller's window record and button record are left as they were: its OpenWindow call was refused.
  const WindowRec window = TheWindowRec();
  const ButtonRec button = TheButtonRec();
  const int16_t focus = HotSpots().FocusNumber;
  std::vector<std::string> box_lines{"", lines[0], lines[1], lines[2]};
  std::vector<int16_t> fonts{0, 1, 1, 1};
  int16_t type = kBoxError;
  MessageBox(box_lines, fonts, caption, type);
  TheWindowRec() = window;
  TheButtonRec() = button;
  HotSpots().FocusNumber = focus;
}

void InstallMessageBoxes() {
  SetFatalMessageBox(ShowFatalMessage);
  SetOverflowBoxHandler(ShowOverflowMessage);
}

}  // namespace kova

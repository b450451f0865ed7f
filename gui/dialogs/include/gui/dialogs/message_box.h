// The two ready-made modal dialogs: the message box (an icon, a few lines of text, one or two command
// buttons) and the error message box (an error number, its message and where it happened). Each opens one
// window level over the caller's window and closes it before returning, so the caller's window is active
// again with its saved focus.
//
// Message box layout (pixels; the rectangle starts at (104, 164)-(536, 320) on every call and moves only
// when the user drags the box by its title bar):
//   icon          top-left at (x1 + 20, y1 + 40)
//   text lines    text column x1 div 8 + 12 with an icon (42 characters shown), x1 div 8 + 3 without (54);
//                 first line at pixel row y1 + 32, each next one lower by the height of the font just used;
//                 drawing stops after the line that brings the total height past 60
//   first button  (x1 + 28, y1 + 116), 76 pixels wide
//   second button (x1 + 132, y1 + 116)
//
// Error box layout: the rectangle starts at (128, 155)-(528, 310); text column round((x1 + 14) / 8 + 1);
// "Message: " at y1 + 30, "Code:    " at y1 + 50, "Postion: " at y1 + 70 (only when a position is
// given); the "OK" button at (x1 + 28, y1 + 116).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kova {

// Box types: the standard icon and the button captions. A type between -6 and -1 asks for the icon named
// in Lines[0] instead of the standard one; any other value outside 1..6 counts as 1.
//   type  icon          first    second
//   1     KVINFO.ICN    OK       -
//   2     KVWARN.ICN    OK       -
//   3     KVSTOP.ICN    Retry    Cancel
//   4     KVEROR.ICN    OK       -
//   5     -             OK       Cancel
//   6     -             Yes      No
inline constexpr int16_t kBoxInfo = 1;
inline constexpr int16_t kBoxWarning = 2;
inline constexpr int16_t kBoxRetryCancel = 3;
inline constexpr int16_t kBoxError = 4;
inline constexpr int16_t kBoxOkCancel = 5;
inline constexpr int16_t kBoxYesNo = 6;

// Results.
inline constexpr int kBoxFirst = 13;   // the first button, or Enter
inline constexpr int kBoxSecond = 27;  // the second button, or Esc (the error box: its "OK" button too)
inline constexpr int kBoxClosed = -1;  // the close box; also when the box's window could not be opened

inline constexpr const char* kDefaultBoxCaption = "Message Box";
inline constexpr const char* kErrorBoxCaption = "Error Message Box";
inline constexpr int kBoxTextWithIcon = 42;
inline constexpr int kBoxTextWithoutIcon = 54;
inline constexpr int kBoxTextBudget = 60;  // pixels of text height after which no further line is drawn
inline constexpr int kErrorBoxFieldLength = 38;

// What a box type stands for.
struct BoxKind {
  int16_t type = kBoxInfo;     // 1..6
  bool own_icon = false;       // the icon named in Lines[0]
  const char* icon = nullptr;  // the standard icon, nullptr for none
  const char* first = "OK";
  const char* second = nullptr;  // nullptr: the second button is registered but neither drawn nor enabled
};
BoxKind BoxKindOf(int16_t box_type);

// The layout of a message box at (x1, y1), after the box kind and the fonts of the lines: which lines are
// drawn, where, and how much of each.
struct BoxTextLine {
  int index = 0;  // into Lines
  int16_t font = 1;
  int16_t column = 0;  // 1-based text column
  int16_t row = 0;     // pixel row of the cell top
  std::string text;    // cut to 42 or 54 characters
};
std::vector<BoxTextLine> LayoutBoxText(int16_t x1, int16_t y1, bool with_icon,
                                       const std::vector<std::string>& lines,
                                       const std::vector<int16_t>& line_fonts);

// The cell height SelectFont gives a font number in the current screen mode (8, 14 or 16).
int FontCellHeight(int16_t font);

// The message box. lines[1..n] are the text lines, lines[0] the icon file name for a negative box_type;
// line_fonts[i] is the font of line i (missing: font 1). Returns 13, 27 or -1. On return box_type is 1 and
// both arrays hold the single element 0, empty, so the next call starts clean.
int MessageBox(std::vector<std::string>& lines, std::vector<int16_t>& line_fonts, const std::string& caption,
               int16_t& box_type);

// The lines the error box draws, in order: "Message: " + the message (the error text of code when the
// message is blank), "Code:    " + the code, and "Postion: " + the position when one is given; message and
// position are padded or cut to 38 characters.
std::vector<std::string> ErrorBoxLines(int16_t code, const std::string& message_text,
                                       const std::string& position_text);

// The error message box: resets the mouse and shows the pointer first. An empty message becomes the error
// text of error_code. Returns 27 (the "OK" button, Enter or Esc) or -1 (the close box).
int ErrorBox(int16_t& error_code, const std::string& message_text, const std::string& position_text);

// Registers the message box as the unrecoverable-error report and as the window-overflow warning.
void InstallMessageBoxes();

// The two installed routines (exposed for tests).
void ShowFatalMessage(const std::string& title, const std::vector<std::string>& lines);
void ShowOverflowMessage(const std::string& caption, const std::array<std::string, 3>& lines);

}  // namespace kova

// The list family: ListBox (an array of strings in a framed text area with scroll bars, a header, marks,
// letter jumps, an edit mode and a file-backed mode), FileList and DirList (fill an array from the disk)
// and ComboBox (a drop button beside an edit field that opens a list under it).
//
// The item array is a std::vector<std::string>: items[1..n] are shown, items[0] may hold other data (the
// pattern of FileList). In file-backed mode the array holds only the items FirstLoaded .. FirstLoaded +
// size - 1 of the list file: items[i - FirstLoaded] is item i.
//
// ListBox results:
//   -2   the current item changed with ReturnOnChange (State -4 after a key, -2 after a mouse release;
//        ListResume -1: the next call continues the same turn without redrawing), or a left click on
//        another control during the tracking loop (the hot-spot table moved the focus)
//   9    Tab, or a left click on another control before the list was entered
//   -15  Shift+Tab
//   -3   Esc, Enter, an extended key the list does not use (buffer emptied), or a double click on the
//        current item with DoubleClickEnds (Enter is then put into the keyboard buffer, LastKey 13)
//   -4   right click while RightButtonEnds is -1
//   53, 54, 55  file-backed: the list file is missing, cannot be opened, or is damaged (nothing is loaded,
//        the array is unchanged); display calls return 0 otherwise
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/control_records.h"

namespace kova {

// The list family's record (fields in their stored order; 16-bit unless said; true = -1).
struct ListRec {
  ControlHeader Header;          // 1-9; FamilyFlag = ReturnOnChange
  int16_t X = 0;                 // 10 left edge of the text, moved to the nearest multiple of 8
  int16_t Y = 0;                 // 11 top of the text area
  int16_t FirstColumn = 1;       // 12 first character shown, >= 1
  int32_t Current = 1;           // 13 the current item, >= 1 (32-bit: file-backed lists run long)
  int16_t CurrentRow = 1;        // 14 its screen row, >= 1
  int32_t Colour = 0;            // 15 text = value % 256, background = value / 256; 0 = the control colours
  int16_t MarkMode = 0;          // 16 0 none; -1 the last character is the mark; -2 the first
  int32_t ItemCount = -1;        // 17 -1 = the array's upper bound (file-backed: the file's record count)
  int16_t NoVScroll = 0;         // 18 -1: no vertical bar
  int16_t HScroll = 0;           // 19 -1: horizontal bar
  int16_t HStep = 1;             // 20 columns of one click in the horizontal track, 1..VisibleWidth / 2
  int16_t MaxLength = 0;         // 21 length of an editable line; also the horizontal extent
  int16_t VisibleWidth = 0;      // 22 characters per row, >= 1 (>= 10 with HScroll)
  int16_t VisibleRows = 0;       // 23 rows shown; reduced to the item count during a call
  int16_t State = 0;             // 24 in: -254 highlight when drawing, -255 track at once; out: -3, -4, -2
  int16_t NoOutline = 0;         // 25 -1: no outline around the text area and header
  int16_t HeaderLine = 0;        // 26 (Header) -1: a header line above the list
  int32_t HeaderColour = 0;      // 27 0 = Colour
  int16_t HeaderFont = 0;        // 28 font of the header (0-6, else Font)
  int16_t EditMode = 0;          // 29 -1: the current item is edited in place
  int16_t LetterJump = -1;       // 30 -1: a letter or digit moves to the next item starting with it
  int16_t DoubleClickEnds = 0;   // 31 -1: a double click on the current item ends the turn like Enter
  int16_t ClearOnExit = 0;       // 32 -1: the current item is drawn unhighlighted when the turn ends
  int16_t Ruled = 0;             // 33 -1: each row underlined in RuleColour (not in edit mode)
  int32_t RuleColour = 0;        // 34
  int16_t Sort = 0;              // 35 -1 ascending, -2 descending, before drawing
  int16_t Font = 0;              // 36 font of the items and the scroll arrows
  int16_t Edge3D = 0;            // 37 -1 sunken, -2 raised frame; -3 (no vertical bar) a drop shadow
  int16_t FileBacked = 0;        // 38 -1: the items come from the list file ListFile
  int16_t Reserved39 = 0;        // 39
  int16_t ReloadUpMargin = 0;    // 40 file-backed: reload when Current <= FirstLoaded + this
  int16_t ReloadDownMargin = 0;  // 41 file-backed: reload when Current >= FirstLoaded + this
  int32_t FirstLoaded = 1;       // 42 the first item held in memory, >= 1 (32-bit, as Current)
  int16_t LoadCount = 1;         // 43 items loaded at a time
  std::string ListFile;          // 44 fixed-length text of 77 characters

  int16_t& ReturnOnChange() { return Header.FamilyFlag; }
};

inline constexpr int kListFileNameLength = 77;

// State values.
inline constexpr int16_t kListHighlightOnDraw = -254;
inline constexpr int16_t kListTrackAtOnce = -255;
inline constexpr int16_t kListEnded = -3;
inline constexpr int16_t kListEndedOnChange = -4;
inline constexpr int16_t kListEndedOnRelease = -2;

// Statuses of the list file and of the listings.
inline constexpr int16_t kListFileNotFound = 53;
inline constexpr int16_t kListFileCannotOpen = 54;
inline constexpr int16_t kListFileDamaged = 55;
inline constexpr int16_t kListTruncated = 60;

// The mark character.
inline constexpr char kMarkCharacter = static_cast<char>(251);

// The reset after a call with Keep = 0: header defaults; Colour, MarkMode, NoVScroll, HScroll, NoOutline,
// HeaderLine, HeaderColour, EditMode, DoubleClickEnds, ClearOnExit, Ruled, RuleColour, Sort, Edge3D,
// FileBacked, Reserved39, the margins 0; ItemCount -1; HStep 1; LetterJump -1; LoadCount 1; ListFile "".
// X, Y, FirstColumn, Current, CurrentRow, MaxLength, VisibleWidth, State, HeaderFont, Font and FirstLoaded
// (which says what the array of a file-backed list holds) are kept; VisibleRows gets back the value the call
// started with.
void ResetListRec(ListRec& rec);

// The shared list record.
ListRec& TheListRec();

// List box on TheListRec(): kind 2.
int16_t ListBox(std::vector<std::string>& items, const std::string& header);
// The same on another record (the combo box runs its drop-down list on a record of its own).
int16_t ListBoxOn(ListRec& rec, std::vector<std::string>& items, const std::string& header);

// Fills items with the files matching pattern (trimmed; "" = "*.*"): items[0] the pattern, items[1..n]
// the names, 12 characters each, at most 512 (more: 60, the first 512 found). No file: one item
// "No Files    ". sort -1 / -2 sorts items 1..n ascending / descending. Result 0 or 60; a pattern that
// cannot be searched (a bad name, a missing path, wildcards in the directory part, an unreadable
// directory) gives the placeholder and the error number of the file services (64, 75, 76, 77).
int16_t FileList(std::vector<std::string>& items, std::string& pattern, int16_t sort);

// As FileList for directories, at most 112: ".." first when the current directory of the current drive is
// not the root, "No Directory" when there is no directory at all, then one item "X:" + 10 blanks for every
// valid drive letter A..Z (B only with two floppy drives).
int16_t DirList(std::vector<std::string>& items, std::string& pattern, int16_t sort);

inline constexpr int16_t kMaxFileItems = 512;
inline constexpr int16_t kMaxDirItems = 112;
inline constexpr const char* kNoFilesItem = "No Files    ";
inline constexpr const char* kNoDirectoryItem = "No Directory";

// The combo box over the edit field described by TheEditRec() (the application runs the field itself as
// its own control, registered just before this call's drop button): kind 5. n is not read. A display call
// draws and registers the drop button; an interactive call opens the list on a click on the button, after
// the field ended with Down, or when resuming, and copies every change of the current item into text.
// Results: -2 an item was chosen (with the field's ReturnOnChange the list stays open and the next call
// continues it), -3 Enter or a double click (text := the item, focus back to the field) or Esc and the
// other endings (text restored, focus back), 9 / -15 Tab / Shift+Tab (text restored), -4 right click;
// without opening, the drop button's own results.
int16_t ComboBox(std::string& text, std::vector<std::string>& items, int16_t n);

inline constexpr const char* kComboIcon = "KVCMB.ICN";
inline constexpr const char* kComboDisabledIcon = "KVCMBR.ICN";
inline constexpr uint16_t kComboSaveSegment = 0xAA00;

}  // namespace kova

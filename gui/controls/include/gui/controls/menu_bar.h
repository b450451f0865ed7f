// The pull-down menu bar: MenuBarDraw draws the bar across a window and registers it as a control; MenuBar
// runs it until the user chooses an item or leaves. Geometry and colours are in the shared TheMenuRec().
//
// The menus are a table of texts: menus[m][0] is the title of menu m + 1, menus[m][k] (k >= 1) its item k;
// an item "-" is a separator line; a blank item ends a menu and a blank title ends the bar. `disabled` and
// `hotkey` have the same shape: disabled[m][k] = -1 greys item k out; hotkey[m][k] is the position
// (1-based) of the hot-key character in the title (k = 0) or item, 0 for none. Missing entries count as 0.
//
// MenuRec, in its stored order (16-bit unless said):
//    1-9   common header (TabStop and Enabled go to the hot-spot row)
//   10-14  reserved
//   15-18  X1, Y1, X2, Y2   the bar; Y2 -1 becomes Y1 + CharHeight + 2 (MenuBarDraw) or + 1 (MenuBar)
//   19     MenuColour       32-bit, background of the bar and the menus; -1: PDMenucolr
//   20     MenuTextColour   32-bit, their text; -1: PDMenutextcolr
//   21     ConfigWord       7; not read by the menu routines
//   22     reserved
//   23     BarHeight        set by the routines: CharHeight + 1
//   24     Font             font of the bar and the menus
//   25     Shadow           -1: open menus get a black shadow line below and to the right
//
// MenuBar's out values: menu_no, item_no of the chosen item (0, 0 when nothing was chosen) and key, the key
// that ended the turn (13 for a choice with the mouse or Enter, the hot-key character for a hot key, 27 Esc,
// 9 / -15 Tab / Shift+Tab, minus the scan code of another extended key; 0 for a click elsewhere and for Alt
// pressed and released alone). Result: -3 when key is not 0, -4 after a right click with RightButtonEnds,
// else 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/control_records.h"

namespace kova {

struct MenuRec {
  ControlHeader Header;
  int16_t Reserved10[5] = {0, 0, 0, 0, 0};
  int16_t X1 = 0;
  int16_t Y1 = 0;
  int16_t X2 = 0;
  int16_t Y2 = -1;
  int32_t MenuColour = -1;
  int32_t MenuTextColour = -1;
  int16_t ConfigWord = 7;
  int16_t Reserved22 = 0;
  int16_t BarHeight = 0;
  int16_t Font = 0;
  int16_t Shadow = 0;
};

MenuRec& TheMenuRec();

// The end of every menu-bar call: the header goes back to its defaults unless Keep is -1 (then only Keep
// goes back to 0). The geometry, colours, font and shadow are the application's and are kept.
void FinishMenuCall(MenuRec& rec);

using MenuTexts = std::vector<std::vector<std::string>>;
using MenuFlags = std::vector<std::vector<int16_t>>;

int16_t MenuBarDraw(const MenuTexts& menus, const MenuFlags& disabled, const MenuFlags& hotkey);
int16_t MenuBar(const MenuTexts& menus, const MenuFlags& disabled, const MenuFlags& hotkey, int16_t& menu_no,
                int16_t& item_no, int16_t& key);

// Where the bar puts its titles and menus (pixels), as both routines compute it from the record and the
// texts.
struct MenuPlace {
  int title_x1 = 0, title_x2 = 0;      // the title's highlight span on the bar
  int title_column = 0;                // text column of the title
  int items = 0;                       // items before the first blank one
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the open menu's box
};
std::vector<MenuPlace> MenuLayout(const MenuRec& rec, const MenuTexts& menus);

}  // namespace kova

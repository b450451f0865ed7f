/*
 * Holds a read-me text as a constant table of lines and returns it as one string. DemoText only
 * supplies the lines; DosTextLines joins them and adds the line ends, so the entries must not
 * carry any themselves.
 */
#include <string>

#include "data_set.h"

namespace kova::tools {

// KOVA.TXT, the text the demonstration's information window points to: a DOS text file (CR LF) of lines
// that fit an 80-column screen.
std::string DemoText() {
  // The array takes its length from the initialiser, so lines can be added or removed without
  // changing a count. Nothing wraps the text later: each entry becomes exactly one line of the
  // file, and a sentence that runs on needs its own entry with its own indent.
  static const char* const kLines[] = {
      "KOVA.TXT - the Kova GUI Toolkit demonstration",
      "",
      "KOVADEMO shows the toolkit at work: a start-up picture, then one form with a",
      "tool bar of icon buttons, command buttons in the four button styles, an edit",
      "field with a combo box, check boxes, option buttons, a picture box with the list",
      "of the PCX pictures of the current directory, and an information window.",
      "",
      "Using the form",
      "  Tab, Shift+Tab    move between the controls",
      "  Space, Enter      push the button that has the focus",
      "  Down              open the combo box's lines from its edit field",
      "  Up, Down, Enter   choose a picture in the list of files",
      "  arrow buttons     show the previous and the next picture",
      "  title bar         drag the form elsewhere; every control keeps its value",
      "  note button       opens the information window",
      "  door button       ends the program, as the close box of the title bar does",
      "",
      "Files of this folder",
      "  KOVA.INI          the kernel's configuration: colours, paths, fonts, timings",
      "  KVSYS.FNT         the kernel's four bitmap fonts",
      "  *.ICN             the icons of the message boxes, scroll arrows and combo box,",
      "                    and of the demonstration's buttons",
      "  KOVADEMO.PX       the start-up picture",
      "  *.PCX             the pictures of the picture box; put your own 16-colour PCX",
      "                    pictures here to see them in the list",
      "",
      "The toolkit and this demonstration are free; there is nothing to order.",
  };
  // The array converts to a span that knows its length, so no end marker is needed.
  return DosTextLines(kLines);
}

}  // namespace kova::tools

/*
 * Builds the state the demonstration starts with; InitialState takes the combo box's lines from
 * ComboLines and leaves the other members at their defaults.
 */
#include "demo_state.h"

namespace kovademo {

std::vector<std::string> ComboLines() {
  return {"",
          "Click on the arrow ->",
          "A combobox is handy  ",
          "because it doesn't   ",
          "take up much space on",
          "the form. Double-    ",
          "click on the desired ",
          "selection and it will",
          "become the 'default' ",
          "choice shown when the",
          "box is closed.      "};
}

DemoState InitialState() {
  DemoState s;
  s.ComboItems = ComboLines();
  // Item 1 is the first real line, since item 0 is empty.
  s.ComboText = s.ComboItems[1];
  return s;
}

}  // namespace kovademo

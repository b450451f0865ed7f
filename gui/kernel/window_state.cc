/*
 * Hands out the single window state and window record, and the slot WindowCount indexes.
 */
#include "gui/kernel/window_state.h"

namespace kova {

WindowState& Windows() {
  static WindowState state;
  return state;
}

WindowRec& TheWindowRec() {
  static WindowRec rec;
  return rec;
}

WindowSlot& TopSlot() {
  WindowState& ws = Windows();
  return ws.WindowTable[ws.WindowCount];
}

}  // namespace kova

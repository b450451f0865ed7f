/*
 * Holds the one graphics state the drawing calls share; a reset also overwrites BitValue, so fill
 * it afterwards.
 */
#include "gui/graphics/graphics_state.h"

#include <cstddef>

namespace kova {

namespace {
GraphicsState g_graphics;
}  // namespace

GraphicsState& Graphics() {
  return g_graphics;
}

void ResetGraphicsState() {
  g_graphics = GraphicsState{};
}

void FillBitValues() {
  for (std::size_t k = 0; k < g_graphics.BitValue.size(); ++k)
    g_graphics.BitValue[k] = static_cast<int16_t>(1 << k);
}

}  // namespace kova

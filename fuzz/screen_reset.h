// A fresh machine in screen mode 12h with the toolkit's state at its start, before each input of a
// harness that draws.
#pragma once

#include "gui/config/kernel_config.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/hw/mouse_services.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace zv_fuzz {

inline void ResetScreen() {
  pc::ResetMachine();
  kova::MouseForget();
  kova::ResetKernelState();
  kova::ResetGraphicsState();
  kova::ResetTextState();
  kova::Fonts().FontFileLoaded = 0;
  pc::Registers r;
  r.ax = 0x12;
  pc::CallInterrupt(0x10, r);
  kova::Screen().ScreenMode = 12;
  kova::Screen().ScreenMaxX = 639;
  kova::Screen().ScreenMaxY = 479;
}

}  // namespace zv_fuzz

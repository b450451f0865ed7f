/*
 * Holds the kernel's single shared colour, screen and configuration records, handed out by
 * reference; ResetKernelState returns all three to their defaults in place.
 */
#include "gui/config/kernel_config.h"

namespace kova {

namespace {
ColourWords g_colours;
ScreenState g_screen;
KernelConfig g_config;
}  // namespace

ColourWords& Colours() {
  return g_colours;
}
ScreenState& Screen() {
  return g_screen;
}
KernelConfig& Config() {
  return g_config;
}

void ResetKernelState() {
  g_colours = ColourWords{};
  g_screen = ScreenState{};
  g_config = KernelConfig{};
}

const char* KernelVersion() {
  return "1.00";
}

}  // namespace kova

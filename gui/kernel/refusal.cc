/*
 * Plays the refusal tune, then waits until the mouse button is released.
 */
#include "gui/kernel/refusal.h"

#include "gui/graphics/pointer.h"
#include "gui/hw/sound_services.h"

namespace kova {

void Refuse() {
  PlayTune(kRefusalTune);
  WaitMouseRelease();
}

}  // namespace kova

/*
 * Forwards the note string unchanged to the PC sound layer.
 */
#include "gui/hw/sound_services.h"

#include "platform/pc/sound.h"

namespace kova {

void PlayTune(std::string_view notes) {
  pc::PlayNotes(notes);
}

}  // namespace kova

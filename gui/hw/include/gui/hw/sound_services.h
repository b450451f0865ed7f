// The sound service: note strings of the music macro language ("L48N62L48N52"; platform/pc/sound.h
// describes it), played by the PC's speaker.
#pragma once

#include <string_view>

namespace kova {

// Plays the note string; returns at once (the host plays or records it).
void PlayTune(std::string_view notes);

}  // namespace kova

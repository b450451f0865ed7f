// The kernel's refusal signal, given for a click that nothing takes: two 1/48 notes through the sound
// service, then the wait for the mouse buttons to be released.
#pragma once

namespace kova {

inline constexpr const char* kRefusalTune = "L48N62L48N52";

// The tune, then WaitMouseRelease.
void Refuse();

}  // namespace kova

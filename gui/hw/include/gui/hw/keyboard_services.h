// The BIOS keyboard buffer (segment 0040h, 16 words from 001Eh, head at 001Ah, tail at 001Ch) and flags.
// A key code is the character code, or minus the scan code of an extended key; 0 = no key.
#pragma once

#include <cstdint>
#include <string>

namespace kova {

// -1 while Alt is held (bit 3 of the keyboard flags), else 0.
int16_t KbAltDown();

// Drops every waiting key.
void KbFlush();

// Number of keys waiting.
int16_t KbCount();

// Rewrites the buffer with the given keys: a character c other than 0 becomes the key c, the character 0
// followed by a byte s the extended key with scan code s. Earlier contents are discarded; an empty string
// changes nothing. At most 15 keys fit; further ones, and a 0 without its scan byte, are dropped.
void KbStuff(const std::string& keys);

// The next key without removing it (interrupt 16h function 1): the character code, or minus the scan code
// when the character is 0; 0 when none waits.
int16_t KbPeek();

// Takes the next key out of the buffer (interrupt 16h function 0); the key itself is what KbPeek saw.
void KbTake();

}  // namespace kova

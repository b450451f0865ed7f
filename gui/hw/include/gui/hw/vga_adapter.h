// Detection of the display hardware.
#pragma once

#include <cstdint>

namespace kova {

// Bit flags of the display hardware, ORed together: 1 a monochrome adapter beside the main one (its
// retrace bit at 3BAh toggles); from the display combination: 16 VGA on the monochrome controller, 32 VGA
// with a colour display, 512 VGA with an analog monochrome display on the colour controller; from the EGA
// information: 4 EGA monochrome, 8 EGA colour, 256 EGA colour with the high-resolution switch setting;
// otherwise 2 (no display combination service), 64 (display code 0Bh) or 128 (another code). The first
// non-zero answer is kept for the rest of the run. The kernel accepts 640x350 for values 4..33 or >= 512,
// 640x480 for 16..33 or >= 512.
int16_t VideoAdapterType();

// Forgets the kept answer, as at program start (for tests that run several machines in one process).
void VideoAdapterTypeForget();

}  // namespace kova

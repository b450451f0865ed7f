// Starting and ending the library: the handle table, the settings' defaults and the two shared buffers.
// The first open initialises the library and closing the last handle shuts it down; an explicit
// re-initialisation while handles are open closes them first (with the public close operation) and then
// calls InitLibrary.
#pragma once

#include <cstdint>

namespace zolva {

// Starts the DOS services layer, returns the buffers of an earlier initialisation, fills in the default
// signature when none is set, builds an empty table of max_handles slots, restores the default lock
// time-out and allocates BlockBuffer (512 bytes, BufferMemoryMode) and WorkBuffer (512 bytes,
// conventional). InitState becomes 1 when both allocations succeed; otherwise it is 0, the status is the
// memory layer's and nothing stays allocated.
[[nodiscard]] int16_t InitLibrary(int16_t max_handles);

// InitLibrary with the MaxHandles of an earlier initialisation, or 4 for the first one.
[[nodiscard]] int16_t InitDefault();

// The end after the last handle is closed: the buffers are returned, every region lock the program still
// holds is released, the handle table is emptied and InitState becomes -1.
void ShutdownLibrary();

}  // namespace zolva

// Making a handle current and saving it back, and the two reloads of the current file's caches: the
// building blocks of the frame every public operation runs in (select the handle, reload what the
// operation needs, work, save the handle). Selecting the handle's index belongs to the index engine,
// which completes the selection on top of these.
#pragma once

#include <cstdint>

#include "isam/tree/index_select.h"

namespace zolva {

struct Session;

// -13 unless the library is ready, -14 unless 1 <= handle <= MaxHandles and the slot is in use.
// Otherwise copies the handle's saved FileContext and IndexContext into the current state and remembers
// the handle as the current one. The where-found report of the call before (ZvLastCorruption) is
// forgotten: this is the first selection of a public operation.
[[nodiscard]] int16_t SelectHandleContext(int16_t handle);
// The same for a selection again within one operation (after a walk or a move it made on the handle):
// what the operation has found so far is kept.
[[nodiscard]] int16_t ReloadHandleContext(int16_t handle);

// Copies the current state back into the current handle's saved contexts (nothing without one).
void SaveHandle();

// Copies the saved contexts of `handle`, which this operation selected, into the current state again
// (discarding what the operation left there).
void RestoreHandle(int16_t handle);

// Reloads the index-name list (IndexNames) from the index directory, under the header lock (kept for the
// load) and the directory lock. A directory block of another type is -11; an entry that does not fit in
// the block is -19. With held kYes the caller holds the header lock, which the load then leaves alone.
[[nodiscard]] int16_t LoadIndexNames(const Session& s, HeaderHeld held = HeaderHeld::kNo);

// Reloads the field cache (Fields) from the dictionary in block 0 or in its continuation blocks, under
// the header lock. A continuation chain that ends early, or is longer than DictBlockCount, ends the load
// with the fields read so far; a chain link outside the file is -16, a link back to a block of the chain
// -28 and a link to a block that is not a continuation block -11. held as for LoadIndexNames.
[[nodiscard]] int16_t LoadFieldDictionary(const Session& s, HeaderHeld held = HeaderHeld::kNo);

}  // namespace zolva

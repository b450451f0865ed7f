
/*
 * Gives a public operation's lower layers a view of the selected handle's state by reference, and
 * copies the working contexts back into that handle's slot.
 */
#include <algorithm>

#include "isam/storage/session.h"

namespace zolva {

std::span<uint8_t> Session::Block() const {
  std::span<uint8_t> buffer = BlockBuffer();
  // A negative block size becomes 0 before the cast, which would otherwise turn it into a huge
  // count.
  return buffer.first(std::min(buffer.size(), static_cast<size_t>(std::max(BlockSize(), 0))));
}

void Session::SaveToHandle() const {
  HandleSlot* slot = Slot();
  if (slot == nullptr || !slot->InUse()) return;
  slot->SavedFileContext.assign(File.bytes().begin(), File.bytes().end());
  slot->SavedIndexContext = Index;
}

Session SelectedSession() {
  LibraryState& lib = Lib();
  return Session{lib.File,          lib.Index,   lib.Current,     lib.Fields,    lib.IndexNames,
                 lib.CurrentHandle, lib.Handles, lib.BlockBuffer, lib.WorkBuffer};
}

}  // namespace zolva

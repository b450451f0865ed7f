#include "isam/storage/session.h"

#include <algorithm>

namespace zolva {

std::span<uint8_t> Session::Block() const {
  std::span<uint8_t> buffer = BlockBuffer();
  return buffer.first(std::min(buffer.size(), static_cast<size_t>(std::max(BlockSize(), 0))));
}

Session SelectedSession() {
  LibraryState& lib = Lib();
  HandleSlot* slot = lib.ValidHandle(lib.CurrentHandle) ? &lib.CurrentSlot() : nullptr;
  return Session{lib.File,       lib.Index, lib.Current,     lib.Fields,
                 lib.IndexNames, slot,      lib.BlockBuffer, lib.WorkBuffer};
}

}  // namespace zolva

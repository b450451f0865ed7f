// Keeping every index of the session's file in step with a record that is inserted, deleted or updated,
// and the index-level maintenance used by index creation and deletion. The indexes are visited in
// directory order (the index-name list, reloaded by the calling operation).
#pragma once

#include <cstdint>
#include <string_view>

#include "isam/format/format.h"

namespace zolva {

struct Session;

// Insert / delete the record's key in every index. The caller holds the header lock exclusively across
// all of them (its operation's lock), so that other processes see the keys of a record change as a whole;
// the indexes are selected by their place in the directory (IndexWalk). The first failure stops the walk (the
// indexes before it keep the change).
[[nodiscard]] int16_t AddRecordKeys(const Session& s, const uint8_t* record, BlockPos record_pos);
[[nodiscard]] int16_t RemoveRecordKeys(const Session& s, const uint8_t* record, BlockPos record_pos);
// Moves the record from its old keys to its new keys in every index whose key differs (under the
// caller's header lock, as above). A check pass
// first refuses (-35, nothing changed) a change of a segment marked SegFixed in any index.
[[nodiscard]] int16_t ReplaceRecordKeys(const Session& s, const uint8_t* old_record,
                                        const uint8_t* new_record, BlockPos record_pos);

// Releases every block of the named index and makes it empty (-23 unknown, -12 while it has users).
[[nodiscard]] int16_t ClearIndex(const Session& s, std::string_view index_name);
// Removes the directory entry of an empty index (-254 while it still owns blocks).
[[nodiscard]] int16_t RemoveIndexEntry(const Session& s, std::string_view index_name);
// InnerSplit of an empty index: keep in InnerCapacity / 2 .. InnerCapacity - 1, else -254.
[[nodiscard]] int16_t SetInnerSplit(const Session& s, std::string_view index_name, int16_t keep);

}  // namespace zolva

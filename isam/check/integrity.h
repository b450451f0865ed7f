// A checker of the file's block lists, for tests and repair tools: it walks the free list, the
// dictionary list, the data list and the free-slot chain of the session's file straight from the file
// (BlockBuffer is not touched) and reports every inconsistency it finds with the block number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolva {

struct Session;

struct IntegrityProblem {
  int32_t block = 0;  // the block where the problem shows (0 = the header)
  std::string what;
};

// Checks, for each list, that every link stays inside the file, every block on it has the list's type,
// the walk ends, the stored count matches, and (data list) the back links and the last-block field agree;
// and that no block is on two lists. For the data blocks on the data list it also checks each free-slot
// chain. An empty result means the lists are sound.
std::vector<IntegrityProblem> CheckBlockLists(const Session& s);

}  // namespace zolva

/*
 * Turns a numeric status into one line of text, always the number followed by a meaning in
 * brackets. DescribeStatus searches the general table first and then falls back on two number
 * ranges, the second of which has its own small table of DOS errors. The order matters, since some
 * codes of the general table lie inside the second range. Both tables are constant and searched
 * from front to back, so no state is kept and a code that matches nothing still gets a text.
 */
#include "bench/status_text.h"

#include <array>
#include <utility>

namespace zvtool {
namespace {

// The length is written out, so it has to grow with each added row. The rows need no sorting; the
// first row with the given code wins.
constexpr std::array<std::pair<int16_t, const char*>, 40> kMeanings{{
    {0, "success"},
    {-1, "invalid file handle or argument, or a lock-table conflict"},
    {-2, "a short transfer, a full table, or a result array too small"},
    {-3, "the block size is too small for the record, the dictionary or the key"},
    {-4, "the file is missing, cannot be opened, has an empty name or is shorter than 512 bytes"},
    {-5, "the file to be created already exists"},
    {-7, "invalid field list or field reference"},
    {-8, "a region lock could not be obtained"},
    {-9, "the file's signature differs from the library's"},
    {-10, "every handle slot is in use"},
    {-11, "not a database header, or a block type not allowed here"},
    {-12, "locked: the file lock word or a record lock is set, or the index is in use"},
    {-13, "the library is not initialised"},
    {-14, "invalid handle number, or the handle slot is already in use"},
    {-16, "invalid block number, a short read, or a node block of the wrong type"},
    {-17, "no block could be obtained for the field dictionary"},
    {-19, "a list is inconsistent: the block is not on the list it should be on"},
    {-21, "a field type without fixed length was given a length below 1"},
    {-22, "the index directory block is full"},
    {-23, "no such index, or an invalid index name"},
    {-24, "an index with that name already exists"},
    {-25, "a key segment starts outside the record"},
    {-26, "a key segment ends beyond the record"},
    {-27, "the wait for a region lock timed out or was cancelled"},
    {-28, "a list is inconsistent: the block's links point to itself"},
    {-29, "a short write, or not enough free disk space"},
    {-30, "the handle's lock list overflowed"},
    {-32, "the record's CRC does not match its bytes"},
    {-33, "the key already exists in a unique index"},
    {-34, "the position does not address a data block"},
    {-35, "an update would change a fixed key segment"},
    {-36, "the cursor points to nothing usable"},
    {-37, "the record was changed by another user since it was read"},
    {-38, "the saved position does not match the current key"},
    {-254, "invalid argument or nothing to work on"},
    {225, "the record is not in this handle's lock list"},
    {226, "the handle's lock list is full"},
    {236, "a buffer could not be returned before being enlarged"},
    {33, "lock violation"},
    {36, "sharing buffer exceeded"},
}};

// Keyed by the bare DOS error, which is the status less 100: status 183 is found here as 83.
constexpr std::array<std::pair<int16_t, const char*>, 7> kDosErrors{{
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {83, "write-protected medium"},
    {12, "invalid access"},
}};

}  // namespace

std::string DescribeStatus(int16_t status) {
  std::string text = std::to_string(status) + " (";
  // 225, 226 and 236 must be found here, because the range test further down would turn 225 into
  // DOS error 125.
  for (const auto& [code, meaning] : kMeanings) {
    if (code == status) return text + meaning + ")";
  }
  if (status >= 1 && status <= 12) return text + "DOS critical error " + std::to_string(status) + ")";
  // 100 and 400 themselves are outside the range and end as unknown. 105 gives "105 (DOS error 5:
  // access denied)", while 150 has no row and gives "150 (DOS error 50)".
  if (status > 100 && status < 400) {
    for (const auto& [code, meaning] : kDosErrors) {
      if (code == status - 100) return text + "DOS error " + std::to_string(code) + ": " + meaning + ")";
    }
    return text + "DOS error " + std::to_string(status - 100) + ")";
  }
  return text + "unknown status)";
}

}  // namespace zvtool

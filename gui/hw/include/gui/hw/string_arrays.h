// Utilities over the string arrays that the list controls keep: a std::vector<std::string> and the index
// of the element an operation starts at. Elements are exchanged with std::string swaps, never copied.
// A range that does not fit in the vector changes nothing and sets FileServiceError to 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

// The text without leading and trailing blanks and NULs.
std::string TrimSpaces(std::string_view text);

// The text without leading and trailing blanks (NULs stay): titles, captions and INI values.
std::string_view TrimBlanks(std::string_view text);

// Sorts `count` elements from `first` on: ascending for direction 0, else descending. Characters compare
// as unsigned codes; of two strings that agree up to the shorter one's length, the shorter comes first.
void SortStrings(std::vector<std::string>& items, size_t first, int16_t count, int16_t direction);

// Moves items[element] `count` places towards the end; the `count` elements after it move one place up.
void DeleteString(std::vector<std::string>& items, size_t element, int16_t count);

// value becomes items[element]; items[element .. element + count - 1] move one place back, and the string
// that was at element + count is returned in `value`.
void InsertString(std::vector<std::string>& items, size_t element, std::string& value, int16_t count);

}  // namespace kova

/*
 * Trims strings, and sorts, deletes from or inserts into a slice of a string vector given by a
 * first index and a count. The array routines keep the vector's size: they rearrange elements by
 * swapping, once RangeFits has accepted the slice. A slice that does not fit sets FileServiceError
 * and changes nothing, a count below 1 returns silently, and success leaves an earlier error in
 * place.
 */
#include "gui/hw/string_arrays.h"

#include <algorithm>
#include <utility>

#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"

namespace kova {
namespace {

// Whether elements first .. first + span - 1 exist; otherwise records 100.
bool RangeFits(const std::vector<std::string>& items, size_t first, size_t span) {
  // Subtracting first from the size, instead of adding it to span, avoids wraparound; the left
  // test keeps the subtraction from going below zero.
  if (first < items.size() && span <= items.size() - first) return true;
  FileServiceError = file_error::kInsufficientElements;
  return false;
}

// Unsigned character codes up to the shorter length, then the shorter string first.
int Compare(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string TrimSpaces(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\0'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_space(text[begin]))
    ++begin;
  while (end > begin && is_space(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

// The result points into the caller's characters, so it must not outlive them. Unlike in
// TrimSpaces, NUL characters stay.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

void SortStrings(std::vector<std::string>& items, size_t first, int16_t count, int16_t direction) {
  if (count < 1 || !RangeFits(items, first, static_cast<size_t>(count))) return;
  std::string* element = items.data() + first;
  const int order = direction == 0 ? 1 : -1;
  auto before = [&](long a, long pivot) { return order * Compare(element[a], element[pivot]) < 0; };
  auto after = [&](long a, long pivot) { return order * Compare(element[a], element[pivot]) > 0; };

  // Iterative quicksort with an explicit stack of the ranges still to sort.
  std::vector<std::pair<long, long>> pending;
  long lo = 0;
  long hi = count - 1;
  while (true) {
    long pivot = (lo + hi) / 2;
    long i = lo;
    long j = hi;
    do {
      while (before(i, pivot))
        ++i;
      while (after(j, pivot))
        --j;
      if (i < j) {
        std::swap(element[i], element[j]);
        // The pivot is known by index, not by a copy, so when the swap moves that string the index
        // must follow it.
        if (pivot == i) {
          pivot = j;
        } else if (pivot == j) {
          pivot = i;
        }
      }
      if (i <= j) {
        ++i;
        --j;
      }
    } while (i <= j);
    if (i < hi) pending.emplace_back(i, hi);
    if (lo < j) {
      hi = j;
      continue;
    }
    if (pending.empty()) break;
    lo = pending.back().first;
    hi = pending.back().second;
    pending.pop_back();
  }
}

void DeleteString(std::vector<std::string>& items, size_t element, int16_t count) {
  // One element beyond count takes part: with element 2 and count 3, indexes 2 to 5 must exist,
  // and the deleted string ends up at 5.
  if (count < 1 || !RangeFits(items, element, static_cast<size_t>(count) + 1)) return;
  for (size_t k = element; k < element + static_cast<size_t>(count); ++k)
    std::swap(items[k], items[k + 1]);
}

void InsertString(std::vector<std::string>& items, size_t element, std::string& value, int16_t count) {
  if (count < 1 || !RangeFits(items, element, static_cast<size_t>(count) + 1)) return;
  // Going downwards carries the slice's last string to items[element], from where the final swap
  // hands it to the caller in value.
  for (size_t k = element + static_cast<size_t>(count); k > element; --k)
    std::swap(items[k], items[k - 1]);
  std::swap(items[element], value);
}

}  // namespace kova

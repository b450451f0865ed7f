/*
 * Checks the string helpers: trimming, sorting part of an array in either direction, and shifting
 * elements by deletion or insertion. The array calls take a start index and a count and change the
 * caller's vector in place. A count below 1 does nothing, while a range past the end leaves the
 * strings alone and sets FileServiceError to 100.
 */
#include "gui/hw/string_arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gui/hw/dos_services.h"

namespace kova {
namespace {

using Strings = std::vector<std::string>;

TEST(TrimSpaces, DropsLeadingAndTrailingBlanksAndNuls) {
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs in the test strings. Blanks inside the text and tabs stay.
  struct Case {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"  AB\0 "s, "AB"}, {"A B", "A B"}, {" \0 \0"s, ""}, {"", ""}, {"\0X\0"s, "X"}, {"\tX ", "\tX"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimSpaces(c.text), c.trimmed);
}

TEST(SortStrings, OrdersByUnsignedCodesShorterFirst) {
  Strings items = {"b", "B", "a", "ab"};
  SortStrings(items, 0, 4, 0);
  EXPECT_EQ(items, (Strings{"B", "a", "ab", "b"}));
  SortStrings(items, 0, 4, 1);
  EXPECT_EQ(items, (Strings{"b", "ab", "a", "B"}));

  // From a given element on, leaving the ones before and after alone; high codes sort after "z".
  items = {"*.PCX", "z", "\xe9t\xe9", "A", "keep"};
  // Start 1 and count 3 cover elements 1 to 3, so "*.PCX" and "keep" keep their places.
  SortStrings(items, 1, 3, 0);
  EXPECT_EQ(items, (Strings{"*.PCX", "A", "z", "\xe9t\xe9", "keep"}));

  Strings before = items;
  SortStrings(items, 0, 0, 0);
  SortStrings(items, 2, -1, 0);
  EXPECT_EQ(items, before);
}

TEST(SortStrings, AgreesWithAReferenceSortOnRandomArrays) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> length(0, 4), letter(0, 3), size(1, 60);
  for (int round = 0; round < 200; ++round) {
    Strings items(static_cast<size_t>(size(random)));
    // Up to four letters from an alphabet of four make empty and equal strings frequent.
    for (std::string& s : items) {
      for (int n = length(random); n > 0; --n)
        s.push_back("aAb\xff"[letter(random)]);
    }
    // Plain char may be signed, which would put FFh before "A"; the casts give the unsigned order
    // expected of SortStrings.
    auto less = [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      });
    };
    int16_t direction = round % 2;
    Strings expected = items;
    std::sort(expected.begin(), expected.end(), less);
    // Reversing is a valid reference for descending order because equal strings cannot be told
    // apart.
    if (direction != 0) std::reverse(expected.begin(), expected.end());
    SortStrings(items, 0, static_cast<int16_t>(items.size()), direction);
    EXPECT_EQ(items, expected) << "round " << round;
  }
}

TEST(DeleteAndInsertString, ExchangeElementsAlongTheArray) {
  Strings items = {"a", "b", "c", "d", "e", "f"};
  // The element at 3 moves two places on, so "d" ends at index 5 and "e" and "f" move down.
  DeleteString(items, 3, 2);
  EXPECT_EQ(items, (Strings{"a", "b", "c", "e", "f", "d"}));

  items = {"a", "b", "c", "d", "e"};
  std::string value = "x";
  // "x" enters at index 1, three elements move up, and "e", pushed out of index 4, comes back in
  // value.
  InsertString(items, 1, value, 3);
  EXPECT_EQ(items, (Strings{"a", "x", "b", "c", "d"}));
  EXPECT_EQ(value, "e");

  // A count below 1 does nothing.
  DeleteString(items, 0, 0);
  InsertString(items, 0, value, -2);
  EXPECT_EQ(items, (Strings{"a", "x", "b", "c", "d"}));
  EXPECT_EQ(value, "e");
}

TEST(DeleteAndInsertString, MoveTheStringsWithoutCopyingTheirCharacters) {
  Strings items = {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')};
  // With 100 characters a string keeps its text on the heap, so an unchanged data pointer shows
  // that the buffer itself changed hands.
  const char* first = items[0].data();
  DeleteString(items, 0, 2);
  EXPECT_EQ(items[2].data(), first);

  std::string value(100, 'v');
  const char* inserted = value.data();
  const char* last = items[2].data();
  InsertString(items, 0, value, 2);
  EXPECT_EQ(items[0].data(), inserted);
  EXPECT_EQ(value.data(), last);
}

TEST(DeleteAndInsertString, RangesPastTheEndChangeNothing) {
  Strings items = {"a", "b", "c"};
  std::string value = "x";
  FileServiceError = 0;
  // The element at 1 would have to move to index 3, one past the last. The error is cleared before
  // each call so that each one must set it anew.
  DeleteString(items, 1, 2);
  EXPECT_EQ(FileServiceError, 100);
  FileServiceError = 0;
  InsertString(items, 3, value, 1);
  EXPECT_EQ(FileServiceError, 100);
  FileServiceError = 0;
  SortStrings(items, 1, 3, 0);
  EXPECT_EQ(FileServiceError, 100);
  EXPECT_EQ(items, (Strings{"a", "b", "c"}));
  EXPECT_EQ(value, "x");
}

}  // namespace
}  // namespace kova

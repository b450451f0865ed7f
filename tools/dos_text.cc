/*
 * Joins lines into one string, with CR LF after the last too.
 */
#include "data_set.h"

namespace kova::tools {

std::string DosTextLines(std::span<const char* const> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace kova::tools

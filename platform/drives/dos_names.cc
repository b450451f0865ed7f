/*
 * Turns host names into DOS names and compares DOS names with search patterns. FitsShortName
 * accepts a name that needs at most upper-casing; for the others AliasPartsOf picks a stem and an
 * extension, and MakeAlias joins them with a number the caller chooses. Matching takes a separate
 * path: DosNameFields lays pattern and name out as 11 fixed positions, which MatchesDosPattern
 * compares one by one.
 */
#include "dos_names.h"

#include "platform/drives.h"

#include <string_view>

namespace platform {
namespace {

constexpr size_t kNameFieldChars = 8;
constexpr size_t kExtensionFieldChars = 3;
constexpr size_t kAliasStemChars = 6;

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Fills `width` characters of a field from `part`: "*" turns the rest into "?", the rest is blank.
void AppendField(std::string& out, std::string_view part, size_t width) {
  size_t used = 0;
  for (char c : part) {
    if (used == width) break;
    if (c == '*') {
      out.append(width - used, '?');
      return;
    }
    out.push_back(UpperChar(c));
    ++used;
  }
  out.append(width - used, ' ');
}

std::string CleanForAlias(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    // Works byte by byte, so a two-byte UTF-8 letter becomes "__".
    out.push_back(IsDosNameChar(c) ? UpperChar(c) : '_');
  }
  return out;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = UpperChar(c);
  return out;
}

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool FitsShortName(std::string_view host_name) {
  size_t dot = host_name.find('.');
  std::string_view name = host_name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  if (name.empty() || name.size() > kNameFieldChars) return false;
  // A dot must be followed by an extension, so "ABC." is refused although "ABC" fits.
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > kExtensionFieldChars)) {
    return false;
  }
  for (char c : name) {
    if (!IsDosNameChar(c)) return false;
  }
  for (char c : extension) {
    if (!IsDosNameChar(c)) return false;  // a second dot lands here too
  }
  return true;
}

AliasParts AliasPartsOf(std::string_view host_name) {
  size_t start = host_name.find_first_not_of('.');
  std::string_view rest = start == std::string_view::npos ? std::string_view() : host_name.substr(start);
  size_t dot = rest.rfind('.');
  std::string_view name = rest.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  AliasParts parts;
  parts.stem = CleanForAlias(name).substr(0, kAliasStemChars);
  if (parts.stem.empty()) parts.stem = "_";
  parts.extension = CleanForAlias(extension).substr(0, kExtensionFieldChars);
  return parts;
}

std::string MakeAlias(const AliasParts& parts, int number) {
  std::string suffix = "~" + std::to_string(number);
  // For number 10 the suffix "~10" takes 3 of the 8 characters and leaves 5 for the stem. A suffix
  // of 8 or more leaves none; the test keeps the unsigned subtraction from wrapping.
  size_t stem_chars = suffix.size() >= kNameFieldChars ? 0 : kNameFieldChars - suffix.size();
  std::string alias = parts.stem.substr(0, stem_chars) + suffix;
  if (!parts.extension.empty()) alias += "." + parts.extension;
  return alias;
}

std::string DosNameFields(std::string_view name) {
  std::string fields;
  // Split at the dot like other names, "." would come out as 11 blanks, so both dot names are
  // padded whole.
  if (name == "." || name == "..") {
    fields = std::string(name);
    fields.append(kNameFieldChars + kExtensionFieldChars - name.size(), ' ');
    return fields;
  }
  size_t dot = name.find('.');
  AppendField(fields, name.substr(0, dot), kNameFieldChars);
  AppendField(fields, dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1),
              kExtensionFieldChars);
  return fields;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view dos_name) {
  std::string want = DosNameFields(pattern);
  std::string have = DosNameFields(dos_name);
  // Both strings have 11 characters, so one index serves both. Only a "?" in the pattern is a
  // wildcard.
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

}  // namespace platform

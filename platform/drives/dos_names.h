// The DOS name rules the drive mapping applies to host names: which names fit the 8.3 form, how a name
// that does not fit is turned into the parts of its alias, and the blank-padded fields of a search pattern.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// ASCII upper case; other bytes stay as they are.
std::string UpperAscii(std::string_view text);

// A character DOS accepts in a file name (letters of either case, digits and ! # $ % & ' ( ) - @ ^ _ ` { }
// ~).
bool IsDosNameChar(char c);

// True when the host name is a valid DOS name as it stands, up to case: 1 to 8 name characters, optionally a
// dot and 1 to 3 extension characters, nothing else.
bool FitsShortName(std::string_view host_name);

// The stem (at most 6 characters) and extension (at most 3) of the alias of a name that does not fit:
// leading dots are dropped, the extension is what follows the last remaining dot, blanks and dots are
// dropped, other characters DOS does not allow become "_", letters are upper-cased. The stem is "_" when
// nothing is left of it.
struct AliasParts {
  std::string stem;
  std::string extension;
};
AliasParts AliasPartsOf(std::string_view host_name);

// "STEM~N.EXT": the stem is shortened so that the name part keeps at most 8 characters.
std::string MakeAlias(const AliasParts& parts, int number);

// A DOS name or pattern as the 11 blank-padded characters of its name and extension fields; "*" fills the
// rest of its field with "?". "." and ".." keep their dots in the name field.
std::string DosNameFields(std::string_view name);

}  // namespace platform

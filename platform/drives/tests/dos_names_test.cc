#include "../dos_names.h"

#include <gtest/gtest.h>

#include "platform/drives.h"

namespace platform {
namespace {

TEST(DosNames, WhichHostNamesFitEightDotThree) {
  struct Case {
    const char* name;
    bool fits;
  } cases[] = {
      {"README.TXT", true}, {"readme.txt", true},       {"A", true},          {"ABCDEFGH.ABC", true},
      {"NOEXT", true},      {"{}~!#$%&.'()", true},     {"ABCDEFGHI", false}, {"A.ABCD", false},
      {"A.B.C", false},     {".hidden", false},         {"ABC.", false},      {"my file.txt", false},
      {"a+b.txt", false},   {"caf\xc3\xa9.txt", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitsShortName(c.name), c.fits) << c.name;
}

TEST(DosNames, AliasesKeepSixStemCharactersAndThreeOfTheExtension) {
  struct Case {
    const char* name;
    int number;
    const char* alias;
  } cases[] = {
      {"longname.pcx", 1, "LONGNA~1.PCX"},
      {"my file.text", 2, "MYFILE~2.TEX"},   // blanks dropped, extension cut to three
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"},  // the extension follows the last dot
      {".bashrc", 1, "BASHRC~1"},            // leading dots dropped; no extension left
      {"a+b=c.txt", 1, "A_B_C~1.TXT"},       // characters DOS refuses become "_"
      {"...", 1, "_~1"},
      {"longname.pcx", 10, "LONGN~10.PCX"},  // a longer number shortens the stem
      {"longname.pcx", 123456, "L~123456.PCX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeAlias(AliasPartsOf(c.name), c.number), c.alias) << c.name << " " << c.number;
  }
}

TEST(DosNames, WildcardsMatchNameAndExtensionFieldsSeparately) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "NOEXT", true},
      {"*.*", "..", true},
      {"*", "NOEXT", true},
      {"*", "README.TXT", false},  // "*" alone: names without an extension only
      {"*.pcx", "PICTURE.PCX", true},
      {"*.PCX", "PICTURE.PC", false},
      {"*.PC?", "PICTURE.PC", true},  // "?" also matches the blank of a shorter field
      {"P?CTURE.*", "PICTURE.PCX", true},
      {"P?CTURE.*", "PCTURE.PCX", false},
      {"????.TXT", "ABC.TXT", true},
      {"????.TXT", "ABCDE.TXT", false},
      {"A*Z.TXT", "ABC.TXT", true},  // everything after "*" in a field is ignored
      {"readme.txt", "README.TXT", true},
      {"README", "README.TXT", false},
      {"README.", "README", true},
      {"LONGNA~1.*", "LONGNA~1.PCX", true},
      {"*.", "NOEXT", true},
      {"?", ".", true},
      {"?", "..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
}  // namespace platform

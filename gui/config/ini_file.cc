/*
 * Finds the INI file through a DOS path lookup that ignores case, and turns its lines into values
 * of the shared configuration block. SetConfigDefaults has to run before ReadIniValues, because it
 * replaces the whole block, and TakeIniCopies after it, because it copies the colours that were
 * read. Reading goes from characters to lines to the first matching row of one constant key table,
 * whose functions write straight into the block. LocateIniFile changes only IniDirectory, which
 * SetConfigDefaults carries over, so the file may be located before the defaults are set.
 */
#include "gui/config/ini_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "gui/config/kernel_config.h"
#include "gui/config/palette.h"
#include "gui/hw/string_arrays.h"

namespace kova {

namespace {

constexpr size_t kMaxLineChars = 255;
constexpr int kCtrlZ = 0x1A;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string_view TrimBlanksAndNuls(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

bool PathExists(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names in a host directory, sorted so that a case-insensitive match is the same on every run.
std::vector<std::string> DirectoryNames(const std::string& host_dir) {
  std::vector<std::string> names;
  // The pointer closes the directory on every way out. A directory that cannot be opened gives an
  // empty list, which callers see as no match.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(host_dir.c_str()), &::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An empty base leaves the name relative, without a slash in front that would move it to the root.
std::string JoinHost(const std::string& base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return base + std::string(name);
  return base + "/" + std::string(name);
}

// Limits the value before the cast, because converting a double outside the range of int32_t is
// undefined. 2.5 gives 2 and 3.5 gives 4; 1E999 arrives as infinity and gives the largest value.
int32_t RoundToLong(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode takes halves to the even neighbour
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Goes through the 32-bit limits first and then narrows by clamping, not by wrapping: 40000
// becomes 32767.
int16_t RoundToInt(double v) {
  const int32_t r = RoundToLong(v);
  return static_cast<int16_t>(
      std::clamp<int32_t>(r, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// One row of the key table: the literal line prefix and what its value sets.
struct KeyRule {
  // The prefix includes the equals sign, so a key that is the beginning of a longer name cannot
  // catch the longer one's line.
  std::string_view key;
  void (*apply)(KernelConfig& config, std::string_view value);
};

int32_t Long(std::string_view v) {
  return RoundToLong(IniNumberValue(v));
}
int16_t Int(std::string_view v) {
  return RoundToInt(IniNumberValue(v));
}
int16_t IntClamped(std::string_view v, int16_t lo, int16_t hi) {
  return std::clamp(Int(v), lo, hi);
}

// The keys in table order; the first one a line starts with wins.
constexpr std::array<KeyRule, 30> kKeyTable{{
    {"TmpPath=", [](KernelConfig& c, std::string_view v) { c.TmpPath = v; }},
    {"IconPath=",
     [](KernelConfig& c, std::string_view v) {
       // "ICON" becomes "ICON\", while "C:" and "ICON/" stay as they are. An empty value becomes
       // "\", the root; the empty test has to come first because back() needs a character.
       c.IconPath = v;
       if (c.IconPath.empty() || (c.IconPath.back() != ':' && !IsSeparator(c.IconPath.back())))
         c.IconPath += '\\';
     }},
    {"HelpPath=", [](KernelConfig& c, std::string_view v) { c.HelpPath = v; }},
    {"DrvPath=", [](KernelConfig& c, std::string_view v) { c.DrvPath = v; }},
    {"DeskTopcolr=", [](KernelConfig& c, std::string_view v) { c.DeskTopcolr = Long(v); }},
    {"Setpalette=",
     [](KernelConfig& c, std::string_view v) { c.Setpalette = Int(v) == -1 ? int16_t{-1} : int16_t{0}; }},
    {"Titlebarcolr=", [](KernelConfig& c, std::string_view v) { c.Titlebarcolr = Long(v); }},
    {"Titlebartextcolr=", [](KernelConfig& c, std::string_view v) { c.Titlebartextcolr = Long(v); }},
    {"InActTitlebarcolr=", [](KernelConfig& c, std::string_view v) { c.InActTitlebarcolr = Long(v); }},
    {"InActTitlebartextcolr=",
     [](KernelConfig& c, std::string_view v) { c.InActTitlebartextcolr = Long(v); }},
    {"ActDialogBoxcolr=", [](KernelConfig& c, std::string_view v) { c.ActDialogBoxcolr = Long(v); }},
    {"ActDialogBoxtextcolr=", [](KernelConfig& c, std::string_view v) { c.ActDialogBoxtextcolr = Long(v); }},
    {"Controlcolr=", [](KernelConfig& c, std::string_view v) { c.Controlcolr = Long(v); }},
    {"Controltextcolr=", [](KernelConfig& c, std::string_view v) { c.Controltextcolr = Long(v); }},
    {"Statuscolr=", [](KernelConfig& c, std::string_view v) { c.Statuscolr = Long(v); }},
    {"Highlightcolr=", [](KernelConfig& c, std::string_view v) { c.Highlightcolr = Long(v); }},
    {"Bordercolr=", [](KernelConfig& c, std::string_view v) { c.Bordercolr = Long(v); }},
    {"InActBordercolr=", [](KernelConfig& c, std::string_view v) { c.InActBordercolr = Long(v); }},
    {"Outlinecolr=", [](KernelConfig& c, std::string_view v) { c.Outlinecolr = Long(v); }},
    {"ChkBoxcolr=", [](KernelConfig& c, std::string_view v) { c.ChkBoxcolr = Long(v); }},
    {"Workspacecolr=", [](KernelConfig& c, std::string_view v) { c.Workspacecolr = Long(v); }},
    {"Scrollbarcolr=", [](KernelConfig& c, std::string_view v) { c.Scrollbarcolr = Long(v); }},
    {"PDMenucolr=", [](KernelConfig& c, std::string_view v) { c.PDMenucolr = Long(v); }},
    {"PDMenutextcolr=", [](KernelConfig& c, std::string_view v) { c.PDMenutextcolr = Long(v); }},
    {"Borderwid=", [](KernelConfig& c, std::string_view v) { c.Borderwid = IntClamped(v, 2, 8); }},
    {"Mousewait=", [](KernelConfig& c, std::string_view v) { c.Mousewait = IntClamped(v, 0, 16); }},
    {"DefFontNum=", [](KernelConfig& c, std::string_view v) { c.DefFontNum = Int(v); }},
    {"DoubleClickTime=",
     [](KernelConfig& c, std::string_view v) { c.DoubleClickTime = std::clamp(Long(v), 0, 32); }},
    {"DeskTopFile=", [](KernelConfig& c, std::string_view v) { c.DeskTopFile = v; }},
    {"MoveSizeCheck=", [](KernelConfig& c, std::string_view v) { c.MoveSizeCheck = Int(v); }},
}};

// Trimming covers the ends of the whole line, not the start of the value: "TmpPath= X" stores " X"
// with its blank. Numbers do not mind, as IniNumberValue skips leading blanks.
void ApplyLine(std::string_view raw_line, KernelConfig& config, const FontChoice& choose_font) {
  const std::string_view line = TrimBlanksAndNuls(raw_line);
  for (const KeyRule& rule : kKeyTable) {
    if (line.starts_with(rule.key)) {
      rule.apply(config, line.substr(rule.key.size()));
      // The font is selected as soon as the key is read, before the font file is loaded.
      if (rule.key == "DefFontNum=") choose_font(config.DefFontNum);
      return;
    }
  }
}

// Reads the open file line by line and applies each line. A line ends at CR LF, LF or CR; only its first
// 255 characters count; a Ctrl-Z or a read error ends the file.
void ApplyLines(std::FILE* file, KernelConfig& config, const FontChoice& choose_font) {
  std::string line;
  // Tells a last line without a line end from a file that stopped right after one.
  bool in_line = false;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF || c == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      if (c == '\r') {
        // Looks one character ahead so that CR LF counts as one line end. Any other character
        // belongs to the next line and is put back; a Ctrl-Z put back here ends the file on the
        // next pass.
        const int next = std::fgetc(file);
        if (next != '\n' && next != EOF) std::ungetc(next, file);
      }
      ApplyLine(line, config, choose_font);
      line.clear();
      in_line = false;
      continue;
    }
    in_line = true;
    // Characters past the limit are still read but dropped, otherwise the tail of a long line
    // would be matched as a line of its own.
    if (line.size() < kMaxLineChars) line.push_back(static_cast<char>(c));
  }
  if (in_line) ApplyLine(line, config, choose_font);
}

// "ICON\" when the current directory holds ICON\*.ICN, else ".\".
std::string DefaultIconPath() {
  const std::optional<std::string> icon_dir = FindHostPath("ICON");
  if (icon_dir && IsDirectory(*icon_dir)) {
    for (const std::string& name : DirectoryNames(*icon_dir)) {
      // The length test leaves out a file called just ".ICN".
      if (name.size() > 4 && EndsWithIgnoringCase(name, ".ICN") && IsRegularFile(JoinHost(*icon_dir, name)))
        return "ICON\\";
    }
  }
  return ".\\";
}

}  // namespace

void SetConfigDefaults() {
  Colours() = ColourWords{};
  KernelConfig& config = Config();
  // Saved across the reset because it records where the INI file was searched for, which is no
  // default.
  const std::string ini_directory = config.IniDirectory;
  config = KernelConfig{};
  config.IniDirectory = ini_directory;
  config.IconPath = DefaultIconPath();
  ScreenState& screen = Screen();
  switch (screen.ScreenMode) {
    case 12:
      screen.ScreenMaxX = 639;
      screen.ScreenMaxY = 479;
      break;
    case 9:
      screen.ScreenMaxX = 639;
      screen.ScreenMaxY = 349;
      break;
    default:
      screen.ScreenMaxX = 0;
      screen.ScreenMaxY = 0;
      break;
  }
}

namespace {

// dir + name, with "\" put between unless dir already ends in a separator; the directory returned always
// ends in one.
void JoinDos(std::string_view dir, std::string_view name, std::string& path, std::string& directory) {
  // The separator is added to the directory before the path is built from it, so the two agree:
  // "C:\KOVA" and "KOVA.INI" give "C:\KOVA\" and "C:\KOVA\KOVA.INI".
  directory = dir;
  if (directory.empty() || !IsSeparator(directory.back())) directory += '\\';
  path = directory + std::string(name);
}

}  // namespace

// The views point at the literals of the key table, so they stay valid for the whole run.
std::vector<std::string_view> IniKeys() {
  std::vector<std::string_view> keys;
  for (const KeyRule& rule : kKeyTable)
    keys.push_back(rule.key);
  return keys;
}

// Copies only the accepted characters into a string of its own and converts that. strtod on the
// raw text would also take forms such as "0x10" or "inf", and would stop at a D exponent. "12abc"
// gives 12, and "1D-2" is passed on as "1e-2", which gives 0.01.
double IniNumberValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number.push_back(text[i++]);
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number.push_back(text[i++]);
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number.push_back(text[i++]);
      digits = true;
    }
  }
  // A lone sign or point, as in "-" or "+.", is no number.
  if (!digits) return 0.0;
  // An exponent counts only when digits follow it ("1E2", "1D-2"); "5E" is 5.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    const size_t first_digit = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
      exponent.push_back(text[j++]);
    if (j > first_digit) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

// Resolves the path one part at a time, each looked up in the directory found so far, and builds
// the host name with the spelling on disk. "C:\kova\Kova.ini" starts at "/", takes the entry that
// matches "kova", then looks for "Kova.ini" inside it.
std::optional<std::string> FindHostPath(std::string_view dos_path) {
  std::string_view rest = dos_path;
  std::string host;
  // Only the drive prefix is removed, so "C:ICON" without a separator is relative to the current
  // directory, just like "ICON".
  if (rest.size() >= 2 && rest[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(rest[0])) != 'C') return std::nullopt;
    rest.remove_prefix(2);
  }
  if (!rest.empty() && IsSeparator(rest.front())) host = "/";
  if (rest.empty() && host.empty()) host = ".";

  size_t pos = 0;
  // The bound includes the end of the text: pos may equal the size after a trailing separator,
  // where substr is still valid and gives an empty part that is skipped.
  while (pos <= rest.size()) {
    size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end]))
      ++end;
    const std::string_view part = rest.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    // The current directory has to be named to be listed, but host itself stays empty so that a
    // relative result does not start with "./".
    const std::string base = host.empty() ? "." : host;
    std::string next = JoinHost(host, part);
    // A name spelled exactly as on disk wins without a listing. Otherwise the first match in
    // sorted order is taken, so "KOVA.INI" comes before "kova.ini" when "Kova.ini" is asked for.
    // ".." is appended as it stands.
    if (part != ".." && !PathExists(JoinHost(base, part))) {
      bool found = false;
      for (const std::string& name : DirectoryNames(base)) {
        if (EqualsIgnoringCase(name, part)) {
          next = JoinHost(host, name);
          found = true;
          break;
        }
      }
      if (!found) return std::nullopt;
    }
    host = std::move(next);
  }
  if (host.empty()) host = ".";
  // Parts given as ".." were added without a test, so the finished path is checked once more.
  if (!PathExists(host)) return std::nullopt;
  return host;
}

std::string CurrentDosDirectory() {
  // Stays in force when getcwd fails, for example because the path does not fit the buffer.
  std::string dir = "C:\\";
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
    std::string host = buffer.data();
    std::replace(host.begin(), host.end(), '/', '\\');
    dir = "C:" + host;
  }
  // The host root already became "C:\" and gets no second separator; "/home/x" became "C:\home\x"
  // and needs one.
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

IniChoice ChooseIniPath(std::string_view current_directory, std::string_view kova_value,
                        std::string_view kvinini_value) {
  IniChoice choice;
  std::string candidate;
  // Also sets ini_directory for the last case: with no file here and both environment values
  // blank, it remains the current directory while path stays empty.
  JoinDos(TrimBlanks(current_directory), "KOVA.INI", candidate, choice.ini_directory);
  if (FindHostPath(candidate)) {
    choice.path = candidate;
    return choice;
  }
  const std::string_view kova = TrimBlanks(kova_value);
  const std::string_view kvinini = TrimBlanks(kvinini_value);
  if (!kova.empty()) {
    JoinDos(kova, "KOVA.INI", choice.path, choice.ini_directory);
  } else if (!kvinini.empty()) {
    JoinDos(kvinini, "KVIN.INI", choice.path, choice.ini_directory);
  }
  return choice;
}

std::string LocateIniFile() {
  const char* kova = std::getenv("KOVA");
  const char* kvinini = std::getenv("KVININI");
  // getenv returns null for a variable that is not set, and a string_view must not be built from
  // null.
  IniChoice choice = ChooseIniPath(CurrentDosDirectory(), kova ? kova : "", kvinini ? kvinini : "");
  Config().IniDirectory = choice.ini_directory;
  return choice.path;
}

int16_t ReadIniValues(std::string_view path, const FontChoice& choose_font) {
  const std::string_view name = TrimBlanks(path);
  // An empty name has to be caught here: FindHostPath would resolve it to ".", and the directory
  // would then be reported as kIniCannotOpen instead of as nothing to read.
  const std::optional<std::string> host = name.empty() ? std::nullopt : FindHostPath(name);
  if (!host) return kIniDone;
  // A name that exists but is no readable file (a directory, a file without read permission) is the
  // "present but not openable" case.
  std::FILE* file = IsRegularFile(*host) ? std::fopen(host->c_str(), "rb") : nullptr;
  if (file == nullptr) return kIniCannotOpen;
  ApplyLines(file, Config(), choose_font);
  std::fclose(file);
  return kIniDone;
}

void TakeIniCopies() {
  KernelConfig& config = Config();
  // Comes before the copies because LoadPalette renumbers the colour words, and White and Gray are
  // copied below. The two text colours come from the configuration as plain numbers and are not
  // renumbered.
  if (config.Setpalette == -1) LoadPalette();
  config.TextForeground = config.ActDialogBoxtextcolr;
  config.TextBackground = config.ActDialogBoxcolr;
  config.FaceColour = Colours().White;
  config.ShadowColour = Colours().Gray;
  config.WindowFaceColour = Colours().White;
}

}  // namespace kova

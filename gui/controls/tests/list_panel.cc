// list_panel: one window with every kind of list, run under the focus protocol as an application runs
// its forms:
//   1 Names   100 items (apple, Banana, berry, Item 004 ...), a header and both bars, X = 13 (text at 16)
//   2 Files   FileList of the working directory, no vertical bar, a drop shadow, sorted descending
//   3 Dirs    DirList of the working directory (a subdirectory: ".." first, the drives last)
//   4 Marks   3 items in 6 rows, MarkMode -1 (the last character is the mark)
//   5 Notes   edit mode, X = 12 (text at 8), 5 lines of 16 characters
//   6 Big     file-backed: LISTPANL.LST, 1000 records written at start, 40 loaded at a time
//   7 Colour  an edit field with a combo box near the bottom of the screen (its list opens above it, over
//   8         the Info button), and its drop button
//   9 Info    a command button
// Each finished turn prints one line on stdout:
//   turn <n> result <r> focus <FocusNumber> key <LastKey> current <Current> row <CurrentRow>
//   column <FirstColumn> loaded <FirstLoaded>+<items in memory> [<current item>] [<combo text>]
// The close box ends the program; scripts end it with quit.
//   list_panel [--headless --script FILE] [WORKDIR]   (start it in the data directory; WORKDIR is then
//   made current and the icons are still taken from the data directory)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../list_file.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/buttons.h"
#include "gui/controls/edit_field.h"
#include "gui/controls/list_box.h"
#include "gui/hw/string_arrays.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/testing/panel.h"
#include "gui/kernel/window_table.h"
#include "platform/host/session.h"

namespace {

constexpr const char* kUsage =
    "usage: list_panel [options] [WORKDIR]\n"
    "Shows one window with every kind of list of the toolkit, run under the focus protocol: a list of 100\n"
    "names with a header and both scroll bars, the file list (sorted descending, with a drop shadow)\n"
    "and the directory list of the working directory, a list with marks, a list in edit mode, a\n"
    "file-backed list of 1000 records (LISTPANL.LST, written at start in the working directory, 40\n"
    "loaded at a time), an edit field with a combo box and a command button. The arrows, PgUp, PgDn,\n"
    "Home, End, clicks and the scroll bars move in the lists; Tab and Shift+Tab move the focus; the\n"
    "close box ends the program.\n"
    "Each finished turn prints one line on stdout:\n"
    "  turn <n> result <r> focus <FocusNumber> key <LastKey> current <Current> row <CurrentRow>\n"
    "  column <FirstColumn> loaded <FirstLoaded>+<items in memory> [<current item>] [<combo text>]\n"
    "WORKDIR (default: the current directory) becomes the working directory after start-up.\n"
    "--script FILE plays input from FILE (docs/hosts.md).\n"
    "The data files (KOVA.INI, KVSYS.FNT, the icons) come from the current directory when it holds\n"
    "KOVA.INI, else from share/kova beside the program's bin directory (build/share/kova).\n";

using kova::ListRec;

enum Control : int { kNames = 1, kFiles, kDirs, kMarks, kNotes, kBig, kColourField, kColourButton, kInfo };
constexpr int kLists = kBig;
constexpr const char* kListFile = "LISTPANL.LST";

struct ListState {
  std::vector<std::string> items;
  int32_t current = 1;
  int16_t row = 1;
  int16_t column = 1;
  int32_t first_loaded = 1;
};

struct Form {
  ListState lists[kLists + 1];
  std::vector<std::string> colours;
  std::string colour_text = "Green";
};

std::vector<std::string> NamesItems() {
  std::vector<std::string> items = {"", "apple", "Banana", "berry"};
  for (int i = 4; i <= 100; ++i) {
    char text[40];
    std::snprintf(text, sizeof text, "Item %03d of the long names list", i);
    items.push_back(text);
  }
  return items;
}

void FillList(ListRec& rec, int n, const ListState& s) {
  rec.Current = s.current;
  rec.CurrentRow = s.row;
  rec.FirstColumn = s.column;
  rec.FirstLoaded = s.first_loaded;
  rec.Font = 0;
  rec.Y = 64;
  rec.VisibleWidth = 12;
  rec.VisibleRows = 6;
  rec.Header.FocusMark = -1;
  switch (n) {
    case kNames:
      rec.X = 13;
      rec.HeaderLine = -1;
      rec.HScroll = -1;
      rec.MaxLength = 32;
      rec.HStep = 4;
      rec.DoubleClickEnds = -1;
      break;
    case kFiles:
      rec.X = 160;
      rec.NoVScroll = -1;
      rec.Edge3D = -3;  // a drop shadow
      rec.Sort = -2;    // descending, over FileList's ascending order
      break;
    case kDirs:
      rec.X = 304;
      rec.Edge3D = -1;
      break;
    case kMarks:
      rec.X = 448;
      rec.MarkMode = -1;
      rec.Ruled = -1;
      rec.RuleColour = 8;
      break;
    case kNotes:
      rec.X = 12;
      rec.Y = 250;
      rec.VisibleWidth = 16;
      rec.VisibleRows = 5;
      rec.MaxLength = 16;
      rec.EditMode = -1;
      break;
    default:  // the file-backed list
      rec.X = 192;
      rec.Y = 250;
      rec.VisibleWidth = 20;
      rec.VisibleRows = 8;
      rec.NoVScroll = 0;
      rec.FileBacked = -1;
      rec.ListFile = kListFile;
      rec.LoadCount = 40;
      rec.ReloadUpMargin = 2;
      rec.ReloadDownMargin = 30;
      rec.Edge3D = -2;
      break;
  }
}

void FillColourField(kova::EditRec& rec) {
  rec.Column = 52;
  rec.Y = 420;
  rec.MaxLength = 14;
  rec.VisibleWidth = 14;
  rec.Border = -1;
  rec.BlinkTicks = 0;
  rec.CursorPos = 0;
  rec.FirstChar = 1;
  rec.InsertMode = -1;
  rec.ComboWideGap = -1;
  rec.ComboRows = 5;
  rec.ComboLetterJump = -1;
}

const char* Header(int n) {
  return n == kNames ? "Name  (header scrolls with the items)" : "";
}

int16_t CallControl(int n, Form& form, bool display) {
  if (n <= kLists) {
    ListRec& rec = kova::TheListRec();
    ListState& s = form.lists[n];
    if (display) {
      rec.Header.Draw = rec.Header.Register = rec.Header.Update = -1;
    }
    FillList(rec, n, s);
    const int16_t result = kova::ListBox(s.items, Header(n));
    s.current = rec.Current;
    s.row = rec.CurrentRow;
    s.column = rec.FirstColumn;
    s.first_loaded = rec.FirstLoaded;
    return result;
  }
  if (n == kInfo) {
    kova::ButtonRec& b = kova::TheButtonRec();
    if (display) b.Header.Draw = b.Header.Register = b.Header.Update = -1;
    b.X = 440;
    b.Y = 360;
    b.Style = 2;
    b.Border = -1;
    return kova::CommandButton("Info");
  }
  kova::EditRec& e = kova::TheEditRec();
  if (display) e.Header.Draw = e.Header.Register = e.Header.Update = -1;
  FillColourField(e);
  if (n == kColourField) return kova::EditField(form.colour_text);
  if (display) e.Header.Draw = e.Header.Register = e.Header.Update = -1;
  return kova::ComboBox(form.colour_text, form.colours, 0);
}

void WriteListFile() {
  std::vector<std::string> records;
  for (int i = 1; i <= 1000; ++i) {
    char text[40];
    std::snprintf(text, sizeof text, "Record %04d of 1000", i);
    records.push_back(text);
  }
  std::ofstream(kListFile, std::ios::binary) << kova::lists::EncodeListFile(records, 24);
}

void OpenForm(Form& form) {
  kova::WindowRec& w = kova::TheWindowRec();
  w.X1 = 0;
  w.Y1 = 0;
  w.X2 = 639;
  w.Y2 = 479;
  w.ClientStyle = 0;
  w.Title = "Lists";
  w.Title.resize(kova::kTitleLength, ' ');
  kova::OpenWindow();
  for (int n = 1; n <= kInfo; ++n)
    CallControl(n, form, true);
  kova::HotSpots().FocusNumber = 1;
  kova::HotSpots().HsRequest = kova::HsWindowRange;
  kova::HotSpot();
}

// Bytes above 127 (the mark character) as \xNN.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : kova::TrimSpaces(text)) {
    if (static_cast<unsigned char>(c) < 128) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

void PrintTurn(int n, int16_t result, const Form& form) {
  const kova::HotSpotState& hs = kova::HotSpots();
  std::printf("turn %d result %d focus %d key %d", n, result, hs.FocusNumber, kova::Controls().LastKey);
  if (n <= kLists) {
    const ListState& s = form.lists[n];
    const int32_t at = s.current - (n == kBig ? s.first_loaded : 0);
    const std::string item =
        at >= 0 && at < static_cast<int32_t>(s.items.size()) ? s.items[static_cast<size_t>(at)] : "?";
    std::printf(" current %d row %d column %d loaded %d+%zu [%s]", s.current, s.row, s.column, s.first_loaded,
                s.items.size(), Printable(item).c_str());
    if (n == kNotes) {
      for (size_t i = 1; i < s.items.size(); ++i)
        std::printf("%s%s", i == 1 ? " {" : "|", Printable(s.items[i]).c_str());
      std::printf("}");
    }
  }
  std::printf(" [%s]\n", kova::TrimSpaces(form.colour_text).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = host::Start(argc, argv, {"list_panel", kUsage, true}); status != host::kRun) {
    return status;
  }
  if (argc > 2) {
    std::fprintf(stderr, "list_panel: one WORKDIR at most (see --help)\n");
    return 2;
  }
  const std::string data = kova::testing::UseDataFolder();
  int16_t mode = 12, clear = -1;
  kova::SetScreenMode(mode, clear);
  kova::InitKernel();
  kova::testing::TakeIconsFrom(data);
  if (argc > 1) {
    // The icons stay where the kernel found them: the data directory, named absolutely.
    std::string icons = kova::Config().IconPath;
    if (icons == ".\\" || icons.empty()) icons = std::filesystem::current_path().string() + "/";
    kova::Config().IconPath = icons;
    if (chdir(argv[1]) != 0) {
      std::perror(argv[1]);
      return 1;
    }
  }
  WriteListFile();
  Form form;
  form.lists[kNames].items = NamesItems();
  std::string pattern = "*.*";
  kova::FileList(form.lists[kFiles].items, pattern, -1);
  pattern = "*.*";
  kova::DirList(form.lists[kDirs].items, pattern, -1);
  form.lists[kMarks].items = {"", "Tea ", "Coffee ", "Juice "};
  form.lists[kNotes].items = {"", "first line", "second line", "third line", "", ""};
  form.colours = {"", "Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "White", "Black"};
  OpenForm(form);
  for (;;) {
    const int16_t n = kova::HotSpots().FocusNumber;
    if (n <= 0) break;
    kova::Controls().RightButtonEnds = -1;
    const int16_t result = CallControl(n, form, false);
    PrintTurn(n, result, form);
  }
  kova::CloseWindow();
  int16_t text = 0;
  kova::SetScreenMode(text, clear);
  return 0;
}

// The demonstration's state: every value the main form shows, kept between the control turns and used to
// rebuild the whole form after the window was dragged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kovademo {

inline constexpr const char* kStartupPicture = "KOVADEMO.PX";
inline constexpr const char* kPicturePattern = "*.pcx";
inline constexpr int kToolbarButtons = 5;
inline constexpr int16_t kListVisibleRows = 6;

struct DemoState {
  // The main window's rectangle; the form's places are relative to (FormX1, FormY1).
  int16_t FormX1 = 8, FormY1 = 8, FormX2 = 632, FormY2 = 475;
  // The "*.pcx" files of the current directory (item 0 holds the pattern), sorted ascending.
  std::vector<std::string> PictureFiles;
  int16_t PictureCount = 0;
  // The picture shown and the current item of the list, 1..PictureCount.
  int16_t PictureIndex = 1;
  std::string PictureName;
  int16_t ListFirstColumn = 1, ListCurrentRow = 1;
  std::vector<std::string> ComboItems;  // items 1..10; item 0 unused
  std::string ComboText;
  int16_t CheckRaised = -1, CheckSunken = 0;
  std::array<int16_t, 4> Options{0, -1, 0, 0};  // elements 1-3: the three option buttons
  std::array<int16_t, kToolbarButtons + 1> ToolbarLatch{0, -1, -1, -1, -1, -1};  // elements 1-5
};

// The ten lines of the combo box, each with the trailing blanks it is stored with, as items 1..10.
std::vector<std::string> ComboLines();

// The state at start-up: the table's initial values, the combo box's lines and its text; the picture list
// is filled by the main form.
DemoState InitialState();

}  // namespace kovademo

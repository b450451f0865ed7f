// The information window "Demo Information": a few lines about the toolkit and an "Ok" button, opened
// over the main form by its information button.
#pragma once

#include <array>
#include <cstdint>

namespace kovademo {

inline constexpr const char* kInfoTitle = "Demo Information";
inline constexpr std::array<const char*, 9> kInfoLines{
    "This demo program is designed simply to show off some of",
    "the various controls and methods supported by Varneck's",
    "GUI Toolkit. In addition to more than 150 library functions,",
    "GUI Toolkit also includes a form designer that allows you",
    "to interactively layout your form, set default runtime",
    "properties, etc.",
    "",
    "For current pricing and ording information, please read the",
    "KOVA.TXT file included with this demo.",
};

// Opens the window at (72, 112)-(570, 416), runs it until its button or its close box ends it (a drag
// rebuilds it where it was dropped) and closes it; the screen under it comes back as it was. Returns 0, or
// OpenWindow's status when the window could not be opened.
int16_t RunInformationWindow();

}  // namespace kovademo

// The kernel's icons and the demo's tool-bar icons.
//
// Scroll arrows and combo buttons are small block images ("kvIH") drawn pixel by pixel on the button face
// colour (attribute 7), since a block image replaces the screen under it. The 32 x 32 icons are ICO files
// with a transparency mask: the message-box information, error and stop signs, the prompt, the arrows,
// the door and the check mark are drawn here, the others are converted from the public-domain Tango
// icon theme.
#include <array>
#include <cmath>
#include <string_view>

#include "canvas.h"
#include "data_set.h"
#include "png_io.h"

namespace kova::tools {

namespace {

constexpr uint8_t kFace = 7;  // face of buttons (the White colour word)
constexpr uint8_t kBlack = 0;
constexpr uint8_t kShadow = 8;  // the Gray colour word
constexpr uint8_t kLight = 15;
constexpr double kThemeSaturation = 1.7;

// A filled triangle pointing up, apex at (cx, top), `rows` rows, each one pixel wider on both sides.
void TriangleUp(IndexedImage& img, int cx, int top, int rows, uint8_t c) {
  for (int r = 0; r < rows; ++r)
    for (int x = cx - r; x <= cx + r; ++x)
      img.Set(x, top + r, c);
}

IndexedImage Transposed(const IndexedImage& src) {
  IndexedImage out(src.height, src.width);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      out.Set(y, x, src.At(x, y));
  return out;
}

IndexedImage FlippedVertically(const IndexedImage& src) {
  IndexedImage out(src.width, src.height);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      out.Set(x, src.height - 1 - y, src.At(x, y));
  return out;
}

// 9 x 9: a black triangle of 4 rows, 7 pixels at its base, on the face colour. The icon sits at offset
// (5, 5) of the 19 x 19 arrow button.
IndexedImage ArrowUp() {
  IndexedImage img(9, 9, kFace);
  TriangleUp(img, 4, 2, 4, kBlack);
  return img;
}

// 9 x 10 for the 19 x 20 drop button: the downward triangle over a short bar. The disabled face is the
// same shape in the shadow colour with a highlight one pixel below and to the right.
IndexedImage ComboArrow(bool enabled) {
  IndexedImage shape(9, 10, 0);
  IndexedImage img(9, 10, kFace);
  for (int r = 0; r < 4; ++r)
    for (int x = 1 + r; x <= 7 - r; ++x)
      shape.Set(x, 2 + r, 1);
  for (int x = 1; x <= 7; ++x)
    shape.Set(x, 7, 1);
  if (!enabled) {
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 9; ++x)
        if (shape.At(x, y) && x + 1 < 9 && y + 1 < 10) img.Set(x + 1, y + 1, kLight);
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 9; ++x)
      if (shape.At(x, y)) img.Set(x, y, enabled ? kBlack : kShadow);
  return img;
}

constexpr Colour kOutlineNavy{0, 0, 125};
constexpr Colour kBrightBlue{0, 0, 255};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kMaroon{125, 0, 0};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 125, 0};
constexpr Colour kLime{0, 255, 0};

// A round sign: a dark rim and a bright disc.
void Disc(Canvas& c, Colour rim, Colour fill) {
  c.FillEllipse(16, 16, 15.5, 15.5, rim);
  c.FillEllipse(16, 16, 13.5, 13.5, fill);
}

IndexedImage InformationIcon() {
  Canvas c(32, 32);
  Disc(c, kOutlineNavy, kBrightBlue);
  c.FillEllipse(16, 8.5, 2.6, 2.6, kWhite);  // the dot of the "i"
  c.FillRect(14, 13, 5, 11, kWhite);         // its stem
  c.FillRect(12, 13, 3, 2, kWhite);          // serifs
  c.FillRect(12, 23, 9, 2, kWhite);
  return Quantize(c.image(), 0);
}

IndexedImage ErrorIcon() {
  Canvas c(32, 32);
  Disc(c, kMaroon, kRed);
  c.Line(10, 10, 22, 22, 4.2, kWhite);
  c.Line(22, 10, 10, 22, 4.2, kWhite);
  return Quantize(c.image(), 0);
}

IndexedImage CheckMarkIcon() {
  Canvas c(32, 32);
  // A sheet with a big tick across it.
  c.FillRect(5, 3, 20, 26, {0, 0, 0});
  c.FillRect(6, 4, 18, 24, kWhite);
  for (int y = 9; y <= 24; y += 5)
    c.FillRect(9, y, 12, 1, {125, 125, 125});
  const std::vector<std::pair<double, double>> tick{{6, 17}, {11, 13}, {15, 18}, {27, 3}, {31, 7}, {15, 27}};
  c.FillPolygon(tick, kGreen);
  const std::vector<std::pair<double, double>> inner{{8.5, 17}, {11, 15},    {15, 20.5},
                                                     {27, 5.8}, {28.7, 7.3}, {15, 24.3}};
  c.FillPolygon(inner, kLime);
  return Quantize(c.image(), 0);
}

// Letters of a 3 x 5 pixel alphabet, rows top first, bit 2 = leftmost pixel; enough for the icons' words.
const std::array<uint8_t, 5>* SmallGlyph(char ch) {
  static const std::array<uint8_t, 5> kS{7, 4, 7, 1, 7}, kT{7, 2, 2, 2, 2}, kO{7, 5, 5, 5, 7},
      kP{7, 5, 7, 4, 4}, kC{7, 4, 4, 4, 7}, kColon{0, 2, 0, 2, 0}, kBackslash{4, 4, 2, 1, 1},
      kGreater{4, 2, 1, 2, 4}, kUnderscore{0, 0, 0, 0, 7};
  switch (ch) {
    case 'S':
      return &kS;
    case 'T':
      return &kT;
    case 'O':
      return &kO;
    case 'P':
      return &kP;
    case 'C':
      return &kC;
    case ':':
      return &kColon;
    case '\\':
      return &kBackslash;
    case '>':
      return &kGreater;
    case '_':
      return &kUnderscore;
    default:
      return nullptr;
  }
}

// Small text, each glyph 3 pixels wide, each pixel scale x scale, glyphs `advance` pixels apart.
void SmallText(Canvas& c, int x, int y, std::string_view text, int scale, int advance, Colour colour) {
  for (char ch : text) {
    if (const auto* g = SmallGlyph(ch)) {
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if ((*g)[static_cast<size_t>(row)] >> (2 - col) & 1)
            c.FillRect(x + col * scale, y + row * scale, scale, scale, colour);
    }
    x += advance;
  }
}

// A stop sign: a red octagon with a white rim and the word STOP.
IndexedImage StopIcon() {
  Canvas c(32, 32);
  const auto octagon = [](double inset) {
    const double a = 9.4 + inset * 0.41, lo = inset, hi = 32 - inset;
    return std::vector<std::pair<double, double>>{
        {lo + a - inset, lo}, {hi - a + inset, lo}, {hi, lo + a - inset}, {hi, hi - a + inset},
        {hi - a + inset, hi}, {lo + a - inset, hi}, {lo, hi - a + inset}, {lo, lo + a - inset}};
  };
  c.FillPolygon(octagon(0), kMaroon);
  c.FillPolygon(octagon(1.2), kWhite);
  c.FillPolygon(octagon(2.6), kRed);
  SmallText(c, 3, 11, "STOP", 2, 7, kWhite);
  return Quantize(c.image(), 0);
}

// A DOS prompt on a monitor.
IndexedImage PromptIcon() {
  Canvas c(32, 32);
  c.FillRect(1, 2, 30, 23, {0, 0, 0});
  c.FillRect(2, 3, 28, 21, {190, 190, 190});
  c.FillRect(4, 5, 24, 17, {0, 0, 0});
  SmallText(c, 5, 8, "C:\\>", 1, 4, {255, 255, 255});
  c.FillRect(21, 12, 3, 1, {255, 255, 255});  // the cursor
  c.FillRect(12, 25, 8, 3, {125, 125, 125});  // the stand
  c.FillRect(7, 28, 18, 3, {0, 0, 0});
  c.FillRect(8, 28, 16, 2, {190, 190, 190});
  return Quantize(c.image(), 0);
}

// A green arrow pointing left (or right), with a dark rim and a highlight along its upper edge.
IndexedImage ArrowIcon(bool right) {
  Canvas c(32, 32);
  const auto shape = [right](double inset) {
    std::vector<std::pair<double, double>> p{
        {2 + inset * 1.8, 16},    {15, 3 + inset * 2.2}, {15, 10 + inset},      {30 - inset, 10 + inset},
        {30 - inset, 22 - inset}, {15, 22 - inset},      {15, 29 - inset * 2.2}};
    if (right)
      for (auto& [x, y] : p)
        x = 32 - x;
    return p;
  };
  c.FillPolygon(shape(0), kGreen);
  c.FillPolygon(shape(1.5), kLime);
  c.Line(right ? 29 - 1.5 : 3 + 1.5, 16, 15, right ? 28 : 4.5, 1.0, kWhite);
  return Quantize(c.image(), 0);
}

// An open door with an arrow going out through it.
IndexedImage DoorIcon() {
  Canvas c(32, 32);
  c.FillRect(3, 1, 18, 30, {0, 0, 0});                                 // the frame
  c.FillRect(5, 3, 14, 28, {255, 255, 255});                           // light outside
  c.FillPolygon({{5, 3}, {13, 7}, {13, 31}, {5, 31}}, {125, 125, 0});  // the door swung open
  c.FillPolygon({{5, 3}, {13, 7}, {13, 8.5}, {5, 4.5}}, {0, 0, 0});
  c.FillRect(11, 18, 1, 2, {255, 255, 0});  // the knob
  c.FillPolygon({{14, 13}, {23, 13}, {23, 8}, {31, 16}, {23, 24}, {23, 19}, {14, 19}}, {125, 0, 0});
  c.FillPolygon(
      {{15.5, 14.5}, {24.5, 14.5}, {24.5, 11.6}, {29, 16}, {24.5, 20.4}, {24.5, 17.5}, {15.5, 17.5}}, kRed);
  return Quantize(c.image(), 0);
}

struct ThemeIcon {
  const char* file_name;
  const char* theme_path;
};

// Tango pictures, each the nearest match of what the file name says.
constexpr ThemeIcon kThemeIcons[] = {
    {"KVWARN.ICN", "status/dialog-warning.png"},  // a warning triangle with "!"
    {"calen.icn", "apps/office-calendar.png"},
    {"clipbord.icn", "actions/edit-paste.png"},           // a clipboard
    {"cpanel.icn", "categories/preferences-system.png"},  // tools of a control panel
    {"fonts.icn", "apps/preferences-desktop-font.png"},
    {"note19.icn", "apps/accessories-text-editor.png"},  // a note pad
};

}  // namespace

std::optional<std::vector<IconSpec>> MakeIcons(const SourceDirs& dirs, std::string& error) {
  std::vector<IconSpec> icons;
  const std::string drawn = "drawn by the generator";
  const IndexedImage up = ArrowUp();
  icons.push_back({"KVUPARW.ICN", IconFormat::kKvih, up, drawn});
  icons.push_back({"KVDNARW.ICN", IconFormat::kKvih, FlippedVertically(up), drawn});
  icons.push_back({"KVLFARW.ICN", IconFormat::kKvih, Transposed(up), drawn});
  icons.push_back({"KVRTARW.ICN", IconFormat::kKvih, Transposed(FlippedVertically(up)), drawn});
  icons.push_back({"KVCMB.ICN", IconFormat::kKvih, ComboArrow(true), drawn});
  icons.push_back({"KVCMBR.ICN", IconFormat::kKvih, ComboArrow(false), drawn});
  icons.push_back({"KVINFO.ICN", IconFormat::kIco, InformationIcon(), drawn});
  icons.push_back({"KVEROR.ICN", IconFormat::kIco, ErrorIcon(), drawn});
  icons.push_back({"KVSTOP.ICN", IconFormat::kIco, StopIcon(), drawn});
  icons.push_back({"checkit.icn", IconFormat::kIco, CheckMarkIcon(), drawn});
  icons.push_back({"msdos.icn", IconFormat::kIco, PromptIcon(), drawn});
  icons.push_back({"arw01lt.icn", IconFormat::kIco, ArrowIcon(false), drawn});
  icons.push_back({"arw01rt.icn", IconFormat::kIco, ArrowIcon(true), drawn});
  icons.push_back({"outdoor.icn", IconFormat::kIco, DoorIcon(), drawn});
  for (const ThemeIcon& t : kThemeIcons) {
    const std::string path = dirs.icon_theme + "/" + t.theme_path;
    std::optional<RgbaImage> png = ReadPng(path, error);
    if (!png) return std::nullopt;
    if (png->width != 32 || png->height != 32) {
      error = path + ": expected a 32 x 32 picture";
      return std::nullopt;
    }
    icons.push_back({t.file_name, IconFormat::kIco, Quantize(*png, 0, kThemeSaturation),
                     std::string("Tango icon theme, 32x32/") + t.theme_path});
  }
  return icons;
}

}  // namespace kova::tools

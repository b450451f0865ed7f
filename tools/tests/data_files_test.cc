// The files the build wrote into share/kova, read back by tools no one here wrote (netpbm's pcxtoppm,
// icoutils' icotool) and by small decoders written from the file layouts, and compared with what the
// generator meant to draw.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data_set.h"
#include "font_file.h"
#include "gui/config/ini_file.h"
#include "gui/config/kernel_config.h"
#include "gui/kernel/screen_mode.h"
#include "icon_files.h"
#include "png_io.h"

namespace kova::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kData = KOVA_DATA_DIR;

// A file that cannot be opened gives an empty vector and no error; both decoders below refuse that
// by their size checks.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, as the PCX, ICO and kvIH layouts here store their words: bytes 0x64, 0x00 give
// 100. Nothing checks the range, so a caller must know that at + 1 lies inside the buffer.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
// The high word is made unsigned before the shift, because a uint16_t promotes to int and 0x8000
// or more shifted by 16 would not fit one. Bytes 0, 0, 1, 0 give 65536.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// Runs a command and returns its standard output; the exit status goes to `status`.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  // popen hands the command to a shell, so redirections work and file names must go through
  // Quoted.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[65536];
  size_t n = 0;
  // Reads until the command closes its end, so that it neither blocks on a full pipe nor loses its
  // reader. Appending by count keeps the zero bytes of binary output.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  // This is a wait status, not the bare exit code; the tests only compare it with 0, which means a
  // normal exit with code 0.
  status = ::pclose(pipe);
  return out;
}

// Keeps spaces and shell characters in the path literal. The path itself must not contain a single
// quote, which would end the quoting.
std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// Scratch directory that goes away with its contents at the end of the scope, also when a failed
// ASSERT returns early from the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X in place with a unique ending, so it needs a writable string
    // rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "kova_data_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Three bytes per pixel, rows from the top without padding, so rgb holds width * height * 3 bytes
// once ParsePpm has accepted the data.
struct Ppm {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// A binary PPM (P6, maxval 255) as pcxtoppm writes it.
std::optional<Ppm> ParsePpm(const std::string& s) {
  size_t pos = 0;
  // Skips white space and "#" comments, then returns the characters up to the next white space. It
  // leaves pos on that white space and returns an empty string at the end of the data.
  const auto token = [&]() {
    for (;;) {
      while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos])))
        ++pos;
      if (pos < s.size() && s[pos] == '#') {
        while (pos < s.size() && s[pos] != '\n')
          ++pos;
        continue;
      }
      break;
    }
    const size_t start = pos;
    while (pos < s.size() && !std::isspace(static_cast<unsigned char>(s[pos])))
      ++pos;
    return s.substr(start, pos - start);
  };
  if (token() != "P6") return std::nullopt;
  Ppm ppm;
  ppm.width = std::stoi(token());
  ppm.height = std::stoi(token());
  if (token() != "255") return std::nullopt;
  // Exactly one white-space byte separates the maxval from the pixels. Skipping more, as token()
  // does, could swallow pixel bytes that happen to equal a space or a line feed.
  ++pos;
  // The length must match exactly: a 216 x 240 picture needs 155520 bytes. If pos has moved past
  // the end, the unsigned difference wraps to a huge number and is refused as well.
  if (s.size() - pos != static_cast<size_t>(ppm.width * ppm.height * 3)) return std::nullopt;
  ppm.rgb.assign(s.begin() + static_cast<std::ptrdiff_t>(pos), s.end());
  return ppm;
}

// Loads the fonts and makes the icons once for the whole suite; the tests only read them. Each
// pointer leads to an optional, hence the double dereference in the tests.
class DataFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    fonts_ = new std::optional<Fonts>(LoadFonts(dirs_, error));
    ASSERT_TRUE(fonts_->has_value()) << error;
    icons_ = new std::optional<std::vector<IconSpec>>(MakeIcons(dirs_, error));
    ASSERT_TRUE(icons_->has_value()) << error;
  }
  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also works when the set-up stopped at the
    // fonts and never made the icons.
    delete fonts_;
    delete icons_;
  }
  static inline const SourceDirs dirs_{KOVA_CONSOLE_FONTS_DIR, KOVA_ICON_THEME_DIR};
  static inline std::optional<Fonts>* fonts_ = nullptr;
  static inline std::optional<std::vector<IconSpec>>* icons_ = nullptr;
};

// Draws the pictures again in memory and compares each with what pcxtoppm decodes from the file of
// the same name, so an error in the PCX writer cannot hide behind a matching error in a reader of
// our own.
TEST_F(DataFilesTest, PicturesReadBackByPcxtoppmShowWhatWasDrawn) {
  const std::vector<PictureSpec> pictures = MakePictures(**fonts_);
  int box_pictures = 0;
  for (const PictureSpec& picture : pictures) {
    SCOPED_TRACE(picture.file_name);
    const bool startup = picture.file_name == "KOVADEMO.PX";
    if (startup) {
      // On a 640 x 480 screen (640 - 352) / 2 = 144 and (480 - 454) / 2 = 13.
      EXPECT_EQ(picture.image.width, 352);  // centred on the screen from (144, 13)
      EXPECT_EQ(picture.image.height, 454);
    } else {
      EXPECT_EQ(picture.image.width, 216);  // the demo's picture box
      EXPECT_EQ(picture.image.height, 240);
      ++box_pictures;
    }
    int status = 0;
    // Error messages are dropped so that only the PPM reaches the parser.
    const std::string out =
        RunCommand("pcxtoppm " + Quoted(kData / picture.file_name) + " 2>/dev/null", status);
    ASSERT_EQ(status, 0);
    const std::optional<Ppm> ppm = ParsePpm(out);
    ASSERT_TRUE(ppm);
    ASSERT_EQ(ppm->width, picture.image.width);
    ASSERT_EQ(ppm->height, picture.image.height);
    std::set<uint8_t> colours;
    // Mismatches are counted and reported once per picture; an EXPECT per pixel could print 51840
    // failures for one picture box.
    int wrong = 0;
    for (int y = 0; y < ppm->height; ++y) {
      for (int x = 0; x < ppm->width; ++x) {
        const uint8_t attribute = picture.image.At(x, y);
        colours.insert(attribute);
        // The drawing holds attributes and the PPM holds colours, so the attribute goes through
        // the kernel palette first.
        const Rgb& want = KernelPaletteRgb()[attribute];
        const uint8_t* got = &ppm->rgb[static_cast<size_t>((y * ppm->width + x) * 3)];
        if (got[0] != want.r || got[1] != want.g || got[2] != want.b) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(colours.size(), 6u) << "a picture of a few flat colours";

    // The header as the kernel's reader wants it: run-length encoded, four planes of one bit.
    const std::vector<uint8_t> bytes = ReadBytes(kData / picture.file_name);
    // A PCX header is 128 bytes long, so this makes the fixed offsets read below valid.
    ASSERT_GE(bytes.size(), 128u);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(bytes[65], 4);
    // Bytes 66 and 67 give the bytes per line of one plane, which PCX keeps even: 216 pixels fill
    // 27 bytes, so the line must take at least 28.
    EXPECT_EQ(U16(bytes, 66) % 2, 0);
  }
  EXPECT_GE(box_pictures, 4);
}

// Draws an ICO file the way the kernel's icon drawer does, onto a screen of the given attribute: the
// mask pass paints opaque pixels black, the colour pass paints nibbles other than 0, 7 and 8 exchanged.
// Rows are read without alignment, bottom row first.
std::optional<IndexedImage> DrawIcoAsKernel(const std::vector<uint8_t>& b, uint8_t background) {
  // The reserved word 0 and the type word 1 read together as 65536; a cursor, type 2, gives
  // 131072. The 22 bytes are the 6-byte file header and one 16-byte directory entry.
  if (b.size() < 22 || U32(b, 0) != 65536) return std::nullopt;
  const int w = b[6], h = b[7];
  // The directory entry ends with the offset of the image, which starts with a 40-byte bitmap
  // header; its bit count is at byte 14.
  const size_t image = U32(b, 18);
  if (image + 40 > b.size()) return std::nullopt;
  const int bits = U16(b, image + 14);
  if (bits != 4) return std::nullopt;
  // Steps over the bitmap header and the 16 palette entries of 4 bytes. The palette is not
  // consulted: nibbles become screen attributes directly. With the image at 22, the pixels start
  // at 22 + 40 + 64 = 126.
  size_t pos = image + 40 + 4 * (size_t{1} << bits);
  const size_t colour_row = static_cast<size_t>(w / 2), mask_row = static_cast<size_t>(w / 8);
  // For 32 x 32 this asks for (16 + 4) * 32 = 640 bytes, which keeps every read in the loops below
  // inside the buffer.
  if (pos + (colour_row + mask_row) * static_cast<size_t>(h) > b.size()) return std::nullopt;
  IndexedImage screen(w, h, background);
  const size_t colours = pos, masks = pos + colour_row * static_cast<size_t>(h);
  for (int stored = h - 1, y = 0; stored >= 0; --stored, ++y) {
    for (int j = 0; j < w; ++j) {
      const uint8_t m = b[masks + static_cast<size_t>(stored) * mask_row + static_cast<size_t>(j / 8)];
      // The highest bit is the leftmost pixel. A clear bit means opaque and paints black; a set
      // bit leaves the background.
      if ((m >> (7 - j % 8) & 1) == 0) screen.Set(j, y, 0);
    }
    for (int k = 0; k < w / 2; ++k) {
      const uint8_t v = b[colours + static_cast<size_t>(stored) * colour_row + static_cast<size_t>(k)];
      for (int half = 0; half < 2; ++half) {
        uint8_t nibble = half == 0 ? v >> 4 : v & 15;
        // Nibble 0 paints nothing: an opaque pixel is already black from the mask pass, and a
        // transparent one has to keep the background.
        if (nibble == 0) continue;
        // Because of this exchange, a pixel meant to appear as attribute 7 must be stored as
        // nibble 8, and the other way round.
        if (nibble == 7)
          nibble = 8;
        else if (nibble == 8)
          nibble = 7;
        // The high nibble is the left pixel: byte k = 3 fills columns 6 and 7.
        screen.Set(2 * k + half, y, nibble);
      }
    }
  }
  return screen;
}

// A "kvIH" file's block image, decoded from its layout.
std::optional<IndexedImage> DecodeKvih(const std::vector<uint8_t>& b) {
  // 36 bytes cover the 32-byte header and the width and height words that open the block image;
  // the size is tested first so that the later reads are in range.
  if (b.size() < 36 || std::string(b.begin(), b.begin() + 4) != "kvIH" || U16(b, 4) != 100)
    return std::nullopt;
  const int w = U16(b, 10), h = U16(b, 12);
  const size_t words = U16(b, 14);
  // The block image must fill the rest of the file exactly and repeat the header's width and
  // height.
  if (b.size() != 32 + 2 * words || U16(b, 32) != w || U16(b, 34) != h) return std::nullopt;
  const size_t row_bytes = static_cast<size_t>((w + 7) / 8);
  // A 9 x 9 image has 2 bytes per plane row, so it needs 4 + 2 * 4 * 9 = 76 bytes, or 38 words.
  if (4 + row_bytes * 4 * static_cast<size_t>(h) > 2 * words) return std::nullopt;
  IndexedImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t c = 0;
      for (int plane = 0; plane < 4; ++plane) {
        // Each row stores its four planes one after the other, and plane n supplies bit n of the
        // colour. In a 9-pixel-wide image, plane 2 of pixel (8, 1) is at 36 + (1 * 4 + 2) * 2 + 1
        // = 49, highest bit.
        const uint8_t v = b[36 + (static_cast<size_t>(y) * 4 + static_cast<size_t>(plane)) * row_bytes +
                            static_cast<size_t>(x / 8)];
        if (v >> (7 - x % 8) & 1) c |= static_cast<uint8_t>(1 << plane);
      }
      img.Set(x, y, c);
    }
  }
  return img;
}

// Checks each ICO file in three ways: the properties icotool lists, the PNG it extracts, and the
// screen DrawIcoAsKernel produces. The last two are compared pixel by pixel with the generator's
// drawing.
TEST_F(DataFilesTest, IcoIconsListExtractAndDrawAsMeant) {
  TempDir tmp;
  int ico_count = 0;
  for (const IconSpec& icon : **icons_) {
    if (icon.format != IconFormat::kIco) continue;
    SCOPED_TRACE(icon.file_name);
    ++ico_count;
    const fs::path file = kData / icon.file_name;
    int status = 0;
    const std::string listing = RunCommand("icotool -l " + Quoted(file) + " 2>&1", status);
    ASSERT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16"),
              std::string::npos)
        << listing;

    const fs::path png = tmp.path() / (icon.file_name + ".png");
    RunCommand("icotool -x -o " + Quoted(png) + " " + Quoted(file) + " 2>&1", status);
    ASSERT_EQ(status, 0);
    std::string error;
    const std::optional<RgbaImage> extracted = ReadPng(png.string(), error);
    ASSERT_TRUE(extracted) << error;
    ASSERT_EQ(extracted->width, 32);
    ASSERT_EQ(extracted->height, 32);

    const std::vector<uint8_t> bytes = ReadBytes(file);
    // Attribute 7 as background makes an opaque pixel of colour 7 look the same as a transparent
    // one; the alpha test on the PNG is what tells them apart.
    const std::optional<IndexedImage> on_face = DrawIcoAsKernel(bytes, 7);
    ASSERT_TRUE(on_face);
    int wrong_png = 0, wrong_kernel = 0, opaque = 0;
    std::set<uint8_t> colours;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const uint8_t* p = &extracted->rgba[static_cast<size_t>((y * 32 + x) * 4)];
        if (icon.image.Opaque(x, y)) {
          ++opaque;
          colours.insert(icon.image.At(x, y));
          const Rgb& want = KernelPaletteRgb()[icon.image.At(x, y)];
          if (p[3] != 255 || p[0] != want.r || p[1] != want.g || p[2] != want.b) ++wrong_png;
          if (on_face->At(x, y) != icon.image.At(x, y)) ++wrong_kernel;
        } else {
          if (p[3] != 0) ++wrong_png;
          if (on_face->At(x, y) != 7) ++wrong_kernel;  // the button face shows through
        }
      }
    }
    EXPECT_EQ(wrong_png, 0);
    EXPECT_EQ(wrong_kernel, 0);
    EXPECT_GT(opaque, 200) << "an icon that is mostly empty";
    EXPECT_GE(colours.size(), 3u);
  }
  EXPECT_GE(ico_count, 10);
}

TEST_F(DataFilesTest, BlockImageIconsDecodeToTheirPictures) {
  struct Expected {
    const char* name;
    int width, height;
  };
  const Expected expected[] = {{"KVUPARW.ICN", 9, 9}, {"KVDNARW.ICN", 9, 9}, {"KVLFARW.ICN", 9, 9},
                               {"KVRTARW.ICN", 9, 9}, {"KVCMB.ICN", 9, 10},  {"KVCMBR.ICN", 9, 10}};
  std::map<std::string, IndexedImage> decoded;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const std::optional<IndexedImage> img = DecodeKvih(ReadBytes(kData / e.name));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, e.width);
    EXPECT_EQ(img->height, e.height);
    int face = 0, ink = 0;
    // Whatever is not the face colour counts as ink.
    for (uint8_t c : img->colour)
      (c == 7 ? face : ink) += 1;
    EXPECT_GT(face, ink) << "drawn on the button face";
    EXPECT_GE(ink, 10);
    decoded[e.name] = *img;
    for (const IconSpec& icon : **icons_) {
      if (icon.file_name == e.name) {
        EXPECT_EQ(img->colour, icon.image.colour);
      }
    }
  }
  // Each arrow points its own way: the up arrow's apex row is its narrowest.
  const IndexedImage& up = decoded["KVUPARW.ICN"];
  // Counts the black pixels, attribute 0, in one row of the up arrow.
  const auto ink_in_row = [&](int y) {
    int n = 0;
    for (int x = 0; x < up.width; ++x)
      n += up.At(x, y) == 0;
    return n;
  };
  EXPECT_EQ(ink_in_row(2), 1);
  // One pixel in row 2 and two more in each row after it make 1 + 2 * 3 = 7 in row 5.
  EXPECT_EQ(ink_in_row(5), 7);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      // The down arrow is the up arrow mirrored top to bottom, so pixel (4, 2) returns at (4, 6).
      // The left arrow has x and y swapped, which moves it to (2, 4).
      EXPECT_EQ(decoded["KVDNARW.ICN"].At(x, 8 - y), up.At(x, y));
      EXPECT_EQ(decoded["KVLFARW.ICN"].At(y, x), up.At(x, y));
    }
  EXPECT_NE(decoded["KVCMB.ICN"].colour, decoded["KVCMBR.ICN"].colour);
}

TEST_F(DataFilesTest, BrokenIconFilesAreRefusedByTheDecoders) {
  const std::vector<uint8_t> good = ReadBytes(kData / "KVUPARW.ICN");
  // The untouched file must decode, or the refusals below would say nothing about the changed
  // byte.
  ASSERT_TRUE(DecodeKvih(good));
  struct Flip {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  // Each case overwrites a single byte. The words are little-endian, so offset 4 holds the low
  // byte of the format number and offset 14 that of the word count, which then disagrees with the
  // file length.
  for (const Flip& f : {Flip{"signature", 0, 'X'}, Flip{"format 99", 4, 99}, Flip{"word count", 14, 0xFF}}) {
    SCOPED_TRACE(f.what);
    std::vector<uint8_t> bad = good;
    bad[f.offset] = f.value;
    EXPECT_FALSE(DecodeKvih(bad));
  }
  std::vector<uint8_t> ico = ReadBytes(kData / "calen.icn");
  ico[2] = 2;  // a cursor file, not an icon
  EXPECT_FALSE(DrawIcoAsKernel(ico, 7));
}

// Counts the set bits of one glyph. Glyphs lie in code order with one byte per row, so in a 14-row
// table code 0x41 starts 65 * 14 = 910 bytes after the table's offset.
int GlyphPixels(const std::vector<uint8_t>& file, size_t table, int code) {
  const FontTableSpec& t = kFontTables[table];
  int n = 0;
  for (int row = 0; row < t.height; ++row)
    n += __builtin_popcount(file[t.offset + static_cast<size_t>(code * t.height + row)]);
  return n;
}

// The code is looked up as a Unicode code point, which holds for the ASCII range the caller
// passes. A missing glyph or one of another height counts as different.
bool SameGlyph(const std::vector<uint8_t>& file, size_t table, int code, const PsfFont& other) {
  const FontTableSpec& t = kFontTables[table];
  const std::vector<uint8_t>* g = other.Find(static_cast<char32_t>(code));
  if (g == nullptr || static_cast<int>(g->size()) != t.height) return false;
  return std::equal(g->begin(), g->end(),
                    file.begin() + static_cast<std::ptrdiff_t>(t.offset + code * t.height));
}

TEST_F(DataFilesTest, FontFileHoldsFourDistinctFullTables) {
  const std::vector<uint8_t> file = ReadBytes(kData / "KVSYS.FNT");
  // 256 glyphs of one byte per row in tables of 8, 8, 14 and 14 rows: 256 * 44 = 11264.
  ASSERT_EQ(file.size(), 11264u);
  const Fonts& fonts = **fonts_;
  const PsfFont* rom[4] = {&fonts.vga8, &fonts.vga8, &fonts.vga14, &fonts.vga14};
  for (size_t t = 0; t < 4; ++t) {
    SCOPED_TRACE(testing::Message() << "table at " << kFontTables[t].offset);
    EXPECT_EQ(GlyphPixels(file, t, ' '), 0);
    int like_rom = 0;
    for (int code = 0x21; code < 0x7F; ++code) {
      EXPECT_GT(GlyphPixels(file, t, code), 0) << "code " << code;
      like_rom += SameGlyph(file, t, code, *rom[t]);
    }
    for (int code : {0x01, 0x03, 0x10, 0x80, 0xB3, 0xC5, 0xDB, 0xE0, 0xEC}) {
      EXPECT_GT(GlyphPixels(file, t, code), 0) << "code " << code;
    }
    // Out of the 94 printable characters, a few simple shapes may coincide with the ROM font.
    EXPECT_LT(like_rom, 10) << "too close to the ROM font";
  }
  for (size_t pair : {size_t{0}, size_t{2}}) {
    int differing = 0, heavier_first = 0, heavier_second = 0;
    for (int code = 0x21; code < 0x7F; ++code) {
      const int a = GlyphPixels(file, pair, code), b = GlyphPixels(file, pair + 1, code);
      differing += a != b;
      heavier_first += a > b;
      heavier_second += b > a;
    }
    EXPECT_GT(differing, 80) << "the two fonts of the pair at " << kFontTables[pair].offset;
    // Either table of a pair may be the bold one, so only the larger count is tested.
    EXPECT_GT(std::max(heavier_first, heavier_second), 80) << "one face of the pair is the bold one";
  }
  // Frames still join: the box-drawing characters are the same in both 8x8 faces.
  for (int code = 0xB0; code <= 0xDF; ++code)
    EXPECT_EQ(GlyphPixels(file, 0, code), GlyphPixels(file, 1, code)) << "code " << code;
}

TEST(FontSourceTest, MalformedFontFilesAreRefused) {
  std::vector<uint8_t> psf1 = {0x36, 0x04, 0x00, 0x08};
  // Gives 256 glyphs of 8 rows, 2052 bytes in all, as the header says; the broken cases below are
  // compared with this valid font.
  psf1.resize(4 + 256 * 8, 0x18);
  std::string error;
  ASSERT_TRUE(ParsePsfFont(psf1, error)) << error;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> short_glyphs(psf1.begin(), psf1.end() - 1);
  std::vector<uint8_t> psf2(32, 0);
  // Magic, version, header size, flags, glyph count, bytes per glyph, height and width. Nine
  // pixels take 2 bytes a row, so 9 rows make 18 bytes; the sizes agree and the width is the
  // reason to refuse.
  const uint32_t psf2_fields[] = {0x864AB572, 0, 32, 0, 256, 18, 9, 9};  // 9 pixels wide
  for (size_t i = 0; i < 8; ++i)
    for (size_t k = 0; k < 4; ++k)
      psf2[i * 4 + k] = static_cast<uint8_t>(psf2_fields[i] >> (8 * k));
  psf2.resize(32 + 256 * 18);
  std::vector<uint8_t> bad_table = psf1;
  bad_table[2] = 2;           // says a Unicode table follows
  bad_table.push_back(0x41);  // half a code point, then the end
  const Case cases[] = {{"empty", {}},
                        {"wrong magic", {0x37, 0x04, 0x00, 0x08}},
                        {"glyphs cut short", short_glyphs},
                        {"too wide", psf2},
                        {"zero height", {0x36, 0x04, 0x00, 0x00}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParsePsfFont(c.bytes, error));
    EXPECT_FALSE(error.empty());
  }
  // A cut Unicode table leaves the glyphs usable.
  EXPECT_TRUE(ParsePsfFont(bad_table, error));
}

// KOVA.TXT, which the demonstration's information window names: DOS lines that fit an 80-column screen.
TEST(DemoTextTest, IsADosTextOfScreenLines) {
  const std::vector<uint8_t> bytes = ReadBytes(kData / "KOVA.TXT");
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << start;
    // The 80 columns do not count the CR LF: a full line starting at 0 ends at 80 and the next
    // starts at 82.
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos);
    start = end + 2;
  }
}

// Reads the kernel configuration twice, first without a named file and then from the sample, and
// expects the same values.
TEST(SampleIniTest, SetsEveryKeyToItsDefault) {
  const fs::path ini = kData / "KOVA.INI";
  const std::vector<uint8_t> bytes = ReadBytes(ini);
  const std::string text(bytes.begin(), bytes.end());
  for (std::string_view key : IniKeys()) {
    // The leading CR LF accepts a key only at the start of a line, so one that is commented out
    // does not count.
    EXPECT_NE(text.find("\r\n" + std::string(key)), std::string::npos) << key << " is not set";
  }
  // Read from a directory without an ICON subdirectory, where ".\" is the icon default.
  TempDir tmp;
  const fs::path old = fs::current_path();
  fs::current_path(tmp.path());
  ResetKernelState();
  Screen().ScreenMode = 12;
  ASSERT_EQ(ReadIniFile(""), kIniDone);
  // A copy, because the reset below clears the state that Config() refers to.
  const KernelConfig defaults = Config();
  const ColourWords default_words = Colours();
  ResetKernelState();
  Screen().ScreenMode = 12;
  // Turns the host path into a DOS one: /a/KOVA.INI becomes C:\a\KOVA.INI.
  std::string dos = "C:" + ini.string();
  for (char& c : dos)
    if (c == '/') c = '\\';
  ASSERT_EQ(ReadIniFile(dos), kIniDone);
  fs::current_path(old);
  const KernelConfig& read = Config();
  // Lists the settings to compare; a new KernelConfig field is checked only once it is added here.
  const auto fields = [](const KernelConfig& c) {
    return std::make_tuple(c.TmpPath, c.IconPath, c.HelpPath, c.DrvPath, c.DeskTopcolr, c.Setpalette,
                           c.Titlebarcolr, c.Titlebartextcolr, c.InActTitlebarcolr, c.InActTitlebartextcolr,
                           c.ActDialogBoxcolr, c.ActDialogBoxtextcolr, c.Controlcolr, c.Controltextcolr,
                           c.Statuscolr, c.Highlightcolr, c.Bordercolr, c.InActBordercolr, c.Outlinecolr,
                           c.ChkBoxcolr, c.Workspacecolr, c.Scrollbarcolr, c.PDMenucolr, c.PDMenutextcolr,
                           c.Borderwid, c.Mousewait, c.DefFontNum, c.DoubleClickTime, c.DeskTopFile,
                           c.MoveSizeCheck, c.TextForeground, c.TextBackground, c.FaceColour, c.ShadowColour,
                           c.WindowFaceColour);
  };
  EXPECT_TRUE(fields(read) == fields(defaults));
  EXPECT_EQ(Colours().Blue, default_words.Blue);
  EXPECT_EQ(Colours().Blue, 4);  // the palette was programmed, as by default
}

}  // namespace
}  // namespace kova::tools

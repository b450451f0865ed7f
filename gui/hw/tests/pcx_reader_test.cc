/*
 * Checks the PCX reader from file to video memory, mostly with pictures generated here and encoded
 * by external tools. PcxOpen must come first: it fills the caller's header buffer and keeps the
 * picture open for one PcxShow, which decodes it into the planes. The tests then read pixels back
 * and compare colours through the palette in that header. Cut, altered and oversized files check
 * that refused pictures leave the buffer alone and that drawing stays inside its area with the
 * adapter registers back at their defaults.
 */
#include "gui/hw/pcx_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/hw/testing/vga_test_support.h"

namespace kova {
namespace {

using testing::ExpectDefaultAdapterState;
using testing::PixelAt;

using Rgb = std::array<uint8_t, 3>;

// The 16 colours of the source pictures.
const std::array<Rgb, 16> kColours = {{{0, 0, 0},
                                       {0, 0, 170},
                                       {0, 170, 0},
                                       {0, 170, 170},
                                       {170, 0, 0},
                                       {170, 0, 170},
                                       {170, 85, 0},
                                       {170, 170, 170},
                                       {85, 85, 85},
                                       {85, 85, 255},
                                       {85, 255, 85},
                                       {85, 255, 255},
                                       {255, 85, 85},
                                       {255, 85, 255},
                                       {255, 255, 85},
                                       {255, 255, 255}}};

// The pixels are stored row by row without padding, so a picture built by hand must hold width *
// height of them before At is used; At checks no bounds.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A picture of the first `colours` colours.
Picture Pattern(int width, int height, int colours = 16) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With 16 colours, neighbours in a row differ by 3 or 4 steps and those in a column by 5, so
      // a shift by one pixel or line shows up. The x / 7 term breaks up the regular repeat. For x
      // = 7, y = 1 the sum is 21 + 5 + 1 = 27, which gives colour 11.
      p.pixels.push_back(kColours[static_cast<size_t>((x * 3 + y * 5 + x / 7) % colours)]);
    }
  }
  return p;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Each test gets mode 12h and a temporary directory of its own, deleted with its contents
// afterwards. Pictures go from memory to a PPM file, through an external encoder to PCX, and from
// there to the reader.
class PcxTest : public testing::Mode12Test {
 protected:
  void SetUp() override {
    Mode12Test::SetUp();
    char pattern[] = "/tmp/kova_pcx_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void WritePpm(const std::string& name, const Picture& p) const {
    // The binary PPM form: a text header with the width, the height and the maximum value 255,
    // followed by three bytes per pixel.
    std::string bytes = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    for (const Rgb& c : p.pixels)
      bytes.append(reinterpret_cast<const char*>(c.data()), 3);
    WriteFile(Path(name), bytes);
  }

  // Runs a shell command of the standard tools in the test directory.
  void Run(const std::string& command) const {
    ASSERT_EQ(std::system(("cd " + dir_ + " && " + command + " 2>/dev/null").c_str()), 0) << command;
  }

  // A picture of 16 colours written by netpbm as 4 planes of 1 bit, at the given origin.
  std::string NetpbmPcx(const Picture& p, int x_pos = 0, int y_pos = 0, int planes = 4) const {
    // The file names are fixed, so a second call within a test overwrites the picture of the
    // first.
    WritePpm("source.ppm", p);
    Run("ppmtopcx -planes=" + std::to_string(planes) + " -xpos=" + std::to_string(x_pos) +
        " -ypos=" + std::to_string(y_pos) + " source.ppm > netpbm.pcx");
    return Path("netpbm.pcx");
  }

  // Shows the open picture at byte column `column` and `row` and compares each drawn pixel, mapped through
  // the header's palette, with the source; pixels right of the picture must stay 0.
  void ExpectShown(const std::string& header, const Picture& p, int column, int row, int lines) const {
    for (int y = 0; y < lines; ++y) {
      for (int x = 0; x < p.width; ++x) {
        // Byte columns count from 1, so column 3 begins at x = 16.
        const int attribute = PixelAt((column - 1) * 8 + x, row + y);
        // The colours are compared, not the attribute numbers, because the encoder may order its
        // palette differently from kColours. Attribute 5 has its red, green and blue at bytes 15
        // to 17 of the palette.
        const Rgb shown = {PcxHeaderByte(header, kPcxPalette16 + 3 * attribute),
                           PcxHeaderByte(header, kPcxPalette16 + 3 * attribute + 1),
                           PcxHeaderByte(header, kPcxPalette16 + 3 * attribute + 2)};
        ASSERT_EQ(shown, p.At(x, y)) << "x " << x << " y " << y;
      }
      // This range includes the unused bits of the last byte drawn: a width of 37 fills five
      // bytes, whose last three pixels must stay 0.
      for (int x = (column - 1) * 8 + p.width; x < 640; ++x)
        ASSERT_EQ(PixelAt(x, row + y), 0) << x;
    }
  }

  std::string dir_;
};

TEST_F(PcxTest, NetpbmPictureIsDrawnPixelForPixel) {
  // A width of 37 is not a multiple of 8, so each line ends in a partly used byte.
  const Picture p = Pattern(37, 23);
  const std::string file = NetpbmPcx(p, 16, 5);
  std::string header(kPcxCallerBufferSize, '\0');
  ASSERT_EQ(PcxOpen(file, header), -1);
  EXPECT_EQ(PcxHeaderByte(header, kPcxPlanes), 4);
  EXPECT_EQ(PcxHeaderByte(header, kPcxBitsPerPixel), 1);
  EXPECT_EQ(PcxHeaderWord(header, kPcxXmin), 16);
  EXPECT_EQ(PcxHeaderWord(header, kPcxYmin), 5);
  // Xmax is inclusive: 16 + 37 - 1 = 52. PcxShow below gets this header coordinate as its last x,
  // while its last line, 22, counts from the top of the picture.
  EXPECT_EQ(PcxHeaderWord(header, kPcxXmax), 16 + 36);
  EXPECT_EQ(header.substr(0, kPcxHeaderCopied), ReadFile(file).substr(0, kPcxHeaderCopied));
  EXPECT_EQ(header.substr(kPcxHeaderCopied), std::string(kPcxPaletteSize, '\0')) << "no 256-colour palette";

  // Drawn at row 40, byte column 3, every line and every pixel of the picture.
  EXPECT_EQ(PcxShow(40, 3, 16 + 36, 22, 0), -1);
  ExpectDefaultAdapterState("PcxShow");
  EXPECT_EQ(testing::GraphicsRegister(2), 0) << "colour compare";
  ExpectShown(header, p, 3, 40, 23);
  // Rows 39 and 63 border the picture, which covers rows 40 to 62.
  for (int x = 0; x < 640; ++x) {
    ASSERT_EQ(PixelAt(x, 39), 0);
    ASSERT_EQ(PixelAt(x, 63), 0);
  }
  EXPECT_EQ(PcxShow(40, 3, 52, 22, 0), 0) << "the file was closed by the first show";
}

TEST_F(PcxTest, NetpbmPicturesOfOneToFourPlanes) {
  for (int planes = 1; planes <= 4; ++planes) {
    SCOPED_TRACE(planes);
    // Each pass draws at the same place, so the machine starts afresh to keep an earlier picture
    // from passing for this one.
    pc::ResetMachine();
    testing::SetMode12();
    // The number of colours follows the planes: 1 << 3 gives 8 colours, as many as three bits can
    // tell apart.
    const Picture p = Pattern(45, 9, 1 << planes);
    std::string header(kPcxCallerBufferSize, '\0');
    ASSERT_EQ(PcxOpen(NetpbmPcx(p, 0, 0, planes), header), -1);
    ASSERT_EQ(PcxHeaderByte(header, kPcxPlanes), planes);
    EXPECT_EQ(PcxShow(2, 1, 44, 8, 0), -1);
    ExpectShown(header, p, 1, 2, 9);
  }
}

TEST_F(PcxTest, ShowCutsTheLinesAndTheLineCount) {
  const Picture p = Pattern(40, 20);
  std::string header(kPcxCallerBufferSize, '\0');
  ASSERT_EQ(PcxOpen(NetpbmPcx(p), header), -1);
  // 13 pixels of each line, 6 lines.
  EXPECT_EQ(PcxShow(0, 1, 12, 5, 0), -1);
  // A last x of 12 keeps 13 pixels, one full byte and five bits of the next. The smaller expected
  // picture makes ExpectShown also check that the three bits after them are 0.
  Picture cut{13, 6, {}};
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 13; ++x)
      cut.pixels.push_back(p.At(x, y));
  }
  ExpectShown(header, cut, 1, 0, 6);
  for (int x = 0; x < 640; ++x)
    ASSERT_EQ(PixelAt(x, 6), 0);
}

TEST_F(PcxTest, WideAndTallPicturesAreClippedNeverWrapped) {
  // 700 pixels wide (88 bytes a plane line) and 400 lines, shown at byte column 5 and row 470: bytes past
  // column 80 and lines past the 64 KB of the planes must not land on the next line or the top of the screen.
  const Picture p = Pattern(700, 400);
  std::string header(kPcxCallerBufferSize, '\0');
  ASSERT_EQ(PcxOpen(NetpbmPcx(p), header), -1);
  EXPECT_EQ(PcxShow(470, 5, 699, 399, 0), -1);
  for (int y = 0; y < 470; ++y) {
    // A step of 7 is smaller than the 8 pixels of a byte, so every byte of the line is sampled.
    for (int x = 0; x < 640; x += 7)
      ASSERT_EQ(PixelAt(x, y), 0) << x << "," << y;
  }
  for (int y = 470; y < 480; ++y) {
    // If lines wrapped, the 12 bytes past column 80 would begin at the left edge of the next line,
    // inside these 32 pixels.
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(PixelAt(x, y), 0) << "left of the picture";
  }
}

TEST_F(PcxTest, TruncatedFilesDrawWhatTheyHold) {
  const Picture p = Pattern(37, 23);
  const std::string whole = ReadFile(NetpbmPcx(p));
  struct Case {
    size_t length;
    int16_t open;
  };
  // The limit for opening is the 128-byte header: 127 bytes are refused, while 128 bytes open
  // although no picture data follow. PcxShow answers 0 in every case, either because nothing is
  // open or because the data run out.
  const std::vector<Case> cases = {{0, 0},
                                   {60, 0},
                                   {127, 0},
                                   {128, -1},
                                   {129, -1},
                                   {128 + (whole.size() - 128) / 2, -1},
                                   {whole.size() - 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    pc::ResetMachine();
    testing::SetMode12();
    WriteFile(Path("cut.pcx"), whole.substr(0, c.length));
    std::string header(kPcxCallerBufferSize, '\0');
    ASSERT_EQ(PcxOpen(Path("cut.pcx"), header), c.open);
    EXPECT_EQ(PcxShow(10, 2, 36, 22, 0), 0) << "the data end early";
    ExpectDefaultAdapterState("truncated PcxShow");
    if (c.length == whole.size() - 1) ExpectShown(header, p, 2, 10, 20);  // all but the last lines
  }
}

TEST_F(PcxTest, ImpossibleHeadersAreRefused) {
  const std::string whole = ReadFile(NetpbmPcx(Pattern(37, 23)));
  struct Case {
    const char* name;
    int offset;
    std::vector<uint8_t> bytes;
  };
  // Words are stored low byte first: 60h, EAh is 60000 bytes per line, and 30h, 00h sets Ymin to
  // 48, below a Ymax of 22.
  const std::vector<Case> cases = {
      {"encoding 0", kPcxEncoding, {0}},
      {"Xmax < Xmin", kPcxXmax, {0xFF, 0xFF}},
      {"Ymax < Ymin", kPcxYmin, {0x30, 0x00}},
      {"zero planes", kPcxPlanes, {0}},
      {"five planes", kPcxPlanes, {5}},
      {"zero bytes per line", kPcxBytesPerLine, {0, 0}},
      {"absurd bytes per line", kPcxBytesPerLine, {0x60, 0xEA}},
      {"zero bits per pixel", kPcxBitsPerPixel, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = whole;
    // Only the named field is overwritten. The rest stays a valid picture, so the refusal can be
    // put down to that field.
    for (size_t i = 0; i < c.bytes.size(); ++i)
      bytes[static_cast<size_t>(c.offset) + i] = static_cast<char>(c.bytes[i]);
    WriteFile(Path("bad.pcx"), bytes);
    std::string header(kPcxCallerBufferSize, '\0');
    EXPECT_EQ(PcxOpen(Path("bad.pcx"), header), 0);
    EXPECT_EQ(header, std::string(kPcxCallerBufferSize, '\0')) << "the caller's buffer is untouched";
    EXPECT_EQ(PcxShow(0, 1, 36, 22, 0), 0);
  }
}

TEST_F(PcxTest, HeadersThatLieAboutSizesStayInsideTheScreen) {
  const Picture p = Pattern(37, 23);
  const std::string whole = ReadFile(NetpbmPcx(p));
  struct Case {
    const char* name;
    int offset;
    std::vector<uint8_t> bytes;
    int16_t last_x, last_row;
  };
  // These headers are accepted, but their sizes disagree with the data or the screen: D0h, 07h
  // makes Ymax 2000 for 23 stored lines, and 00h, 7Fh makes Xmax 32512. The last two members are
  // passed on to PcxShow as its limits.
  const std::vector<Case> cases = {
      {"more lines than the data hold", kPcxYmax, {0xD0, 0x07}, 36, 2000},
      {"longer plane lines than the data", kPcxBytesPerLine, {200, 0}, 36, 22},
      {"shorter plane lines than the width", kPcxBytesPerLine, {1, 0}, 36, 22},
      {"wider than the screen", kPcxXmax, {0x00, 0x7F}, 0x7F00, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ResetMachine();
    testing::SetMode12();
    std::string bytes = whole;
    for (size_t i = 0; i < c.bytes.size(); ++i)
      bytes[static_cast<size_t>(c.offset) + i] = static_cast<char>(c.bytes[i]);
    WriteFile(Path("lying.pcx"), bytes);
    std::string header(kPcxCallerBufferSize, '\0');
    ASSERT_EQ(PcxOpen(Path("lying.pcx"), header), -1);
    const int16_t result = PcxShow(300, 1, c.last_x, c.last_row, 0);
    // Either answer will do, as it depends on whether the data last for the lines asked for. What
    // counts is the register state and the untouched area above row 300.
    EXPECT_TRUE(result == 0 || result == -1);
    ExpectDefaultAdapterState("PcxShow of a lying picture");
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 640; x += 5)
        ASSERT_EQ(PixelAt(x, y), 0) << "above the picture " << x << "," << y;
    }
  }
}

TEST_F(PcxTest, DamagedBytesNeverReachOutsideThePictureArea) {
  // Bytes of a real picture changed at pseudo-random places (a fixed seed: the same files every run). Each
  // damaged file is opened and shown at row 300 with the header's own sizes; whatever it decodes to, the
  // lines above the picture stay untouched (the sanitizer build also checks every buffer access).
  const std::string whole = ReadFile(NetpbmPcx(Pattern(37, 23)));
  uint32_t seed = 12345;
  auto next = [&seed] {
    // The unsigned arithmetic wraps at 32 bits by definition. The lowest bit of such a generator
    // merely alternates, so the shift drops the low eight bits before callers take remainders such
    // as next() % 2.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = whole;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < changes; ++i) {
      // Half of the changes hit the header, where the sizes are.
      const size_t at = (next() % 2 == 0) ? next() % kPcxHeaderSize : next() % bytes.size();
      bytes[at] = static_cast<char>(next());
    }
    WriteFile(Path("damaged.pcx"), bytes);
    std::string header(kPcxCallerBufferSize, '\0');
    if (PcxOpen(Path("damaged.pcx"), header) == 0) continue;
    const int x_max = PcxHeaderWord(header, kPcxXmax);
    const int y_min = PcxHeaderWord(header, kPcxYmin), y_max = PcxHeaderWord(header, kPcxYmax);
    // PcxShow wants the last line relative to the top, hence Ymax - Ymin. The difference is capped
    // at 2000, which keeps an altered header from exceeding int16_t.
    PcxShow(300, 1, static_cast<int16_t>(x_max), static_cast<int16_t>(std::min(y_max - y_min, 2000)), 0);
    // A coarse grid keeps 150 rounds quick. The screen is not cleared between rounds, so a stray
    // pixel stays there for later checks as well.
    for (int y = 0; y < 300; y += 3) {
      for (int x = 0; x < 640; x += 11)
        ASSERT_EQ(PixelAt(x, y), 0) << x << "," << y;
    }
  }
  ExpectDefaultAdapterState("damaged pictures");
}

TEST_F(PcxTest, ImageMagickWritesOnePlaneOf8BitsWithTheEndPalette) {
  const Picture p = Pattern(37, 23);
  WritePpm("source.ppm", p);
  Run("convert source.ppm -colors 16 pcx:magick.pcx");
  const std::string file = ReadFile(Path("magick.pcx"));
  std::string header(kPcxCallerBufferSize, '\0');
  ASSERT_EQ(PcxOpen(Path("magick.pcx"), header), -1);
  ASSERT_EQ(PcxHeaderByte(header, kPcxBitsPerPixel), 8);
  ASSERT_EQ(PcxHeaderByte(header, kPcxPlanes), 1);
  // The 256-colour palette is the tail of the file, and PcxOpen places it directly behind the
  // copied header bytes.
  EXPECT_EQ(header.substr(kPcxHeaderCopied), file.substr(file.size() - kPcxPaletteSize));
  // Every source colour is in that palette.
  for (const Rgb& c : kColours) {
    bool found = false;
    for (int i = 0; i < 256 && !found; ++i) {
      found = PcxHeaderByte(header, kPcxHeaderCopied + 3 * i) == c[0] &&
              PcxHeaderByte(header, kPcxHeaderCopied + 3 * i + 1) == c[1] &&
              PcxHeaderByte(header, kPcxHeaderCopied + 3 * i + 2) == c[2];
    }
    EXPECT_TRUE(found);
  }
  // Decoded as one plane of whole bytes (lastX covers 37 bytes of 8 pixels), each plane byte is the palette
  // index of one source pixel: the run-length data ImageMagick wrote, checked pixel by pixel.
  EXPECT_EQ(PcxShow(0, 1, 37 * 8 - 1, 22, 0), -1);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Each picture byte takes up eight screen pixels, so 37 bytes need a last x of 295. The
      // index of source pixel x = 5, y = 2 is then at offset 2 * 80 + 5 = 165 of plane 0.
      const int index = testing::PlaneByte(0, static_cast<uint32_t>(y * 80 + x));
      const Rgb shown = {PcxHeaderByte(header, kPcxHeaderCopied + 3 * index),
                         PcxHeaderByte(header, kPcxHeaderCopied + 3 * index + 1),
                         PcxHeaderByte(header, kPcxHeaderCopied + 3 * index + 2)};
      ASSERT_EQ(shown, p.At(x, y)) << "x " << x << " y " << y;
    }
  }
}

TEST_F(PcxTest, OpenRefusesBadArguments) {
  const std::string file = NetpbmPcx(Pattern(8, 8));
  std::string header(kPcxCallerBufferSize, '\0');
  EXPECT_EQ(PcxOpen("", header), 0);
  EXPECT_EQ(PcxOpen(Path("missing.pcx"), header), 0);
  EXPECT_EQ(PcxOpen(dir_, header), 0) << "a directory";
  // One byte less than required is enough for a refusal, even though the file itself is valid. The
  // show that follows confirms that no refused call left a picture open.
  std::string short_buffer(kPcxCallerBufferSize - 1, '\0');
  EXPECT_EQ(PcxOpen(file, short_buffer), 0);
  EXPECT_EQ(PcxShow(0, 1, 7, 7, 0), 0) << "nothing open";
  // The file is cut to its bare header and then declared as 8 bits per pixel, so no bytes are left
  // in which an end palette could lie.
  WriteFile(Path("tiny8.pcx"), ReadFile(file).substr(0, 128).replace(kPcxBitsPerPixel, 1, 1, '\x08'));
  EXPECT_EQ(PcxOpen(Path("tiny8.pcx"), header), 0) << "no room for a 256-colour palette";
}

TEST_F(PcxTest, NamesAreDosPaths) {
  NetpbmPcx(Pattern(8, 8));
  // The same file as a DOS path: drive letter, backslashes, another case.
  std::string dos = "C:" + Path("NetPbm.PCX");
  for (char& c : dos) {
    if (c == '/') c = '\\';
    // The whole path changes case, including the temporary directory, so every component has to be
    // found regardless of case. The cast is needed because toupper is undefined for negative char
    // values.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::string header(kPcxCallerBufferSize, '\0');
  EXPECT_EQ(PcxOpen(dos, header), -1) << dos;
  EXPECT_EQ(PcxShow(0, 1, 7, 7, 0), -1);
  EXPECT_EQ(PcxOpen("Q:\\NETPBM.PCX", header), 0) << "a drive that is not mapped";
}

TEST_F(PcxTest, SecondPageLeavesTheVisibleScreenAlone) {
  const Picture p = Pattern(16, 8);
  std::string header(kPcxCallerBufferSize, '\0');
  ASSERT_EQ(PcxOpen(NetpbmPcx(p), header), -1);
  // The last argument selects the page. Sixteen pixels from column 1 fill the first two bytes of
  // its top line, which are the two offsets read below.
  EXPECT_EQ(PcxShow(0, 1, 15, 7, 1), -1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(PixelAt(x, y), 0);
  }
  // Page 1 starts at segment A800h, offset 32768 of the planes.
  int any = 0;
  for (int plane = 0; plane < 4; ++plane)
    any |= testing::PlaneByte(plane, 32768) | testing::PlaneByte(plane, 32769);
  // The bytes of all four planes are combined, since a colour may leave some planes at 0.
  EXPECT_NE(any, 0);
}

}  // namespace
}  // namespace kova

/*
 * Checks WritePng by decoding its files with two independent readers, libpng and netpbm, and
 * comparing pixel by pixel with the picture that went in. Gradient supplies that picture, and the
 * fixture supplies a directory that is removed after each test. The last test covers refused
 * input, where an error text and no file are expected.
 */
#include "png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("png_writer_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A 5 x 3 picture with a distinct colour in every pixel, so that a swapped channel, row or column shows.
  static std::vector<uint32_t> Gradient(int width, int height) {
    std::vector<uint32_t> rgb;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Red tells the column, green the row and blue the running index: pixel (4, 2) of a 5 x 3
        // picture is 200, 200, 14, or C8C80Eh. From x = 6 or y = 3 on, a product exceeds 255 and
        // spills into the next channel, so keep the sizes small.
        rgb.push_back(uint32_t(x * 50) << 16 | uint32_t(y * 100) << 8 | uint32_t(x + y * width));
      }
    }
    return rgb;
  }

  std::filesystem::path dir_;
};

TEST_F(PngWriterTest, PixelsReadBackThroughLibpng) {
  const std::vector<uint32_t> rgb = Gradient(5, 3);
  std::string error;
  ASSERT_TRUE(WritePng(Path("g.png"), 5, 3, rgb, error)) << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, Path("g.png").c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr), 0) << image.message;
  for (size_t i = 0; i < rgb.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2], rgb[i]);
  }
}

// netpbm's converter, a decoder no one here wrote, reads the same pixels.
TEST_F(PngWriterTest, NetpbmDecodesTheSamePixels) {
  // The shell returns a non-zero status when the tool is not on the path, and the test is then
  // skipped, not failed.
  if (std::system("command -v pngtopnm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pngtopnm (netpbm) missing";
  const std::vector<uint32_t> rgb = Gradient(5, 3);
  std::string error;
  ASSERT_TRUE(WritePng(Path("g.png"), 5, 3, rgb, error)) << error;
  // The quotes keep a temporary path with blanks in one piece.
  const std::string command = "pngtopnm '" + Path("g.png") + "' > '" + Path("g.ppm") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::ifstream in(Path("g.ppm"), std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // a pixel byte that happens to equal a blank or a newline.
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(width, 5);
  ASSERT_EQ(height, 3);
  ASSERT_EQ(maxval, 255);
  std::vector<char> bytes(rgb.size() * 3);
  ASSERT_TRUE(in.read(bytes.data(), std::streamsize(bytes.size())));
  for (size_t i = 0; i < rgb.size(); ++i) {
    SCOPED_TRACE(i);
    // The bytes are cast to unsigned first: where char is signed, C8h would otherwise widen to
    // FFFFFFC8h and spoil the higher channels.
    const uint32_t got = uint32_t(uint8_t(bytes[i * 3])) << 16 | uint32_t(uint8_t(bytes[i * 3 + 1])) << 8 |
                         uint8_t(bytes[i * 3 + 2]);
    EXPECT_EQ(got, rgb[i]);
  }
}

TEST_F(PngWriterTest, FailuresAreReportedAndLeaveNoFile) {
  std::string error;
  EXPECT_FALSE(WritePng(Path("missing/dir/x.png"), 5, 3, Gradient(5, 3), error));
  EXPECT_NE(error.find("missing/dir/x.png"), std::string::npos) << error;

  error.clear();
  // Ten pixels are handed over for a picture that needs fifteen.
  EXPECT_FALSE(WritePng(Path("short.png"), 5, 3, Gradient(5, 2), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("short.png")));
  // Here the pixel count does fit the size, 0 for 0 x 0, so the refusal has to come from the empty
  // size itself.
  EXPECT_FALSE(WritePng(Path("empty.png"), 0, 0, {}, error));
  EXPECT_FALSE(std::filesystem::exists(Path("empty.png")));
}

}  // namespace
}  // namespace host

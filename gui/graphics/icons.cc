#include "gui/graphics/icons.h"

#include <array>
#include <cstring>
#include <vector>

#include "dosio/dosio.h"
#include "gui/graphics/drawing.h"
#include "gui/graphics/pointer.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/file_services.h"
#include "gui/hw/string_arrays.h"
#include "gui/hw/vga_draw.h"

namespace kova {
namespace {

// "kvIH" header fields.
constexpr int kHeaderBytes = 32;
constexpr int kFormatOffset = 4;
constexpr int kKindOffset = 6;
constexpr int kWidthOffset = 10;
constexpr int kHeightOffset = 12;
constexpr int kWordsOffset = 14;
constexpr int16_t kFormatNumber = 100;

// ICO fields.
constexpr uint32_t kIcoTypeWord = 65536;
constexpr int kIcoEntryOffset = 6;
constexpr int kIcoEntryBytes = 16;
constexpr int kIcoEntryImageOffset = 12;
constexpr int kBitmapHeaderBytes = 40;
constexpr int kBitmapBitsPerPixel = 14;
constexpr int kIcoBitsPerPixel = 4;

// The header record of the last icon read.
std::array<uint8_t, kHeaderBytes> g_header{};

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Long(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// An open icon file; every read is checked against the file's length first.
class IconFile {
 public:
  explicit IconFile(const std::string& name) {
    FileOpen(name, kFileAccessRead, kShareDenyWrite, handle_);
    if (handle_ != -1) length_ = FileLength(handle_);
  }
  ~IconFile() {
    if (handle_ != -1) FileClose(handle_);
  }
  IconFile(const IconFile&) = delete;
  IconFile& operator=(const IconFile&) = delete;

  bool open() const { return handle_ != -1 && length_ >= 0; }

  // Reads count bytes at position; false when they are not all inside the file.
  bool Read(int64_t position, void* into, int64_t count) {
    if (position < 0 || count < 0 || position + count > length_) return false;
    if (count == 0) return true;
    FileSeek(handle_, static_cast<int32_t>(position));
    auto* bytes = static_cast<uint8_t*>(into);
    while (count > 0) {
      const auto chunk = static_cast<uint16_t>(count > 32768 ? 32768 : count);
      FileGetFar(handle_, bytes, chunk);
      if (FileServiceError != 0) return false;
      bytes += chunk;
      count -= chunk;
    }
    return true;
  }

 private:
  int16_t handle_ = -1;
  int32_t length_ = -1;
};

int16_t DrawBlockIcon(IconFile& file, int16_t& x, int16_t& y, int16_t mode) {
  std::array<uint8_t, kHeaderBytes> header{};
  if (!file.Read(0, header.data(), kHeaderBytes)) return kIconUnknownFormat;
  g_header = header;
  if (static_cast<int16_t>(Word(&header[kFormatOffset])) != kFormatNumber) return kIconCannotOpen;
  const uint16_t words = Word(&header[kWordsOffset]);
  if (2 * static_cast<int32_t>(words) > MemFreeConventional()) return kIconNoMemory;
  std::vector<int16_t> image(static_cast<size_t>(words) + 1, 0);
  std::vector<uint8_t> bytes(2 * static_cast<size_t>(words));
  if (!file.Read(kHeaderBytes, bytes.data(), static_cast<int64_t>(bytes.size()))) return kIconUnknownFormat;
  for (size_t i = 0; i < words; ++i)
    image[i] = static_cast<int16_t>(Word(&bytes[2 * i]));
  // An image whose width and height need more words than the file holds is not drawn at all (and one of
  // fewer than two words has no width and height to read).
  if (words < 2) return kIconUnknownFormat;
  const int width = image[0], height = image[1];
  if (width <= 0 || height <= 0 ||
      (4 + static_cast<int64_t>(height) * 4 * ((width + 7) / 8) + 1) / 2 > words) {
    return kIconUnknownFormat;
  }
  int16_t put_mode = mode;
  HideMouse();
  PutImage(x, y, image, put_mode);
  ShowMouse();
  return 0;
}

int16_t DrawWindowsIcon(IconFile& file, int16_t x, int16_t y) {
  std::array<uint8_t, kIcoEntryBytes> entry{};
  if (!file.Read(kIcoEntryOffset, entry.data(), kIcoEntryBytes)) return kIconUnknownFormat;
  const int width = entry[0] == 0 ? 256 : entry[0];
  const int height = entry[1] == 0 ? 256 : entry[1];
  const int64_t image_offset = Long(&entry[kIcoEntryImageOffset]);
  std::array<uint8_t, kBitmapHeaderBytes> bitmap{};
  if (!file.Read(image_offset, bitmap.data(), kBitmapHeaderBytes)) return kIconUnknownFormat;
  const int bits = Word(&bitmap[kBitmapBitsPerPixel]);
  if (bits != kIcoBitsPerPixel) return kIconUnknownFormat;
  const int64_t colour_row = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
  const int64_t mask_row = (static_cast<int64_t>(width) + 31) / 32 * 4;
  const int64_t colours_at = image_offset + kBitmapHeaderBytes + 4 * (int64_t{1} << bits);
  std::vector<uint8_t> colours(static_cast<size_t>(colour_row * height));
  std::vector<uint8_t> mask(static_cast<size_t>(mask_row * height));
  if (!file.Read(colours_at, colours.data(), static_cast<int64_t>(colours.size())) ||
      !file.Read(colours_at + static_cast<int64_t>(colours.size()), mask.data(),
                 static_cast<int64_t>(mask.size()))) {
    return kIconUnknownFormat;
  }
  // Rows are stored bottom first: the last one read is the top of the picture.
  for (int row = 0; row < height; ++row) {
    const size_t stored = static_cast<size_t>(height - 1 - row);
    const auto sy = static_cast<int16_t>(y + row);
    const uint8_t* mask_bits = &mask[stored * static_cast<size_t>(mask_row)];
    for (int j = 0; j < width; ++j) {
      if ((mask_bits[j / 8] & (0x80 >> (j % 8))) == 0) VgaPutPixel(static_cast<int16_t>(x + j), sy, 0);
    }
    const uint8_t* nibbles = &colours[stored * static_cast<size_t>(colour_row)];
    for (int j = 0; j < width; ++j) {
      int c = j % 2 == 0 ? nibbles[j / 2] >> 4 : nibbles[j / 2] & 0x0F;
      if (c == 0) continue;
      if (c == 7) {
        c = 8;
      } else if (c == 8) {
        c = 7;
      }
      VgaPutPixel(static_cast<int16_t>(x + j), sy, static_cast<int16_t>(c));
    }
  }
  g_header.fill(0);
  PutWord(&g_header[kWidthOffset], static_cast<uint16_t>(width));
  PutWord(&g_header[kHeightOffset], static_cast<uint16_t>(height));
  PutWord(&g_header[kKindOffset], 1);
  return 0;
}

}  // namespace

int16_t DrawIcon(std::string& file, int16_t& x, int16_t& y, int16_t& mode) {
  const int16_t put_mode = mode >= 0 && mode <= 4 ? mode : 0;
  mode = 0;
  file = TrimSpaces(file);
  if (file.empty()) return 0;
  // A file that opens exists, so the search that tells a missing icon from one that cannot be opened
  // (a directory, wildcards, no access) runs only when the open fails; the file error then reads as the
  // search or the open left it.
  IconFile icon(file);
  if (!icon.open()) {
    const int16_t open_error = FileServiceError;
    if (FileExists(file) != -1) return kIconNotFound;
    FileServiceError = open_error;
    return kIconCannotOpen;
  }
  std::array<uint8_t, 4> signature{};
  if (!icon.Read(0, signature.data(), 4)) return kIconUnknownFormat;
  if (std::memcmp(signature.data(), "kvIH", 4) == 0) return DrawBlockIcon(icon, x, y, put_mode);
  if (Long(signature.data()) == kIcoTypeWord) return DrawWindowsIcon(icon, x, y);
  return kIconUnknownFormat;
}

void IconInfo(int16_t& width, int16_t& height, int16_t& kind) {
  width = static_cast<int16_t>(Word(&g_header[kWidthOffset]));
  height = static_cast<int16_t>(Word(&g_header[kHeightOffset]));
  kind = static_cast<int16_t>(Word(&g_header[kKindOffset]));
}

}  // namespace kova

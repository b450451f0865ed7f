#include "gui/hw/pcx_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/drives.h"
#include "vga_registers.h"

namespace kova {
namespace {

using namespace vga;

constexpr int kReadBlock = 512;
constexpr uint8_t kRunMarker = 0xC1;  // C1h..FFh: a run of (byte - C0h) copies of the next byte
constexpr int kPageParagraphs = 0x800;

int HeaderWord(const uint8_t* header, int offset) {
  return static_cast<int16_t>(header[offset] | (header[offset + 1] << 8));
}

// The open picture: its file and the header fields PcxShow needs. One picture at a time, process-wide,
// from PcxOpen to PcxShow.
struct PcxFile {
  int fd = -1;
  int bits_per_pixel = 0;
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  int horizontal_resolution = 0, vertical_resolution = 0;
  int planes = 0;
  int bytes_per_line = 0;

  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};
PcxFile g_pcx;

bool ReadFully(int fd, uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The picture data in blocks of 512 bytes. A read error or the end of the file ends the data.
class DataReader {
 public:
  explicit DataReader(int fd) : fd_(fd) {}
  bool Next(uint8_t& byte) {
    if (pos_ == end_ && !Fill()) return false;
    byte = buffer_[pos_++];
    return true;
  }

 private:
  bool Fill() {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, kReadBlock);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    pos_ = 0;
    end_ = static_cast<int>(n);
    return true;
  }

  int fd_;
  uint8_t buffer_[kReadBlock];
  int pos_ = 0, end_ = 0;
};

bool HeaderIsPossible(const PcxFile& p) {
  return p.x_max >= p.x_min && p.y_max >= p.y_min && p.planes >= 1 && p.planes <= 4 &&
         p.bytes_per_line >= 1 && p.bytes_per_line <= kPcxMaxBytesPerLine && p.bits_per_pixel >= 1;
}

// Where PcxShow writes: the page's window of segment A000h, one plane line at a time, clipped to the 80
// bytes of a scan line and to the 64 KB of the planes.
class PlaneWriter {
 public:
  PlaneWriter(int page_base, int row, int column) : page_base_(page_base), line_row_(row), column_(column) {}

  void StartPlaneLine() { byte_ = 0; }
  void NextScanLine() { ++line_row_; }

  // Stores the `pixels` leftmost pixels of `value` (all 8 when pixels >= 8) in the selected planes.
  void Store(uint8_t value, int pixels) {
    const int byte_column = column_ + byte_++;
    if (pixels <= 0 || byte_column < 0 || byte_column >= kBytesPerLine || line_row_ < 0) return;
    const int offset = page_base_ + line_row_ * kBytesPerLine + byte_column;
    if (offset >= 0x10000) return;
    const auto at = static_cast<uint16_t>(offset);
    if (pixels >= 8) {
      pc::MemWrite8(kVideoSegment, at, value);
      return;
    }
    SetGraphics(kBitMask, static_cast<uint8_t>(0xFF << (8 - pixels)));
    pc::MemRead8(kVideoSegment, at);
    pc::MemWrite8(kVideoSegment, at, value);
    SetGraphics(kBitMask, 0xFF);
  }

 private:
  int page_base_;
  int line_row_;
  int column_;
  int byte_ = 0;
};

}  // namespace

int16_t PcxOpen(const std::string& file_name, std::string& header) {
  g_pcx.Close();
  if (file_name.empty() || file_name.find('\0') != std::string::npos) return 0;
  // The name is a DOS path: a drive letter, "\\" or "/" between parts, any case, 8.3 aliases of long host
  // names (and the long names themselves).
  std::string host_path;
  if (platform::ResolvePath(file_name, host_path) != platform::dos_error::kNone) return 0;
  PcxFile p;
  p.fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (p.fd < 0) return 0;
  uint8_t raw[kPcxHeaderSize];
  bool ok = ReadFully(p.fd, raw, sizeof raw) && raw[kPcxEncoding] == 1 &&
            header.size() >= static_cast<size_t>(kPcxCallerBufferSize);
  if (ok) {
    p.bits_per_pixel = raw[kPcxBitsPerPixel];
    p.x_min = HeaderWord(raw, kPcxXmin);
    p.y_min = HeaderWord(raw, kPcxYmin);
    p.x_max = HeaderWord(raw, kPcxXmax);
    p.y_max = HeaderWord(raw, kPcxYmax);
    p.horizontal_resolution = HeaderWord(raw, kPcxHorizontalResolution);
    p.vertical_resolution = HeaderWord(raw, kPcxVerticalResolution);
    p.planes = raw[kPcxPlanes];
    p.bytes_per_line = static_cast<uint16_t>(HeaderWord(raw, kPcxBytesPerLine));
    ok = HeaderIsPossible(p);
  }
  if (ok) {
    std::memcpy(header.data(), raw, kPcxHeaderCopied);
    if (p.bits_per_pixel == 8) {
      struct stat st;
      uint8_t palette[kPcxPaletteSize];
      ok = ::fstat(p.fd, &st) == 0 && st.st_size >= kPcxHeaderSize + kPcxPaletteSize &&
           ::pread(p.fd, palette, sizeof palette, st.st_size - kPcxPaletteSize) ==
               static_cast<ssize_t>(sizeof palette) &&
           ::lseek(p.fd, kPcxHeaderSize, SEEK_SET) == kPcxHeaderSize;
      if (ok) std::memcpy(header.data() + kPcxHeaderCopied, palette, sizeof palette);
    }
  }
  if (!ok) {
    p.Close();
    return 0;
  }
  g_pcx = p;
  return -1;
}

int16_t PcxShow(int16_t row, int16_t column, int16_t last_x, int16_t last_row, int16_t page) {
  if (g_pcx.fd < 0) return 0;
  PcxFile p = g_pcx;
  g_pcx = PcxFile{};
  if (page < 0) {
    p.Close();
    return 0;
  }

  SetMapMask(0x0F);
  SetGraphics(kEnableSetReset, 0);
  SetGraphics(kColourCompare, 0);
  SetGraphics(kDataRotate, 0);
  SetGraphics(kGraphicsMode, kWriteMode0);
  SetGraphics(kBitMask, 0xFF);
  SetGraphics(kColourDontCare, 0x0F);

  DataReader data(p.fd);
  PlaneWriter target(page * kPageParagraphs * 16, row, column - 1);
  const int line_pixels = last_x - p.x_min + 1;
  int plane = 0;
  int line = 0;
  int bytes_done = 0;
  int pixels_left = line_pixels;
  SetMapMask(1);
  bool complete = line > last_row;
  while (!complete) {
    uint8_t byte;
    if (!data.Next(byte)) break;
    int count = 1;
    if (byte >= kRunMarker) {
      count = byte - 0xC0;
      if (!data.Next(byte)) break;
    }
    for (int i = 0; i < count && !complete; ++i) {
      target.Store(byte, pixels_left);
      pixels_left -= 8;
      if (++bytes_done < p.bytes_per_line) continue;
      // End of a plane line: back to the line's start, next plane; after the last plane the next line.
      bytes_done = 0;
      pixels_left = line_pixels;
      target.StartPlaneLine();
      if (++plane == p.planes) {
        plane = 0;
        target.NextScanLine();
        complete = ++line > last_row;
      }
      SetMapMask(static_cast<uint8_t>(1 << plane));
    }
  }

  p.Close();
  SetGraphics(kEnableSetReset, 0);
  SetGraphics(kDataRotate, 0);
  SetGraphics(kBitMask, 0xFF);
  SetMapMask(0x0F);
  return complete ? -1 : 0;
}

}  // namespace kova

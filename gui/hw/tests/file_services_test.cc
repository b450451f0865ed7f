/*
 * Exercises the handle-based file calls and the memory image calls on the mapped drive D:, with
 * one read of a system file through C:. The services leave their outcome in FileServiceError, so
 * it is checked before the next call replaces it. Several tests prepare files on the host side and
 * read them back there, so a mistake shared by the reading and writing services cannot hide. The
 * fixture tracks open handles, because handle numbers come from one limited range that all tests
 * share.
 */
#include "gui/hw/file_services.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "file_handles.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "mapped_drive.h"

namespace kova {
namespace {

using namespace std::string_literals;

class FileServicesTest : public MappedDriveTest {
 protected:
  // A failed ASSERT leaves a test early, so leftover handles are closed here. Otherwise the next
  // test would not get 5 as its first handle.
  void TearDown() override {
    for (int16_t handle : opened_)
      FileClose(handle);
    MappedDriveTest::TearDown();
  }
  // Opens and remembers the handle for closing; the error stays in FileServiceError.
  int16_t Open(const std::string& name, int16_t access = kFileAccessRead, int16_t share = kShareDenyNone) {
    // An open that fails must store -1 itself; the preset 99 would expose one that leaves the
    // handle unset.
    int16_t handle = 99;
    FileOpen(name, access, share, handle);
    if (handle >= 0) opened_.push_back(handle);
    return handle;
  }
  void Close(int16_t handle) {
    FileClose(handle);
    // Forgetting the number keeps TearDown from closing it a second time.
    std::erase(opened_, handle);
  }
  std::vector<int16_t> opened_;
};

TEST_F(FileServicesTest, LineInputSplitsAtCarriageReturnsAndLineFeeds) {
  struct Read {
    std::string line;
    int16_t error;
  };
  // The buffer size limits the line length, and each entry of reads is one call. A line that fills
  // the buffer before its end is seen gives 83: with size 4, "ABCD" gives 83 but "ABC" gives 0.
  // After "EFGH" the next read meets the CR at once and returns an empty line without error. Error
  // 62 marks the end of the data, which a 0x1A byte also ends.
  struct Case {
    std::string bytes;
    size_t buffer;
    std::vector<Read> reads;
  } cases[] = {
      {"AB\r\nC", 10, {{"AB", 0}, {"C", 0}, {"", 62}}},
      {"one\ntwo\n", 10, {{"one", 0}, {"two", 0}, {"", 62}}},  // host text files end lines in LF
      {"\r\n\r\nX\x1a", 10, {{"", 0}, {"", 0}, {"X", 0}, {"", 62}}},
      {"A\rBC\r\n", 10, {{"A", 0}, {"C", 0}, {"", 62}}},  // the byte after a CR is skipped unseen
      {"ABCDEFGH\r\n", 4, {{"ABCD", 83}, {"EFGH", 83}, {"", 0}, {"", 62}}},
      {"ABCD", 4, {{"ABCD", 83}, {"", 62}}},
      {"ABC", 4, {{"ABC", 0}, {"", 62}}},
  };
  for (const Case& c : cases) {
    Write("LINES.TXT", c.bytes);
    int16_t handle = Open("D:\\LINES.TXT");
    ASSERT_GE(handle, 5);
    std::string buffer(c.buffer, ' ');
    for (const Read& read : c.reads) {
      EXPECT_EQ(FileLineInput(handle, buffer), read.line) << testing::PrintToString(c.bytes);
      EXPECT_EQ(FileServiceError, read.error) << testing::PrintToString(c.bytes) << " at " << read.line;
    }
    Close(handle);
  }
  std::string empty;
  // Handle 5 is closed by now, yet the error concerns the buffer, so an empty buffer is rejected
  // before the handle is looked at.
  EXPECT_EQ(FileLineInput(5, empty), "");
  EXPECT_EQ(FileServiceError, file_error::kBufferTooSmall);
}

TEST_F(FileServicesTest, ReadsARealSystemFileThroughDriveC) {
  std::ifstream reference("/etc/passwd");
  std::string first_line;
  ASSERT_TRUE(std::getline(reference, first_line));
  // The upper-case DOS path has to find the lower-case host file.
  int16_t handle = Open("C:\\ETC\\PASSWD");
  ASSERT_GE(handle, 5) << FileServiceError;
  EXPECT_EQ(FileLength(handle), static_cast<int32_t>(std::filesystem::file_size("/etc/passwd")));
  // The buffer must be longer than the first line, or the line would come back cut off with an
  // error.
  std::string buffer(255, ' ');
  EXPECT_EQ(FileLineInput(handle, buffer), first_line);
  EXPECT_EQ(FileServiceError, 0);
}

TEST_F(FileServicesTest, HandlesReadWriteSeekLengthAndEnd) {
  Write("DATA.BIN", "HELLO");
  int16_t first = Open("d:/data.bin", kFileAccessReadWrite);
  EXPECT_EQ(first, 5);  // handles 0 to 4 are the standard devices
  int16_t second = Open("D:\\DATA.BIN");
  EXPECT_EQ(second, 6);

  std::string two(2, '.');
  FileGet(first, two);
  EXPECT_EQ(two, "HE");
  EXPECT_EQ(FileLength(first), 5);
  EXPECT_EQ(FileEof(first), 0);
  std::string rest(8, '#');
  // Three bytes are left and eight are requested, so the call fails but still delivers the three.
  FileGet(first, rest);
  EXPECT_EQ(FileServiceError, file_error::kInputPastEnd);
  EXPECT_EQ(rest, "LLO#####");  // what was read stays
  EXPECT_EQ(FileEof(first), -1);

  // Offsets count from 0, so the three bytes written at 1 replace "ELL" and leave "HippO".
  FileSeek(first, 1);
  EXPECT_EQ(FileServiceError, 0);
  const char patch[] = "ipp";
  FilePutFar(first, patch, 3);
  EXPECT_EQ(FileServiceError, 0);
  // The file has 5 bytes, so writing at offset 7 leaves a gap at 5 and 6 that reads as zeros, and
  // the length becomes 8.
  FileSeek(first, 7);
  FilePutFar(first, "!", 1);  // past the end: the file grows
  EXPECT_EQ(FileLength(first), 8);
  // The host file is read while both handles are open, so written bytes must not wait for the
  // close.
  EXPECT_EQ(Read("DATA.BIN"), "HippO\0\0!"s);

  std::array<char, 8> far{};
  // The second handle has its own position, still 0, and sees what the first one wrote. Reading
  // exactly up to the end is no error; the next byte is.
  FileGetFar(second, far.data(), 8);
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(std::string(far.data(), 8), "HippO\0\0!"s);
  FileGetFar(second, far.data(), 1);
  EXPECT_EQ(FileServiceError, file_error::kInputPastEnd);

  // A read-only handle is not written; a count of 0 and an empty buffer are refused.
  FilePutFar(second, "x", 1);
  EXPECT_EQ(FileServiceError, file_error::kAccessDenied);
  FileGetFar(second, far.data(), 0);
  EXPECT_EQ(FileServiceError, file_error::kBufferTooSmall);
  FilePutFar(first, "x", 0);
  EXPECT_EQ(FileServiceError, file_error::kBufferTooSmall);
  std::string empty;
  FileGet(second, empty);
  EXPECT_EQ(FileServiceError, file_error::kBufferTooSmall);

  Close(first);
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(Open("D:\\DATA.BIN"), 5);  // a closed handle is handed out again
}

TEST_F(FileServicesTest, BadHandlesGiveBadFileNumber) {
  // Covers the standard devices, numbers that were not opened and the -1 that a failed open
  // returns. Closing a standard device is refused as well.
  for (int16_t handle : {0, 1, 2, 3, 4, 7, 19, 20, -1}) {
    FileClose(handle);
    EXPECT_EQ(FileServiceError, file_error::kBadFileNumber) << handle;
  }
  FileSeek(0, 0);
  EXPECT_EQ(FileServiceError, file_error::kBadFileNumber);
  EXPECT_EQ(FileLength(9), -1);
  EXPECT_EQ(FileServiceError, file_error::kBadFileNumber);
  // FileEof also returns -1 at the end of a file, so FileServiceError alone tells a bad handle
  // from a finished one.
  EXPECT_EQ(FileEof(9), -1);
  std::string buffer(4, ' ');
  EXPECT_EQ(FileLineInput(9, buffer), "");
  EXPECT_EQ(FileServiceError, file_error::kBadFileNumber);
}

TEST_F(FileServicesTest, OpenAndDeleteErrors) {
  Write("PLAIN.TXT", "p");
  Write("LOCKED.TXT", "l");
  MakeReadOnly("LOCKED.TXT");
  std::filesystem::create_directories(root_ / "SUB");
  // Access goes up to 2 and share up to 4, so 3 and 5 are the first values refused. Using the file
  // PLAIN.TXT as a directory counts as a missing path, not as a missing file.
  struct Case {
    const char* name;
    int16_t access;
    int16_t share;
    int16_t error;
  } cases[] = {
      {"D:\\MISSING.TXT", 0, 4, file_error::kFileNotFound},
      {"D:\\NOWHERE\\PLAIN.TXT", 0, 4, file_error::kPathNotFound},
      {"D:\\PLAIN.TXT\\X", 0, 4, file_error::kPathNotFound},
      {"Q:\\PLAIN.TXT", 0, 4, file_error::kInvalidDrive},
      {"", 0, 4, file_error::kBadFilename},
      {"D:\\LOCKED.TXT", 1, 4, file_error::kAccessDenied},
      {"D:\\LOCKED.TXT", 2, 4, file_error::kAccessDenied},
      {"D:\\SUB", 0, 4, file_error::kAccessDenied},
      {"D:\\PLAIN.TXT", 3, 4, file_error::kInvalidParameter},
      {"D:\\PLAIN.TXT", -1, 4, file_error::kInvalidParameter},  // compared unsigned
      {"D:\\PLAIN.TXT", 0, 5, file_error::kInvalidParameter},
      {"D:\\PLAIN.TXT", 0, -1, file_error::kInvalidParameter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.name, c.access, c.share), -1) << c.name;
    EXPECT_EQ(FileServiceError, c.error) << c.name << " " << c.access << " " << c.share;
  }
  // The drive prefix and 62 letters make 65 characters, which is refused as a bad name.
  EXPECT_EQ(Open(std::string("D:\\") + std::string(62, 'A')), -1);
  EXPECT_EQ(FileServiceError, file_error::kBadFilename);
  EXPECT_GE(Open("D:\\LOCKED.TXT", kFileAccessRead), 5);  // reading a read-only file is fine

  // The last case has no backslash, so the name is resolved against the current directory of D:,
  // here the root. It is the one deletion that succeeds, as the two checks after the loop confirm.
  struct DeleteCase {
    const char* name;
    int16_t error;
  } deletes[] = {
      {"D:\\MISSING.TXT", file_error::kFileNotFound}, {"D:\\NOWHERE\\X", file_error::kPathNotFound},
      {"D:\\LOCKED.TXT", file_error::kAccessDenied},  {"D:\\SUB", file_error::kAccessDenied},
      {"Q:\\PLAIN.TXT", file_error::kInvalidDrive},   {"d:plain.txt", file_error::kNone},
  };
  for (const DeleteCase& c : deletes) {
    FileDelete(c.name);
    EXPECT_EQ(FileServiceError, c.error) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "PLAIN.TXT"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "LOCKED.TXT"));
}

TEST_F(FileServicesTest, SharingModesAreHonouredBetweenOpens) {
  // Compatibility mode goes together with itself alone. Otherwise the test works both ways:
  // neither open may use an access that the other denies. A writer with deny-read admits a second
  // writer, but not a read-write open, because that one would also read.
  struct Case {
    int16_t first_access, first_share, second_access, second_share;
    bool allowed;
  } cases[] = {
      {kFileAccessRead, kShareCompatibility, kFileAccessReadWrite, kShareCompatibility, true},
      {kFileAccessRead, kShareCompatibility, kFileAccessRead, kShareDenyNone, false},
      {kFileAccessRead, kShareDenyNone, kFileAccessRead, kShareCompatibility, false},
      {kFileAccessRead, kShareDenyAll, kFileAccessRead, kShareDenyNone, false},
      {kFileAccessRead, kShareDenyWrite, kFileAccessRead, kShareDenyNone, true},
      {kFileAccessRead, kShareDenyWrite, kFileAccessWrite, kShareDenyNone, false},
      {kFileAccessWrite, kShareDenyNone, kFileAccessRead, kShareDenyWrite, false},  // would deny the writer
      {kFileAccessWrite, kShareDenyRead, kFileAccessWrite, kShareDenyNone, true},
      {kFileAccessWrite, kShareDenyRead, kFileAccessReadWrite, kShareDenyNone, false},
      {kFileAccessReadWrite, kShareDenyNone, kFileAccessReadWrite, kShareDenyNone, true},
  };
  Write("SHARED.DAT", "s");
  for (const Case& c : cases) {
    int16_t first = Open("D:\\SHARED.DAT", c.first_access, c.first_share);
    ASSERT_GE(first, 5);
    int16_t second = Open("D:\\SHARED.DAT", c.second_access, c.second_share);
    EXPECT_EQ(second >= 5, c.allowed) << c.first_access << c.first_share << c.second_access << c.second_share;
    if (!c.allowed) {
      EXPECT_EQ(FileServiceError, file_error::kSharingConflict);
    }
    if (second >= 0) Close(second);
    // Both handles must be gone before the next case, since a remaining open would impose its
    // share mode on it.
    Close(first);
  }
  // A file kept open with deny-write cannot be overwritten by a memory image.
  int16_t guard = Open("D:\\SHARED.DAT", kFileAccessRead, kShareDenyWrite);
  SaveMemoryImage("D:\\SHARED.DAT", 0, 0, "x", 1);
  EXPECT_EQ(FileServiceError, file_error::kSharingConflict);
  // The old content is still there, so the conflict is found before the file is truncated.
  EXPECT_EQ(Read("SHARED.DAT"), "s");
  Close(guard);
}

TEST_F(FileServicesTest, TooManyOpenFilesGiveTooManyHandles) {
  Write("MANY.DAT");
  // Handles are given out in ascending order until the range is used up. They stay open at the
  // end, and TearDown closes them.
  for (int16_t expected = kFirstFileHandle; expected < kHandleCount; ++expected) {
    ASSERT_EQ(Open("D:\\MANY.DAT"), expected);
  }
  EXPECT_EQ(Open("D:\\MANY.DAT"), -1);
  EXPECT_EQ(FileServiceError, file_error::kTooManyHandles);
}

TEST_F(FileServicesTest, MemoryImagesRoundTripByteForByte) {
  // A length of 300 does not fit in one byte, so both length bytes of the header are tested.
  std::vector<uint8_t> block(300);
  std::iota(block.begin(), block.end(), uint8_t{7});
  Write("IMG.SCR", std::string(1000, 'z'));  // an older, longer file is truncated
  SaveMemoryImage("D:\\IMG.SCR", 0xA000, 0x1234, block.data(), 300);
  ASSERT_EQ(FileServiceError, 0);
  std::string file = Read("IMG.SCR");
  ASSERT_EQ(file.size(), 307u);
  // The 7-byte header is a marker byte followed by segment, offset and length, each with its low
  // byte first: 0xA000 is stored as 00 A0, 0x1234 as 34 12, and 300, which is 0x012C, as 2C 01.
  // With the data that makes 307 bytes.
  EXPECT_EQ(file.substr(0, 7), "\xFD\x00\xA0\x34\x12\x2C\x01"s);
  EXPECT_EQ(file.substr(7), std::string(block.begin(), block.end()));

  std::vector<uint8_t> loaded(300, 0);
  EXPECT_EQ(LoadMemoryImage("d:/img.scr", loaded.data(), loaded.size()), 300);
  EXPECT_EQ(FileServiceError, 0);
  EXPECT_EQ(loaded, block);

  // A destination too small for the image is left alone.
  std::vector<uint8_t> small(299, 0xEE);
  // One byte too few is enough for a refusal, and nothing is copied, not even the part that would
  // fit.
  EXPECT_EQ(LoadMemoryImage("D:\\IMG.SCR", small.data(), small.size()), 0);
  EXPECT_EQ(FileServiceError, file_error::kBufferTooSmall);
  EXPECT_EQ(small, std::vector<uint8_t>(299, 0xEE));

  // The largest image: 65535 bytes.
  std::vector<uint8_t> big(65535);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i * 31);
  SaveMemoryImage("D:\\BIG.SCR", 0x1000, 0, big.data(), 65535);
  std::vector<uint8_t> back(65535);
  // 65535 is the most the two length bytes can hold; a signed 16-bit result would turn it into -1.
  EXPECT_EQ(LoadMemoryImage("D:\\BIG.SCR", back.data(), back.size()), 65535);
  EXPECT_EQ(back, big);
}

TEST_F(FileServicesTest, MemoryImageErrors) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  Write("LOCKED.SCR", "old");
  MakeReadOnly("LOCKED.SCR");
  SaveMemoryImage("D:\\LOCKED.SCR", 0, 0, bytes, 4);
  // Saving over a read-only file reports a read-only conflict, where FileOpen reports access
  // denied for writing to one.
  EXPECT_EQ(FileServiceError, file_error::kReadOnlyConflict);
  EXPECT_EQ(Read("LOCKED.SCR"), "old");
  SaveMemoryImage("D:\\NOWHERE\\A.SCR", 0, 0, bytes, 4);
  EXPECT_EQ(FileServiceError, file_error::kPathNotFound);
  SaveMemoryImage("Q:\\A.SCR", 0, 0, bytes, 4);
  EXPECT_EQ(FileServiceError, file_error::kInvalidDrive);
  SaveMemoryImage("", 0, 0, bytes, 4);
  EXPECT_EQ(FileServiceError, file_error::kBadFilename);

  uint8_t into[8] = {};
  EXPECT_EQ(LoadMemoryImage("D:\\MISSING.SCR", into, sizeof into), 0);
  EXPECT_EQ(FileServiceError, file_error::kFileNotFound);
  // A file shorter than the 7-byte header counts as reading past the end.
  Write("SHORT.SCR", "\xFD\x00");
  EXPECT_EQ(LoadMemoryImage("D:\\SHORT.SCR", into, sizeof into), 0);
  EXPECT_EQ(FileServiceError, file_error::kInputPastEnd);
  // The s suffix keeps the zero bytes in the string. This is a complete header with length 0, so
  // the load returns 0 without an error, and a result of 0 alone does not mean failure.
  Write("EMPTY.SCR", "\xFD\x00\x00\x00\x00\x00\x00"s);
  EXPECT_EQ(LoadMemoryImage("D:\\EMPTY.SCR", into, sizeof into), 0);
  EXPECT_EQ(FileServiceError, 0);
}

}  // namespace
}  // namespace kova

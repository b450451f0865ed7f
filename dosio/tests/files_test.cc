// Files by handle: creation on open, transfers and their short counts, positions, and host failures as
// status codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "host_errors.h"
#include "temp_dir.h"

namespace {

// Gives each test its own scratch directory and remembers the handles it opened. The open-file
// table belongs to the process, so a handle left open would take a place from the tests that run
// later in the same process.
class FilesTest : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so the files are closed by the time their directory goes.
  void TearDown() override {
    for (int16_t handle : opened_)
      DosCloseFile(handle);
  }

  // A failed open is reported but does not stop the test, because a function that returns a value
  // cannot use ASSERT_EQ. The handle is recorded either way, and -7 shows up if the call never set
  // it.
  int16_t Open(const std::string& path) {
    int16_t handle = -7;
    EXPECT_EQ(DosOpenFile(path, kShareDenyNone, handle), 0) << path;
    opened_.push_back(handle);
    return handle;
  }

  static void WriteHostFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller opens it.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // The exit status of `body` run in a child process as an ordinary user (root may write anything, so
  // a test of access rights runs as nobody), or kUnreachable when that user cannot read `path` because
  // the scratch directory is out of its reach.
  static constexpr int kUnreachable = 201;
  int AsOrdinaryUser(const std::string& path, const std::function<int()>& body) {
    // The other user needs search permission on the scratch directory. A parent directory may
    // still shut it out, which the access check in the child finds.
    chmod(dir_.path().c_str(), 0755);
    pid_t child = fork();
    if (child == 0) {
      // The group goes first, since a process that has given up root may no longer change it.
      // Without root the body runs as the current user.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
      if (access(path.c_str(), R_OK) != 0) _exit(kUnreachable);
      // _exit keeps the child from running the test program's exit handlers. The parent sees only
      // eight bits, so a body must return values from 0 to 255 other than 200 and 201.
      _exit(static_cast<uint8_t>(body()));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test_support::TempDir dir_;
  std::vector<int16_t> opened_;
};

TEST_F(FilesTest, OpeningAMissingNameCreatesAnEmptyFileWithinTheUmask) {
  mode_t old_mask = umask(027);
  std::string path = dir_.File("NEW.DAT");
  int16_t handle = Open(path);
  // Restored before the first assertion that can leave the test, so a failure does not pass the
  // mask on to later tests.
  umask(old_mask);
  EXPECT_GT(handle, 0);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  // Mode 0666 less the mask 027 leaves 0640.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(DosFileExists(path), -1);
  EXPECT_EQ(DosFileSize(handle), 0);
}

TEST_F(FilesTest, ReadsWritesAndSeeksWithShortCountsReported) {
  int16_t handle = Open(dir_.File("data.bin"));
  std::string text = "0123456789abcdef";
  // The count goes in as the bytes asked for and comes back as the bytes moved, so it is set again
  // before each transfer.
  int32_t count = static_cast<int32_t>(text.size());
  ASSERT_EQ(DosWrite(handle, text.data(), count), 0);
  EXPECT_EQ(count, 16);

  ASSERT_EQ(DosSeek(handle, 10), 0);
  EXPECT_EQ(DosFileSize(handle), 16);
  char buffer[512] = {};
  count = 3;
  ASSERT_EQ(DosRead(handle, buffer, count), 0) << "the size query left the position at 10";
  EXPECT_EQ(std::string(buffer, 3), "abc");

  // 512 bytes asked at 13: three come, and the read says it fell short.
  count = 512;
  EXPECT_EQ(DosRead(handle, buffer, count), kDosShortTransfer);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(DosLastError(), kDosShortTransfer);
  count = 512;
  // The short read moved the position from 13 to 16, the end of the file, so nothing is left.
  EXPECT_EQ(DosRead(handle, buffer, count), kDosShortTransfer);
  EXPECT_EQ(count, 0);

  // Positional transfers, and a write past the end that extends the file.
  count = 4;
  // Writing 4 bytes at 20 in a 16-byte file makes it 24 bytes long and leaves a gap at 16 to 19
  // that reads as zeros.
  ASSERT_EQ(DosWriteAt(handle, 20, "WXYZ", count), 0);
  EXPECT_EQ(DosFileSize(handle), 24);
  count = 8;
  ASSERT_EQ(DosReadAt(handle, 14, buffer, count), 0);
  // The length is given because the expected text contains null bytes, at which a plain literal
  // would end.
  EXPECT_EQ(std::string(buffer, 8), std::string("ef\0\0\0\0WX", 8));
  count = 10;
  EXPECT_EQ(DosReadAt(handle, 20, buffer, count), kDosShortTransfer);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(DosCommit(handle), 0);
}

TEST_F(FilesTest, AFullDiskIsAShortWrite) {
  // /dev/full answers every write with ENOSPC.
  int16_t handle = Open("/dev/full");
  int32_t count = 100;
  char bytes[100] = {};
  EXPECT_EQ(DosWrite(handle, bytes, count), kDosShortTransfer);
  EXPECT_EQ(count, 0);
}

TEST_F(FilesTest, HostFailuresBecomeDosStatusCodes) {
  WriteHostFile(dir_.File("plain.txt"), "x");
  mkdir(dir_.File("sub").c_str(), 0755);
  // Starts nonzero so that the 0 found after the first case can only come from the failed open.
  int16_t handle = 99;
  struct Case {
    const char* what;
    std::string path;
    int16_t open_status;    // DosOpenFile
    int16_t delete_status;  // DosDeleteFile
  };
  const std::vector<Case> cases = {
      {"missing directory", dir_.File("nodir/file.dat"), 103, 103},
      {"a file used as a directory", dir_.File("plain.txt/file.dat"), 103, 103},
      {"a directory", dir_.File("sub"), 105, 105},
      {"empty name", "", kDosBadArgument, kDosBadArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DosOpenFile(c.path, kShareDenyNone, handle), c.open_status);
    EXPECT_EQ(handle, 0) << "a failed open hands out no handle";
    EXPECT_EQ(DosDeleteFile(c.path), c.delete_status);
    EXPECT_EQ(DosLastError(), c.delete_status);
  }
  // A missing name in an existing directory is 102, while a missing directory is 103.
  EXPECT_EQ(DosDeleteFile(dir_.File("missing.dat")), 102);
  EXPECT_EQ(DosDeleteFile(dir_.File("plain.txt")), 0);
  EXPECT_EQ(DosFileExists(dir_.File("plain.txt")), 0);
}

TEST_F(FilesTest, AReadOnlyFileCannotBeOpenedForWriting) {
  std::string path = dir_.File("readonly.dat");
  WriteHostFile(path, "x");
  chmod(path.c_str(), 0444);
  const int status = AsOrdinaryUser(path, [&] {
    int16_t handle = 0;
    return static_cast<int>(DosOpenFile(path, kShareDenyNone, handle));
  });
  if (status == kUnreachable) GTEST_SKIP() << "an ordinary user cannot reach " << dir_.path();
  EXPECT_EQ(status, 105);
}

TEST_F(FilesTest, ReadsLeaveTheAccessTimeAlone) {
  std::string path = dir_.File("atime.dat");
  WriteHostFile(path, "0123456789");
  // An access time older than the last change: a host that keeps access times would move it on a read.
  const timespec times[2] = {{1'000'000'000, 0}, {0, UTIME_OMIT}};
  // UTIME_OMIT keeps the modification time of the write just made, which leaves the access time
  // the older of the two.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  int16_t handle = Open(path);
  char buffer[4] = {};
  int32_t count = 4;
  ASSERT_EQ(DosReadAt(handle, 2, buffer, count), 0);
  EXPECT_EQ(DosFileSize(handle), 10);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_atim.tv_sec, 1'000'000'000);
}

TEST_F(FilesTest, AFileOfAnotherOwnerStillOpens) {
  // Only a file's owner may open it without access-time updates; anyone else must still be able to open it.
  std::string path = dir_.File("shared.dat");
  WriteHostFile(path, "shared");
  chmod(path.c_str(), 0644);
  // Under root the child becomes a user who does not own the file. Otherwise it still owns the
  // file, and only the plain read-only open is tested. Results 1 and 2 tell a failed open from a
  // failed read.
  const int status = AsOrdinaryUser(path, [&] {
    int16_t handle = 0;
    if (DosOpenFileReadOnly(path, handle) != 0) return 1;
    char buffer[6] = {};
    int32_t count = 6;
    if (DosReadAt(handle, 0, buffer, count) != 0 || std::memcmp(buffer, "shared", 6) != 0) return 2;
    return 0;
  });
  if (status == kUnreachable) GTEST_SKIP() << "an ordinary user cannot reach " << dir_.path();
  EXPECT_EQ(status, 0);
}

TEST_F(FilesTest, HandleArgumentsAreChecked) {
  char byte = 0;
  int32_t count = 1;
  EXPECT_EQ(DosRead(0, &byte, count), kDosBadArgument);
  EXPECT_EQ(DosWrite(0, &byte, count), kDosBadArgument);
  count = 1;
  EXPECT_EQ(DosRead(77, &byte, count), 106);
  // A refused transfer clears the count, so a caller cannot take the requested size for bytes
  // moved.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(DosSeek(0, 0), kDosBadArgument);
  EXPECT_EQ(DosSeek(-3, 0), kDosBadArgument);
  EXPECT_EQ(DosSeek(77, 0), 6) << "seeks report DOS's own code";
  // Unlike the transfers, which call handle 0 a bad argument, a commit reports it as an invalid
  // handle.
  EXPECT_EQ(DosCommit(0), 106);
  EXPECT_EQ(DosFileSize(0), -1);
  EXPECT_EQ(DosLastError(), kDosBadArgument);
  DosCloseFile(77);  // not a handle of the table: nothing happens
}

TEST_F(FilesTest, TheOpenFileTableHoldsTwentyFiles) {
  std::string path = dir_.File("many.dat");
  for (int i = 0; i < 20; ++i)
    Open(path);
  int16_t handle = 5;
  EXPECT_EQ(DosOpenFile(path, kShareDenyNone, handle), kDosTableFull);
  EXPECT_EQ(handle, 0);
  DosCloseFile(opened_.back());
  // Dropped from the list so that TearDown does not close this number twice if the next open hands
  // it out again.
  opened_.pop_back();
  Open(path);
}

TEST_F(FilesTest, FilesStayOffTheStandardDescriptorsWhenStdinIsClosed) {
  std::string path = dir_.File("stdin-closed.dat");
  // Closing standard input happens in a child, so the test runner keeps its own.
  pid_t child = fork();
  if (child == 0) {
    close(STDIN_FILENO);
    int16_t handle = 0;
    if (DosOpenFile(path, kShareDenyNone, handle) != 0 || handle == 0) _exit(1);
    // The host gives out the lowest free descriptor, which is 0 here, so the open has to move the
    // file off it.
    if (fcntl(STDIN_FILENO, F_GETFD) != -1) _exit(2);  // descriptor 0 stays closed
    int32_t count = 2;
    if (DosWrite(handle, "ok", count) != 0) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
  std::ifstream in(path);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "ok");
}

TEST_F(FilesTest, ExistenceDiskSpaceAndTrimming) {
  WriteHostFile(dir_.File("here.txt"), "x");
  EXPECT_EQ(DosFileExists(dir_.File("here.txt")), -1);
  EXPECT_EQ(DosFileExists(dir_.path()), 0) << "a directory is not a file";
  EXPECT_EQ(DosFileExists(dir_.File("absent")), 0);
  EXPECT_EQ(DosFileExists(""), 0);
  EXPECT_EQ(DosLastError(), kDosBadArgument);

  EXPECT_GT(DosDiskFree(0), 0);
  EXPECT_GT(DosDiskFree(3), 0);
  EXPECT_EQ(DosDiskFree(1), -1);
  EXPECT_EQ(DosDiskFree(27), -1);
  EXPECT_GT(DosDiskFreeAt(dir_.path()), 0);
  EXPECT_EQ(DosDiskFreeAt(dir_.File("no/such/dir")), -1);

  struct Case {
    std::string in, out;
  };
  // Nulls are trimmed like spaces, and the input is cut to 128 characters before trimming: 126 x,
  // three spaces and z become 126 x and two spaces, then 126 x.
  for (const Case& c : {Case{"NAME  ", "NAME"}, Case{std::string("A B\0\0 ", 6), "A B"}, Case{"   ", ""},
                        Case{"", ""}, Case{std::string(128, 'x') + "yz  ", std::string(128, 'x')},
                        Case{std::string(126, 'x') + "   z", std::string(126, 'x')}}) {
    EXPECT_EQ(DosTrimRight(c.in), c.out) << c.in.size();
  }
}

TEST(HostErrorsTest, FailuresThatCannotBeProvokedHereMapAsDosWouldReportThem) {
  using dosio::HostCall;
  struct Case {
    int error;
    HostCall call;
    int16_t status;
  };
  // The status depends on the call as well as the error: EIO is 11 on a read, 10 on a write and 12
  // on an open.
  for (const Case& c :
       {Case{EROFS, HostCall::kWrite, 183}, Case{EROFS, HostCall::kOpen, 183}, Case{EIO, HostCall::kRead, 11},
        Case{EIO, HostCall::kWrite, 10}, Case{EIO, HostCall::kOpen, 12}, Case{EMFILE, HostCall::kOpen, 104},
        Case{ENFILE, HostCall::kOpen, 104}, Case{EPERM, HostCall::kDelete, 105},
        Case{EAGAIN, HostCall::kLock, 33}, Case{ENOLCK, HostCall::kLock, 36},
        Case{ENXIO, HostCall::kRead, 2}}) {
    EXPECT_EQ(dosio::HostErrorStatus(c.error, c.call), c.status) << std::strerror(c.error);
  }
}

}  // namespace

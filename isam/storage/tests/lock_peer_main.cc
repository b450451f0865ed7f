// A second process for the locking tests: it opens a database file through the DOS services layer and
// takes, tries and releases region locks on command. One command a line on stdin, one answer a line on
// stdout (the status code):
//   open PATH          open the file
//   lock OFFSET LEN    lock a region and keep it
//   try OFFSET LEN     one attempt; a granted lock is released again at once
//   unlock OFFSET LEN  release a region
//   quit               end (the DOS layer releases what is still held)
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "dosio/dosio.h"

int main() {
  DosInit();
  int16_t handle = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    int rc = -1000;
    if (command == "open") {
      std::string path;
      in >> path;
      rc = DosOpenFile(path, kShareDenyNone, handle);
    } else if (command == "lock" || command == "try" || command == "unlock") {
      int64_t offset = 0;
      int64_t length = 0;
      in >> offset >> length;
      const auto off = static_cast<int32_t>(offset);
      const auto len = static_cast<int32_t>(length);
      if (command == "unlock") {
        rc = DosUnlockRegion(handle, off, len);
      } else {
        rc = DosLockRegion(handle, off, len);
        if (command == "try" && rc == 0) DosUnlockRegion(handle, off, len);
      }
    } else if (command == "quit") {
      break;
    }
    std::cout << rc << std::endl;
  }
  DosShutdown();
  return 0;
}

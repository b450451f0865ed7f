// Prints what the drive mapping of a fresh process makes of its arguments, one line each:
//   resolve PATH           -> "<status> <host path>"
//   list PATTERN           -> "<name>" for every entry found with the attribute set 37h, then "end <status>"
//   cwd LETTER             -> "<status> <directory>"
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/drives.h"

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view command = argv[i];
    std::string argument = argv[i + 1];
    if (command == "resolve") {
      std::string host;
      int status = platform::ResolvePath(argument, host);
      std::printf("%d %s\n", status, host.c_str());
    } else if (command == "list") {
      platform::FileSearch search;
      int status = search.First(argument, 0x37);
      for (int guard = 0; status == 0 && guard < 100000; ++guard) {
        std::printf("%s\n", search.entry().name.c_str());
        status = search.Next();
      }
      std::printf("end %d\n", status);
    } else if (command == "cwd") {
      std::string directory;
      int status = platform::CurrentDirectory(argument[0] - 'A', directory);
      std::printf("%d %s\n", status, directory.c_str());
    } else {
      std::fprintf(stderr, "unknown command %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}

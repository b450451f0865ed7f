// The table of DOS file handles opened by the toolkit, and the DOS sharing rules between those opens.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kova {

// Handles 0 to 4 are the standard devices; a DOS program has 20 handles in all.
inline constexpr int16_t kFirstFileHandle = 5;
inline constexpr int16_t kHandleCount = 20;

struct OpenFile {
  int descriptor = -1;
  int16_t access = 0;  // 0 read, 1 write, 2 read and write
  int16_t share = 0;   // 0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none
  dev_t device = 0;    // identity of the file, for the sharing rules
  ino_t inode = 0;
};

// The open file of a handle, nullptr when the handle is not one of the table's open handles.
OpenFile* FindOpenFile(int16_t handle);
// A free handle for the file, or -1 when all are in use.
int16_t AddOpenFile(const OpenFile& file);
void RemoveOpenFile(int16_t handle);

// Whether a new open with `access` and `share` may join an existing open of the same file: compatibility
// mode opens go together only with each other; otherwise neither open may deny what the other does.
bool SharingAllows(const OpenFile& existing, int16_t access, int16_t share);
// True when an open of the file (device, inode) with access and share conflicts with one in the table.
bool SharingConflict(dev_t device, ino_t inode, int16_t access, int16_t share);

}  // namespace kova

// The temporary files of the screen-save stack, created safely in shared directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kova::stack_files {

// Writes a memory-image file (FDh, segment, offset, count, the bytes) at the host path: created with
// O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600. A file already there is removed first only when it is a
// regular file owned by this user (a stale save); a symbolic link or another user's file is left alone
// and the write fails. False on any failure (nothing is left behind).
bool WriteImage(const std::string& host_path, uint16_t segment, uint16_t offset,
                const std::vector<uint8_t>& bytes);

// Reads the bytes after the 7 header bytes of a file written by WriteImage: opened without following a
// symbolic link, and only when it is a regular file of this user holding exactly `count` data bytes.
bool ReadImage(const std::string& host_path, size_t count, std::vector<uint8_t>& bytes);

// Removes the file when it is a regular file of this user (never a link's target).
void Remove(const std::string& host_path);

}  // namespace kova::stack_files

// How the services turn what went wrong into FileServiceError, and the steps every call shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// The error number for a DOS error code: 2 and 18 give 53, 3 76, 4 78, 5 and 16 75, 6 52, 15 77, 17 74,
// 32 86 and 33 85 (sharing and lock violations), anything else 127.
int16_t ErrorForDosCode(int dos_code);

// The error number for a host errno value (ENOENT 53, ENOTDIR 76, EACCES 75, EROFS 70, EIO 57, ENOSPC 61,
// EMFILE 78, ...); 127 for one with no closer message.
int16_t ErrorForErrno(int error);

// Starts a file, directory or drive operation: FileServiceError := 0.
void BeginFileCall();

// Records a failure and returns false, so that a call can end with `return Fail(...)`-style code.
bool Fail(int16_t error);

// The working copy of a name: false (and 64) when it is empty or longer than 64 characters; a NUL in it
// ends the copy.
bool CopyName(std::string_view name, std::string& copy);

}  // namespace kova

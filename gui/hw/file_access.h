// Steps the file calls share: finding a named file on the host, and whole transfers over a descriptor.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// Resolves a file name of a call. True with the host path, and `exists` telling whether the file is there
// (false: the host path names where it would be created). False with FileServiceError set for a bad name
// (64), a missing directory (76) or an invalid drive (77).
bool ResolveFileName(std::string_view name, std::string& host_path, bool& exists);

// DOS attributes of an existing host file (platform rules); 0 when it cannot be examined.
uint8_t AttributesOf(const std::string& host_path);

// Reads or writes until `count` bytes have moved, the file ends or an error occurs. The count moved, or
// -1 (errno set) when an error occurred before anything moved.
ssize_t ReadFully(int descriptor, void* data, size_t count);
ssize_t WriteFully(int descriptor, const void* data, size_t count);

}  // namespace kova

// Files by DOS handle, and whole memory blocks saved to and loaded from files. Each call sets
// `FileServiceError` (dos_services.h).
//
// Handles are the DOS numbers 5 to 19 (0 to 4 are the standard devices, which these calls refuse with 52).
// The sharing modes are honoured between the opens made through FileOpen, SaveMemoryImage and
// LoadMemoryImage in this process; other processes are not asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

inline constexpr int16_t kFileAccessRead = 0;
inline constexpr int16_t kFileAccessWrite = 1;
inline constexpr int16_t kFileAccessReadWrite = 2;
inline constexpr int16_t kShareCompatibility = 0;
inline constexpr int16_t kShareDenyAll = 1;
inline constexpr int16_t kShareDenyWrite = 2;
inline constexpr int16_t kShareDenyRead = 3;
inline constexpr int16_t kShareDenyNone = 4;

// Opens an existing file; handle := its DOS handle, or -1 on failure. Access 0 read, 1 write, 2 both; share
// 0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none (others: 82). Writing is refused (75)
// for a read-only file, a conflicting open elsewhere gives 86.
void FileOpen(std::string_view name, int16_t access, int16_t share, int16_t& handle);
void FileClose(int16_t handle);

// Reads buffer.size() bytes into the buffer; fewer available: 62, the bytes read stay in the buffer.
void FileGet(int16_t handle, std::string& buffer);
// Read / write `count` bytes at a host address; a short read gives 62, a short write 61, a count of 0 83.
void FileGetFar(int16_t handle, void* address, uint16_t count);
void FilePutFar(int16_t handle, const void* address, uint16_t count);

// Moves to a byte position counted from the start (taken as unsigned 32-bit).
void FileSeek(int16_t handle, int32_t position);
// The file's size, -1 on failure; the position is kept.
int32_t FileLength(int16_t handle);
// -1 at the end of the file (or on failure), else 0; the position is kept.
int16_t FileEof(int16_t handle);

// The next text line, at most buffer.size() characters (the buffer is scratch space for the bytes read).
// A line ends at CR (the byte after it, the LF of a CR LF pair, is skipped too) or at a lone LF; a Ctrl-Z
// ending the line is dropped. Nothing left: "" and 62. No line end within buffer.size() bytes: those bytes
// and 83.
std::string FileLineInput(int16_t handle, std::string& buffer);

void FileDelete(std::string_view name);

// Memory-image file: FDh, segment (16-bit), offset (16-bit), byte count (16-bit), then the bytes.
inline constexpr size_t kMemoryImageHeaderBytes = 7;
inline constexpr uint8_t kMemoryImageSignature = 0xFD;

// Creates or truncates the file and writes the header (with the segment and offset given, which only
// label the image) and `count` bytes from `bytes`. Creating is refused with 87 for a read-only file and
// 67 when the directory does not let the file be made.
void SaveMemoryImage(std::string_view name, uint16_t segment, uint16_t offset, const void* bytes,
                     uint16_t count);
// Reads what follows the 7 header bytes (at most 65535 bytes) to `address`, which holds `capacity` bytes;
// an image larger than that is not read (83). Returns the number of bytes loaded (0 on failure).
int32_t LoadMemoryImage(std::string_view name, void* address, size_t capacity);

}  // namespace kova

// Drive, directory and listing services of the toolkit, over the stand-in PC's DOS drives (see
// docs/drives.md for how drive letters and names map to the host).
//
// Every operation here and in file_services.h sets `FileServiceError`: 0 on success, else an error number
// of error_text.h. None of them aborts or prompts; a failure gives the failure result the operation names.
// Names and patterns are DOS paths of 1 to 64 characters (anything else fails with 64, "Bad filename");
// a NUL ends a name early.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

// The outcome of the last file, directory or drive operation.
extern int16_t FileServiceError;

// The letter of the current drive as a character code (65 for A).
int16_t CurrentDrive();
// -1 when the drive whose letter is the first character (either case) exists, else 0 (also for "").
// The current drive is not changed.
int16_t DriveValid(std::string_view drive);
// "\" and the current directory of the drive of the first character ("" = the current drive): "\" for the
// root, "\GUI\DATA" below it. An invalid drive: "" and 77; a host working directory that no longer
// exists: "" and 76.
std::string CurrentDirectory(std::string_view drive);
// Free bytes on the drive ("" = the current drive), at most 2147483647; an invalid drive: 0 and 77.
int32_t DriveFreeSpace(std::string_view drive);

// Directory searches. Files are the entries found with the attribute set 27h (archive, system, hidden,
// read-only), directories those with the directory attribute found with 13h, "." and ".." left out.
// A pattern that matches nothing is not an error.
int16_t FileExists(std::string_view pattern);  // -1 or 0
int16_t FileCount(std::string_view pattern);
int16_t DirCount(std::string_view pattern);

// The listings: items[0] holds the pattern; the names found go into items[1], items[2], ... up to the end
// of the vector, each written over the element's characters and padded with blanks to its length (an
// element shorter than 12 characters stops the fill with 83). Nothing matched: 53. An empty vector: 100.
void ReadFileNames(std::vector<std::string>& items);
void ReadDirNames(std::vector<std::string>& items);

// From the BIOS equipment word at 0040:0010: floppies = bits 6-7 plus 1, printers = bits 14-15, serial
// ports = bits 9-11.
void EquipmentInfo(int16_t& floppies, int16_t& printers, int16_t& serial_ports);
void DecodeEquipmentWord(uint16_t word, int16_t& floppies, int16_t& printers, int16_t& serial_ports);

}  // namespace kova

/*
 * Turns an error number into its message by scanning a small fixed table, with one fallback text
 * for every number the table does not list.
 */
#include "gui/hw/error_text.h"

#include <array>
#include <string_view>

namespace kova {
namespace {

// The text is a view of a string literal, which lives for the whole run.
struct Message {
  uint16_t number;
  std::string_view text;
};

// Adding a message means raising the array size too. A size above the number of entries would add
// blank ones numbered 0, and DosErrorText(0) would then return an empty string.
constexpr std::array<Message, 32> kMessages{{
    {7, "Out of memory"},          {14, "Out of string space"},
    {25, "Device fault"},          {27, "Out of paper"},
    {52, "Bad file number"},       {53, "File not found"},
    {57, "Device I/O error"},      {58, "File already exists"},
    {61, "Disk is full"},          {62, "Input past end"},
    {64, "Bad filename"},          {67, "Directory is full"},
    {68, "Device unavailable"},    {70, "Write protect violation"},
    {71, "Drive not ready"},       {72, "Disk media error"},
    {73, "Network not installed"}, {74, "Rename across disks"},
    {75, "Access denied"},         {76, "Path not found"},
    {77, "Invalid drive spec"},    {78, "Too many handles"},
    {79, "Bad FAT image"},         {80, "Invalid time data"},
    {81, "Invalid date data"},     {82, "Invalid parameter"},
    {83, "Buffer too small"},      {84, "Current directory renamed"},
    {85, "Locking conflict"},      {86, "Sharing conflict"},
    {87, "Read-only conflict"},    {100, "Insufficient number of elements"},
}};

constexpr uint16_t kHighestNumber = 127;

}  // namespace

std::string DosErrorText(int16_t number) {
  // The unsigned cast sends negative numbers to the top of the range: -1 becomes 65535, is lowered
  // to 127, matches no entry and gets the fallback.
  uint16_t key = static_cast<uint16_t>(number);
  if (key > kHighestNumber) key = kHighestNumber;
  for (const Message& message : kMessages) {
    if (message.number == key) return std::string(message.text);
  }
  // 0 also ends here, so test for success before asking for a text.
  return "Undefined error";
}

}  // namespace kova

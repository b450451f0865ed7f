/*
 * Pins down two steps of error reporting with tables: DOS codes and host errno values become error
 * numbers, and error numbers become message texts. Codes with no closer equivalent, such as DOS 1
 * or ENOTSUP, become 127, which the first table shows as "Undefined error".
 */
#include "gui/hw/error_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "dos_errors.h"

namespace kova {
namespace {

TEST(DosErrorText, GivesTheMessageOfEachNumber) {
  struct Case {
    int16_t number;
    const char* text;
  } cases[] = {
      {53, "File not found"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {61, "Disk is full"},
      {75, "Access denied"},
      {87, "Read-only conflict"},
      {100, "Insufficient number of elements"},
      {0, "Undefined error"},
      {1, "Undefined error"},
      {127, "Undefined error"},
      {128, "Undefined error"},  // 128 and above count as 127
      {-1, "Undefined error"},   // 65535 unsigned
      {-32768, "Undefined error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorText(c.number), c.text) << c.number;
}

TEST(ErrorNumbers, DosCodesAndHostErrorsMapToMessages) {
  // Different sources may meet in one number: DOS codes 2 and 18 and the host's ENOENT all give
  // 53, so callers need not know where a failure arose.
  struct DosCase {
    int code;
    int16_t number;
  } dos_cases[] = {{2, 53},  {18, 53}, {3, 76},  {4, 78},   {5, 75},  {16, 75}, {6, 52},  {15, 77},
                   {17, 74}, {1, 127}, {7, 127}, {14, 127}, {32, 86}, {33, 85}, {40, 127}};
  for (const DosCase& c : dos_cases)
    EXPECT_EQ(ErrorForDosCode(c.code), c.number) << "DOS " << c.code;

  struct HostCase {
    int error;
    int16_t number;
  } host_cases[] = {{ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 75}, {EROFS, 70}, {EIO, 57},
                    {ENOSPC, 61}, {EMFILE, 78},  {EBADF, 52},  {EXDEV, 74}, {ENOTSUP, 127}};
  for (const HostCase& c : host_cases)
    EXPECT_EQ(ErrorForErrno(c.error), c.number) << "errno " << c.error;
}

}  // namespace
}  // namespace kova

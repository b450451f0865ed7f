// What a status code of the Zolva library (or of the DOS services layer under it) means, for messages.
#pragma once

#include <cstdint>
#include <string>

namespace zvtool {

// "-9 (the file's signature differs from the library's)".
std::string DescribeStatus(int16_t status);

}  // namespace zvtool

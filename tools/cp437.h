// Code page 437, the character set of the PC's ROM fonts and of the kernel's font file: the Unicode code
// point each of the 256 codes shows, and a few look-alikes for fonts that lack the first choice.
#pragma once

#include <cstdint>
#include <vector>

namespace kova::tools {

char32_t Cp437ToUnicode(uint8_t code);

// Code points that draw acceptably in place of the first choice (for example U+03B2 for U+00DF), in order.
std::vector<char32_t> Cp437Alternatives(uint8_t code);

}  // namespace kova::tools

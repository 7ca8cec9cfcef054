#pragma once

#include <string_view>

namespace nightjob {

// The glyph that the console shows for a byte, in UTF-8: code page 437,
// with the zero byte as a blank cell. Each glyph takes one character cell.
std::string_view cp437Glyph(unsigned char byte);

}  // namespace nightjob

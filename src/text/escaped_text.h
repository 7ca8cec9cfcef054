#pragma once

#include <string>
#include <string_view>

namespace nightjob {

// A text as a line of the program's own shows it: bytes 20 to 7E as they
// are, except a backslash, written \\, and every other byte as \xHH, so
// that no byte of a stored name can act on a terminal.
std::string escapedText(std::string_view text);

}  // namespace nightjob

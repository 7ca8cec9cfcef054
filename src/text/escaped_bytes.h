#pragma once

#include <string>
#include <string_view>

namespace nightjob {

// Bytes as plain printable ASCII for a line the operator reads: a backslash
// as "\\", every byte outside 20-7E as "\xHH" with two uppercase hex
// digits ("\x1B", "\x00"), every other byte as itself. No byte of the data
// can then reach a terminal as a control or end the line early.
std::string escapedBytes(std::string_view bytes);

}  // namespace nightjob

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nightjob {

// Bytes as plain printable ASCII for a line the operator reads: a backslash
// as "\\", every byte outside 20-7E as "\xHH" with two uppercase hex
// digits ("\x1B", "\x00"), every other byte as itself. No byte of the data
// can then reach a terminal as a control or end the line early.
std::string escapedBytes(std::string_view bytes);

// Bytes as the game shows them, for a terminal whose locale is UTF-8: each
// byte from 80 to FF as its code page 437 glyph in UTF-8, every other byte
// as escapedBytes writes it, so that a byte that would be a control (00-1F,
// 7F) is still "\xHH" and a backslash "\\".
std::string glyphsOrEscapes(std::string_view bytes);

// Bytes for a console that draws a byte from 80 to FF as its glyph
// itself: a backslash as "\\", a control byte (00-1F, 7F) as "\xHH",
// every other byte as it is.
std::string escapedControls(std::string_view bytes);

// The columns that a terminal gives a text written by escapedBytes or
// glyphsOrEscapes: one for each character of its UTF-8.
std::size_t shownWidth(std::string_view text);

}  // namespace nightjob

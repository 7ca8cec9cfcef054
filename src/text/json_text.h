#pragma once

#include <string>
#include <string_view>

namespace nightjob {

// A JSON string, quotes included, of bytes as the game holds them: each
// byte as its code page 437 character in UTF-8 (the glyphs for 01-1F and
// 7F, U+0000 for a zero byte), the quotation mark and the backslash
// escaped. The 256 byte values give 256 different characters, so a reader
// can map the text back to the very bytes.
std::string jsonGlyphString(std::string_view bytes);

// A JSON string, quotes included, of a text of the system such as a path:
// its UTF-8 as it is, a control character escaped, and each byte that is
// not part of well-formed UTF-8 as U+FFFD, so the document stays valid.
std::string jsonUtf8String(std::string_view text);

// A JSON number: the shortest decimal that reads back as the same float.
std::string jsonNumber(float value);

}  // namespace nightjob

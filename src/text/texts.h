#pragma once

#include <span>
#include <string>
#include <string_view>

#include "failure/run_failure.h"

namespace nightjob {

// A text is a string of 0 to 32,767 bytes of any value, compared bytewise.
using Text = std::string;
inline constexpr long kLongestText = 32767;

// The first n characters; "Illegal function call" for n < 0.
Text firstCharacters(std::string_view text, long n, const CallSite& site = CallSite::current());

// The last n characters; "Illegal function call" for n < 0.
Text lastCharacters(std::string_view text, long n, const CallSite& site = CallSite::current());

// At most n characters from position p (counting from 1); empty beyond the
// end. "Illegal function call" for p < 1 or n < 0.
Text middlePiece(std::string_view text, long p, long n, const CallSite& site = CallSite::current());

// The first text followed by the second; "Illegal function call" when the
// result would be longer than 32,767 bytes.
Text join(std::string_view first, std::string_view second, const CallSite& site = CallSite::current());

// A one-byte text of that code; "Illegal function call" above 255.
Text characterOf(long code, const CallSite& site = CallSite::current());

// All bytes of a fixed-length field, as stored.
Text fieldAsText(std::span<const char> field);

// Fills a fixed-length field: cut on the right, or padded with blanks.
void textIntoField(std::string_view text, std::span<char> field);

}  // namespace nightjob

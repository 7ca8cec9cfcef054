/*
 * Builds the escaped line byte by byte, testing the backslash before the printable range so that a
 * literal \x07 in the text stays distinct from an escaped byte.
 */
#include "text/escaped_text.h"

namespace nightjob {

std::string escapedText(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    }
  }
  return shown;
}

}  // namespace nightjob

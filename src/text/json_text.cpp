#include "text/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "text/cp437.h"

namespace nightjob {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Appends a character below U+0080, escaped where JSON asks it.
void appendAscii(std::string& out, char c) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  auto code = static_cast<unsigned char>(c);
  if (c == '"' || c == '\\') {
    out += '\\';
    out += c;
  } else if (code < 0x20 || code == 0x7F) {
    out += "\\u00";
    out += kHexDigits[code >> 4];
    out += kHexDigits[code & 0xF];
  } else {
    out += c;
  }
}

// The length of the well-formed UTF-8 sequence that begins `text`, or 0:
// no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = at(0);
  // A continuation byte, 80 to BF, cannot lead a sequence and gets length 0.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // The size test comes before any later byte is read, so a sequence cut off by the end of the
  // text is refused.
  if (length == 0 || lead > 0xF4 || lead == 0xC0 || lead == 0xC1 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
  }
  unsigned char second = at(1);
  // The second byte settles the remaining cases: ED A0 would begin the surrogate U+D800, and F4 90
  // would begin U+110000.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string jsonGlyphString(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // Handled before the glyph lookup, which would give a blank cell and hide the zero.
    if (byte == 0) {
      out += "\\u0000";
    } else if (byte >= 0x20 && byte < 0x7F) {
      appendAscii(out, c);
    } else {
      out += cp437Glyph(byte);
    }
  }
  return out + "\"";
}

std::string jsonUtf8String(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      appendAscii(out, text[at++]);
    } else if (std::size_t length = utf8SequenceLength(text.substr(at))) {
      out += text.substr(at, length);
      at += length;
    } else {
      out += kReplacement;
      // Only one byte is passed over, so E2 41 gives U+FFFD and then A.
      ++at;
    }
  }
  return out + "\"";
}

std::string jsonNumber(float value) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  std::array<char, 32> digits{};
  std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), written.ptr);
}

}  // namespace nightjob

#include "text/escaped_bytes.h"

#include <algorithm>

#include "text/cp437.h"

namespace nightjob {
namespace {

// Each byte from 80 to FF as `high` gives it, every other as escapedBytes.
template <typename High>
std::string escapedBelow80(std::string_view bytes, High high) {
  std::string shown;
  shown.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    shown += byte >= 0x80 ? high(byte) : escapedBytes(bytes.substr(at, 1));
  }
  return shown;
}

}  // namespace

std::string escapedBytes(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // Tested before the printable range, which includes the backslash; otherwise the four
    // characters \x1B in the data would look like an escaped byte.
    if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kHexDigits[byte >> 4];
      escaped += kHexDigits[byte & 0xF];
    }
  }
  return escaped;
}

std::string glyphsOrEscapes(std::string_view bytes) {
  return escapedBelow80(bytes, [](unsigned char byte) { return std::string(cp437Glyph(byte)); });
}

std::string escapedControls(std::string_view bytes) {
  return escapedBelow80(bytes, [](unsigned char byte) { return std::string(1, static_cast<char>(byte)); });
}

// The glyph for 0x80, bytes C3 87, counts as one column; the escape \x1B counts as four.
std::size_t shownWidth(std::string_view text) {
  // Every byte but a UTF-8 continuation byte begins a character.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace nightjob

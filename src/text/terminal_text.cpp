#include "text/terminal_text.h"

#include <cstddef>

#include "text/cp437.h"
#include "text/escaped_bytes.h"

namespace nightjob {
namespace {

// The bytes a well-formed UTF-8 character that starts with `lead` takes,
// and the range its second byte must be in; 0 for a byte that starts none.
struct Lead {
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead leadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2};
  if (byte == 0xE0) return {3, 0xA0};
  if (byte == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (byte >= 0xE1 && byte <= 0xEF) return {3};
  if (byte == 0xF0) return {4, 0x90};
  if (byte >= 0xF1 && byte <= 0xF3) return {4};
  if (byte == 0xF4) return {4, 0x80, 0x8F};  // nothing beyond U+10FFFF
  return {};
}

bool passesAsItself(unsigned char byte) {
  return (byte >= 0x20 && byte <= 0x7E) || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t';
}

}  // namespace

void TerminalText::drawByte(unsigned char byte, std::string& out) const {
  if (controls_ == Controls::Escaped) {
    const char data = static_cast<char>(byte);
    out += escapedBytes(std::string_view(&data, 1));
  } else if (utf8_) {
    out += cp437Glyph(byte);
  } else {
    out += byte == 0 ? ' ' : '?';
  }
}

std::string TerminalText::shown(std::string_view bytes) {
  std::string text = held_ + std::string(bytes);
  held_.clear();
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (passesAsItself(byte)) {
      if (byte == '\\' && controls_ == Controls::Escaped) {
        out += "\\\\";
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    Lead lead = utf8_ ? leadOf(byte) : Lead{};
    std::size_t valid = lead.length == 0 ? 0 : 1;
    while (valid > 0 && valid < lead.length && at + valid < text.size()) {
      auto next = static_cast<unsigned char>(text[at + valid]);
      unsigned char low = valid == 1 ? lead.low : 0x80;
      unsigned char high = valid == 1 ? lead.high : 0xBF;
      if (next < low || next > high) break;
      ++valid;
    }
    if (valid > 0 && valid < lead.length && at + valid == text.size()) {
      // Cut short by the end of these bytes: the next ones may complete it.
      held_ = text.substr(at);
      break;
    }
    bool whole = valid > 0 && valid == lead.length;
    // U+0080 to U+009F are the C1 controls.
    bool control = whole && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (whole && !control) {
      out.append(text, at, valid);
      at += valid;
    } else {
      drawByte(byte, out);
      ++at;
    }
  }
  return out;
}

std::string TerminalText::ended() {
  std::string out;
  for (char byte : held_) drawByte(static_cast<unsigned char>(byte), out);
  held_.clear();
  return out;
}

}  // namespace nightjob

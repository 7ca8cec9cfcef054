#pragma once

#include <string>
#include <string_view>

namespace nightjob {

// Text of another program made safe for a terminal: CR, LF, BS and TAB
// pass, and so do the printable ASCII bytes and, in a UTF-8 locale, every
// well-formed UTF-8 character from U+00A0 up. Every other byte, which could
// be or begin a control, is drawn as the screen draws a data byte (its code
// page 437 glyph in a UTF-8 locale, else `?`, a zero byte as a blank), or,
// for a stream that a terminal may show later (a log), written as "\xHH",
// and a backslash then as "\\", so no such text can pass for another.
class TerminalText {
 public:
  enum class Controls { Drawn, Escaped };
  TerminalText(bool utf8, Controls controls) : utf8_(utf8), controls_(controls) {}

  // The bytes as the terminal is to get them. The start of a character
  // that the next bytes may complete is held back for them.
  std::string shown(std::string_view bytes);

  // What was held back, drawn byte by byte: nothing more is coming.
  std::string ended();

 private:
  void drawByte(unsigned char byte, std::string& out) const;

  bool utf8_;
  Controls controls_;
  std::string held_;
};

}  // namespace nightjob

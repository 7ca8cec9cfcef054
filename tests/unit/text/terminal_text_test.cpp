#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace nightjob {
namespace {

using namespace std::string_literals;

struct Case {
  std::string bytes;
  std::string utf8;   // as shown in a UTF-8 locale
  std::string other;  // as shown in any other locale
};

TEST(TerminalText, OnlyTextReachesTheTerminal) {
  const Case cases[] = {
      // Line ends, backspace and tab act; printable ASCII stays.
      {"a\r\nb\bc\td~"s, "a\r\nb\bc\td~", "a\r\nb\bc\td~"},
      // Every other C0 control, DEL and a zero byte are drawn.
      {"\x1b[2J\x07\x0e\x7f\x00"s, "\u2190[2J\u2022\u266b\u2302 ", "?[2J??? "},
      // Well-formed UTF-8 from U+00A0 up stays, to U+10FFFF.
      {"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"s,
       "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "???????????????"},
      // C1 controls, as UTF-8 and as single bytes, are drawn.
      {"\xc2\x9b\xc2\x80\x9b\x90"s, "\u252c\u00a2\u252c\u00c7\u00a2\u00c9", "??????"},
      // Ill-formed: an overlong form, a surrogate, beyond U+10FFFF, a lone
      // continuation, a lead byte followed by another.
      {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xbf\xe2\x41"s,
       "\u2514\u00bb\u03c6\u00e1\u00c7\u2320\u00c9\u00c7\u00c7\u2510\u0393A", "???????????A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    TerminalText utf8(true, TerminalText::Controls::Drawn);
    EXPECT_EQ(utf8.shown(c.bytes) + utf8.ended(), c.utf8);
    TerminalText other(false, TerminalText::Controls::Drawn);
    EXPECT_EQ(other.shown(c.bytes) + other.ended(), c.other);
  }
}

TEST(TerminalText, ACharacterCutByTheEndOfAReadIsCompletedByTheNext) {
  TerminalText text(true, TerminalText::Controls::Drawn);
  EXPECT_EQ(text.shown("x\xe2\x82"), "x");
  EXPECT_EQ(text.shown("\xac y"), "\u20ac y");
  // A C1 control stays a control across the cut.
  EXPECT_EQ(text.shown("\xc2"), "");
  EXPECT_EQ(text.shown("\x9b"), "\u252c\u00a2");
  // What no byte completes is drawn at the end.
  EXPECT_EQ(text.shown("\xf0\x9f"), "");
  EXPECT_EQ(text.ended(), "\u2261\u0192");
  EXPECT_EQ(text.ended(), "");
}

TEST(TerminalText, ForAStreamThatIsNoTerminalTheDrawnBytesAreEscaped) {
  const Case cases[] = {
      {"a\r\nb\bc\td~"s, "a\r\nb\bc\td~", "a\r\nb\bc\td~"},
      // A backslash is doubled, so "\x1B" written by the program stays text.
      {"\\x1B\x1b[2J\x7f\x00"s, "\\\\x1B\\x1B[2J\\x7F\\x00", "\\\\x1B\\x1B[2J\\x7F\\x00"},
      {"\xc3\xa9\xc2\x9b\x9b\xc0\xaf"s, "\xc3\xa9\\xC2\\x9B\\x9B\\xC0\\xAF", "\\xC3\\xA9\\xC2\\x9B\\x9B\\xC0\\xAF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    TerminalText utf8(true, TerminalText::Controls::Escaped);
    EXPECT_EQ(utf8.shown(c.bytes) + utf8.ended(), c.utf8);
    TerminalText other(false, TerminalText::Controls::Escaped);
    EXPECT_EQ(other.shown(c.bytes) + other.ended(), c.other);
  }
  // A character the end cuts short is escaped byte by byte.
  TerminalText text(true, TerminalText::Controls::Escaped);
  EXPECT_EQ(text.shown("x\xe2\x82"), "x");
  EXPECT_EQ(text.ended(), "\\xE2\\x82");
}

}  // namespace
}  // namespace nightjob

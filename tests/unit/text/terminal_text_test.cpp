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
    TerminalText utf8(true);
    EXPECT_EQ(utf8.shown(c.bytes) + utf8.ended(), c.utf8);
    TerminalText other(false);
    EXPECT_EQ(other.shown(c.bytes) + other.ended(), c.other);
  }
}

TEST(TerminalText, ACharacterCutByTheEndOfAReadIsCompletedByTheNext) {
  TerminalText text(true);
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

}  // namespace
}  // namespace nightjob

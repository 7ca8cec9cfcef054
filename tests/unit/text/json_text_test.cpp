// JSON strings and numbers: a path's UTF-8 kept and anything that is not
// UTF-8 replaced, so the document stays valid; numbers read back as the
// same float.
#include "text/json_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace nightjob {
namespace {

TEST(JsonText, APathKeepsItsUtf8AndReplacesWhatIsNotUtf8) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  for (const Case& c : {
           Case{"/srv/maze", "\"/srv/maze\""},
           Case{"/srv/j\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80",
                "\"/srv/j\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80\""},
           Case{"a\"b\\c", "\"a\\\"b\\\\c\""},
           Case{std::string_view("\x01\n\x7F\0", 4), "\"\\u0001\\u000a\\u007f\\u0000\""},
           // A Latin-1 byte, a lone continuation byte, a cut sequence, an
           // overlong form, a surrogate and a lead byte above U+10FFFF.
           Case{"\xFC|\x80|\xE2\x82|\xC0\xAF|\xED\xA0\x80|\xF5\x80\x80\x80",
                "\"\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|"
                "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
       }) {
    EXPECT_EQ(jsonUtf8String(c.text), c.json) << c.text;
  }
}

TEST(JsonText, GameBytesAreTheirGlyphsWithTheQuoteAndBackslashEscaped) {
  EXPECT_EQ(jsonGlyphString(std::string_view("\0\x01\x7F\"\\\x81\xFF", 7)),
            "\"\\u0000\xE2\x98\xBA\xE2\x8C\x82\\\"\\\\\xC3\xBC\xC2\xA0\"");
}

TEST(JsonText, NumbersAreTheShortestDecimalsThatReadBackAsTheSameFloat) {
  for (float value : {0.0f, -0.0f, 30.0f, 10.5f, -13.0f, 728587.0f, 0.1f, 1e20f, -3.4e38f, 1e-40f}) {
    std::string text = jsonNumber(value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    EXPECT_EQ(text.find_first_not_of("-0123456789.e+"), std::string::npos) << text;
  }
  EXPECT_EQ(jsonNumber(30.0f), "30");
  EXPECT_EQ(jsonNumber(10.5f), "10.5");
  EXPECT_EQ(jsonNumber(std::numeric_limits<float>::infinity()), "null");
}

}  // namespace
}  // namespace nightjob

/*
 * Pins the exact text printForm gives a float, and the shorter texts of numberText and slotText.
 * Tables cover the choice between plain and exponent notation, rounding to seven digits and the
 * neighbours of powers of ten, and a sweep compares whole numbers with std::to_string.
 */
#include "text/number_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/leading_number.h"

namespace nightjob {
namespace {

// A fraction stays plain while seven decimal places can hold it: 1e-7 is .0000001, but 1.5e-7
// would need eight places and gets an exponent. Negative zero prints without a minus sign.
TEST(PrintForm, WritesSignDigitsAndTrailingBlank) {
  struct Case {
    float value;
    const char* form;
  } cases[] = {
      {7, " 7 "},
      {42, " 42 "},
      {100, " 100 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {398, " 398 "},
      {-40, "-40 "},
      {728619, " 728619 "},
      {2.5f, " 2.5 "},
      {0.25f, " .25 "},
      {-0.5f, "-.5 "},
      {-0.25f, "-.25 "},
      {12345678, " 1.234568E+07 "},
      {-12345678, "-1.234568E+07 "},
      {10000000, " 1E+07 "},
      {16777215, " 1.677722E+07 "},
      {9999999, " 9999999 "},
      {-9999999, "-9999999 "},
      {1000000, " 1000000 "},
      {0.1f, " .1 "},
      {0.3f, " .3 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {1.5e-7f, " 1.5E-07 "},
      {1e38f, " 1E+38 "},
      {FLT_MAX, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
      {FLT_MIN, " 1.175494E-38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45 "},
  };
  for (const Case& c : cases) EXPECT_EQ(printForm(c.value), c.form) << c.value;
}

// Rounding half to even would turn 1234566.5 into 1234566, so that case sets the rule apart;
// 1234567.5 goes to 1234568 either way.
TEST(PrintForm, EighthDigitOfTheExactValueDecides) {
  struct Case {
    float value;
    const char* form;
  } cases[] = {
      // Exactly 0.00999999977648258...: the carry runs through the 9s.
      {0.01f, " .01 "},
      // 1.00002646446...: rounding to 8 digits first would give 1.000027.
      {1.0000264644622803f, " 1.000026 "},
      // Exact halves on the 8th digit go up, whatever the 7th.
      {1234566.5f, " 1234567 "},
      {1234567.5f, " 1234568 "},
      {123456.75f, " 123456.8 "},
      {-1234566.5f, "-1234567 "},
  };
  for (const Case& c : cases) EXPECT_EQ(printForm(c.value), c.form) << c.value;
}

// The float below 0.1 is about 0.099999994. Its seven nines would take eight decimal places in
// plain notation, hence the exponent, while the float below 1 needs only seven.
TEST(PrintForm, ValuesJustBelowPowersOfTen) {
  struct Case {
    float value;
    const char* form;
  } cases[] = {
      {std::nextafter(1e7f, 0.0f), " 9999999 "},
      {9999999.5f, " 1E+07 "},  // not a single: it is stored as 10,000,000
      {std::nextafter(1e6f, 0.0f), " 999999.9 "},
      {std::nextafter(100.0f, 0.0f), " 99.99999 "},
      {std::nextafter(10.0f, 0.0f), " 9.999999 "},
      {std::nextafter(1.0f, 0.0f), " .9999999 "},
      // Seven nines with e = -8 no longer fit plain notation.
      {std::nextafter(0.1f, 0.0f), " 9.999999E-02 "},
      {std::nextafter(0.01f, 0.0f), " 9.999999E-03 "},
      {std::nextafter(0.001f, 0.0f), " 9.999999E-04 "},
      {std::nextafter(1e-7f, 0.0f), " 9.999999E-08 "},
      {-std::nextafter(1.0f, 0.0f), "-.9999999 "},
  };
  for (const Case& c : cases) EXPECT_EQ(printForm(c.value), c.form) << c.value;
}

TEST(PrintForm, WholeNumbersUpToSevenDigitsArePlain) {
  // A failed ASSERT_EQ returns from this lambda only, so the loops carry on with the next number.
  auto expectPlain = [](long i) {
    std::string expected = (i < 0 ? "-" : " ") + std::to_string(std::labs(i)) + " ";
    ASSERT_EQ(printForm(static_cast<float>(i)), expected);
  };
  // The step of 7 shares no factor with 10, so the last digit runs through all ten values.
  for (long i = -9'999'999; i <= 9'999'999; i += 7) expectPlain(i);
  for (long power = 10; power <= 10'000'000; power *= 10) {
    // Near each power every number is tried, where the digit count changes; std::max keeps the
    // start from going below 0 for 10 and 100.
    for (long i = std::max(power - 1000, 0L); i < power + 1000 && i <= 9'999'999; ++i) {
      expectPlain(i);
      expectPlain(-i);
    }
  }
  // These have eight digits: a last digit of 1 or 2 is dropped, and 6 carries into the seventh.
  EXPECT_EQ(printForm(10'000'001), " 1E+07 ");
  EXPECT_EQ(printForm(10'000'002), " 1E+07 ");
  EXPECT_EQ(printForm(10'000'006), " 1.000001E+07 ");
}

TEST(NumberText, DropsTheTrailingBlank) {
  EXPECT_EQ(numberText(7), " 7");
  EXPECT_EQ(numberText(-40), "-40");
  EXPECT_EQ(numberText(0), " 0");
}

// Here the place of the sign goes too, whereas numberText keeps its leading blank.
TEST(SlotText, HasNoBlankAroundTheDigits) {
  EXPECT_EQ(slotText(7), "7");
  EXPECT_EQ(slotText(1), "1");
  EXPECT_EQ(slotText(50), "50");
}

}  // namespace
}  // namespace nightjob

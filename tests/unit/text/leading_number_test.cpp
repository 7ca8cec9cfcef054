/*
 * Checks how a number is read from the start of a text, how a double is narrowed to a float, and
 * whether a text holds a digit. The tables of accepted texts go through expectValues, which
 * compares doubles exactly. Inputs that must be refused are called inside a try block, and the
 * number of the RunFailure they throw is compared.
 */
#include "text/leading_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace nightjob {
namespace {

using namespace std::string_literals;

// The text is a std::string so that a case can hold zero bytes, written with the s suffix; a plain
// literal would end at the first one.
struct ValueCase {
  std::string text;
  double value;
};

void expectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    EXPECT_EQ(leadingNumberValue(c.text), c.value) << '"' << c.text << '"';
  }
}

// Blanks, tabs and line ends are passed over even between digits, so "4\r\n2\t0" reads as 420,
// while a comma, a zero byte or a second point ends the number. An exponent mark without digits is
// dropped, so "1E+" is 1. Too small a value becomes 0 without a failure, as 1E-400 does.
TEST(LeadingNumberValue, DecimalForm) {
  expectValues({
      {"", 0},
      {std::string(10, '\0'), 0},
      {"None", 0},
      {"- 5", -5},
      {"1 2 3", 123},
      {"12E", 12},
      {"02-19-1996", 2},
      {"19", 19},
      {"1996", 1996},
      {"96", 96},
      {" \t\n42", 42},
      {"\r42", 42},
      {"4\r\n2\t0", 420},
      {"+7", 7},
      {"-", 0},
      {".", 0},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"1.2.3", 1.2},
      {"2.5E+3", 2500},
      {"1e3", 1000},
      {"1D3", 1000},
      {"1d-2", 0.01},
      {"1 E - 2", 0.01},
      {"1E+", 1},
      {"1Ex", 1},
      {"E5", 0},
      {".E5", 0},
      {"-E5", 0},
      {"--5", 0},
      {"+-5", 0},
      {"1,5", 1},
      {"$5", 0},
      {"1\0"s
       "5",
       1},
      {"\0"s
       "5",
       0},
      {"0.1", 0.1},
      {"1E-400", 0},
      {"0E999999", 0},
      {"4.9E-324", 4.9E-324},
      {"1.797693134862315E308", 1.797693134862315E308},
  });
}

// 9007199254740993.001 has 19 digits. The first 18 give 9007199254740993.00, midway between the
// doubles ending in 992 and 994, and the tie goes to the even 992.
TEST(LeadingNumberValue, KeepsEighteenSignificantDigits) {
  expectValues({
      {"000000000000000000000012", 12},
      // The 18 digits end exactly halfway between two doubles; the digit
      // after them would have tipped the rounding upwards.
      {"9007199254740993.001", 9007199254740992.0},
      // Later digits before the point count as zeros.
      {"1234567890123456789012", 123456789012345678e4},
      {"123456789012345678999.9", 123456789012345678e3},
  });
  // Proves that the case above can tell the difference: strtod uses the 19th digit too and lands
  // on another double.
  EXPECT_NE(9007199254740992.0, std::strtod("9007199254740993.001", nullptr));
}

// With "5" and 254 blanks the 3 is character 256 and is not seen; with 253 blanks it is character
// 255, giving 53. Of 300 ones 255 are examined, 18 kept, and the other 237 become the exponent.
TEST(LeadingNumberValue, ExaminesOnlyTheFirst255CharactersAfterLeadingBlanks) {
  expectValues({
      {"   " + std::string(254, '0') + "7", 7},
      {std::string(255, '0') + "7", 0},
      {"5" + std::string(254, ' ') + "3", 5},
      {"5" + std::string(253, ' ') + "3", 53},
      // A carriage return is not skipped before the window starts.
      {std::string(255, '\r') + "7", 0},
      {std::string(300, '1'), 111111111111111111e237},
      // A type mark beyond the window is never looked at.
      {"1." + std::string(253, '1') + "%", 1.11111111111111111},
  });
}

// Without a mark, a value that fits 16 bits is taken as signed: &HFFFF is 65535 - 65536 = -1,
// while &H10000 stays 65536. A closing & asks for 32 bits, so &HFFFF& is 65535. A minus sign after
// the H prevents the wrap, and &H-FFFF is -65535.
TEST(LeadingNumberValue, RadixForm) {
  expectValues({
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"  &H10", 16},
      {"&HFFFF", -1},
      {"&HFFFF&", 65535},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&HFFFFFFFF&", -1},
      {"&H80000000", -2147483648.0},
      {"&O177777", -1},
      {"&H0000000000FF", 255},
      {"&H-10", -16},
      {"&H+10", 16},
      {"&-10", -8},
      {"&H-FFFF", -65535},
      {"&H", 0},
      {"&", 0},
      {"&8", 0},
      {"&H 1", 0},
      {"&H1G", 1},
      {"&HFFFF%", -1},
      {"&HFFFF!", -1},
      // A carriage return ends the skipping, so this is a decimal form.
      {"\r&H10", 0},
  });
}

// The limits of the % and & marks are accepted here; the next whole number beyond each limit is in
// the table of failures below.
TEST(LeadingNumberValue, TypeMarks) {
  expectValues({
      {"5!", 5},
      {"5#", 5},
      {"1.5!", 1.5},
      {"1E3#", 1000},
      {"5%", 5},
      {"5 %", 5},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"1\0"s
       "%",
       1},
  });
}

// A % or & mark refuses a point or an exponent even when the value is whole, as in 1E2% and 1.0&.
// 1.7976931348623157E308 overflows although strtod reads it as DBL_MAX; DecimalForm accepts the
// same number with one digit fewer.
TEST(LeadingNumberValue, FailsOnTypeMismatchAndOverflow) {
  struct Case {
    std::string text;
    FailureNumber failure;
  } cases[] = {
      {"1.5%", FailureNumber::TypeMismatch},
      {"1.5 %", FailureNumber::TypeMismatch},
      {"1E2%", FailureNumber::TypeMismatch},
      {"32768%", FailureNumber::TypeMismatch},
      {"-32769%", FailureNumber::TypeMismatch},
      {"1.0&", FailureNumber::TypeMismatch},
      {"2147483648&", FailureNumber::TypeMismatch},
      {"-2147483649&", FailureNumber::TypeMismatch},
      {"&H10000%", FailureNumber::TypeMismatch},
      {"1E309", FailureNumber::Overflow},
      {"-1E309", FailureNumber::Overflow},
      {"1.7976931348623157E308", FailureNumber::Overflow},
      {"1E99999999999999999999", FailureNumber::Overflow},
      {"&H100000000", FailureNumber::Overflow},
      {"&O77777777777", FailureNumber::Overflow},
  };
  for (const Case& c : cases) {
    try {
      leadingNumberValue(c.text);
      // Without this line a case that throws nothing would pass unnoticed.
      ADD_FAILURE() << '"' << c.text << "\" raised nothing";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number(), c.failure) << '"' << c.text << '"';
    }
  }
}

TEST(StoreSingle, RoundsToNearestAndOverflowsBeyondTheSingleRange) {
  // This is 2^128 - 2^103, midway between FLT_MAX and 2^128. A tie would round up out of range, so
  // it must overflow, while the next double towards zero still gives FLT_MAX.
  constexpr double kHalfwayPastLargest = 0x1.ffffffp127;
  EXPECT_EQ(storeSingle(0.1), 0.1f);
  EXPECT_EQ(storeSingle(-2.5), -2.5f);
  EXPECT_EQ(storeSingle(1e-50), 0.0f);
  EXPECT_EQ(storeSingle(FLT_MAX), FLT_MAX);
  EXPECT_EQ(storeSingle(std::nextafter(kHalfwayPastLargest, 0.0)), FLT_MAX);
  EXPECT_EQ(storeSingle(-std::nextafter(kHalfwayPastLargest, 0.0)), -FLT_MAX);
  // As a double this is slightly above FLT_MAX but below the midpoint, so it rounds back;
  // 3.4028236e38 in the loop below lies past the midpoint.
  EXPECT_EQ(storeSingle(leadingNumberValue("3.4028235E38")), FLT_MAX);
  for (double value : {kHalfwayPastLargest, -kHalfwayPastLargest, 1e39, 3.4028236e38, DBL_MAX}) {
    try {
      storeSingle(value);
      ADD_FAILURE() << value << " raised nothing";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::Overflow) << value;
    }
  }
}

// A limit without any digit reads as 0 and is refused; whatever holds one
// is a number, though it may read as 0 too.
TEST(HoldsADigit, DecimalDigitsAnywhereAndTheDigitsOfTheHexadecimalForm) {
  struct Case {
    std::string text;
    bool digit;
  };
  // Letters count as digits only directly after &H and an optional sign: "&Hc" holds one, but "E"
  // does not, nor does "&Hxyzc", where x comes first. Decimal digits count even after other
  // letters, as in "x1".
  const Case cases[] = {
      {"", false},    {"thirty", false}, {"-", false},      {"+", false},   {".", false},       {"E", false},
      {" \t", false}, {"&H", false},     {"&Hxyzc", false}, {"&H-", false}, {"&O", false},      {"30", true},
      {"0", true},    {"-5", true},      {"3O", true},      {"x1", true},   {"&HFF", true},     {"&h-a", true},
      {" &Hc", true}, {"&O7", true},     {"&17", true},     {"\n9", true},  {"thirty%", false},
  };
  for (const Case& c : cases) EXPECT_EQ(holdsADigit(c.text), c.digit) << c.text;
}

}  // namespace
}  // namespace nightjob

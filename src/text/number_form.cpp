#include "text/number_form.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace nightjob {
namespace {

constexpr int kSignificantDigits = 7;

// |v| rounded to 7 significant digits: `digits` (1 to 7, no trailing zero)
// times ten to the power `exponent`.
struct RoundedDecimal {
  std::string digits;
  int exponent = 0;
};

// Rounds on the 8th significant digit of the value's exact decimal
// expansion. A float has at most 112 significant decimal digits, so the
// double's scientific form with 111 digits after the point is exact and no
// earlier rounding can carry into the digit that decides.
RoundedDecimal roundedDecimal(float magnitude) {
  char exact[160];
  std::to_chars_result written =
      std::to_chars(exact, exact + sizeof exact, static_cast<double>(magnitude), std::chars_format::scientific, 111);
  std::string_view text(exact, static_cast<std::size_t>(written.ptr - exact));
  std::size_t mark = text.find('e');
  int power = 0;
  std::string_view exponent = text.substr(mark + (text[mark + 1] == '+' ? 2 : 1));
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);

  // The leading digit, then the digits after the point.
  std::string digits;
  digits += text[0];
  digits += text.substr(2, kSignificantDigits - 1);
  if (text[1 + kSignificantDigits] >= '5') {
    std::size_t at = digits.size() - 1;
    while (true) {
      if (digits[at] != '9') {
        ++digits[at];
        break;
      }
      digits[at] = '0';
      if (at == 0) {
        digits.insert(digits.begin(), '1');
        ++power;
        break;
      }
      --at;
    }
  }
  digits.resize(kSignificantDigits);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return RoundedDecimal{digits, power - static_cast<int>(digits.size()) + 1};
}

std::string plainOrExponentDigits(float magnitude) {
  if (magnitude == 0) return "0";
  RoundedDecimal rounded = roundedDecimal(magnitude);
  const std::string& d = rounded.digits;
  int n = static_cast<int>(d.size());
  int e = rounded.exponent;
  if (e >= -7 && n + e <= kSignificantDigits) {
    if (e >= 0) return d + std::string(static_cast<std::size_t>(e), '0');
    int whole = n + e;  // digits before the point
    if (whole > 0)
      return d.substr(0, static_cast<std::size_t>(whole)) + "." + d.substr(static_cast<std::size_t>(whole));
    return "." + std::string(static_cast<std::size_t>(-whole), '0') + d;
  }
  int x = e + n - 1;
  std::string out(1, d[0]);
  if (n > 1) out += "." + d.substr(1);
  out += x < 0 ? "E-" : "E+";
  int size = std::abs(x);
  out += static_cast<char>('0' + size / 10);
  out += static_cast<char>('0' + size % 10);
  return out;
}

}  // namespace

std::string printForm(float value) { return numberText(value) + " "; }

std::string numberText(float value) {
  bool negative = value < 0;
  return (negative ? "-" : " ") + plainOrExponentDigits(std::fabs(value));
}

std::string slotText(float slotNumber) { return numberText(slotNumber).substr(1); }

}  // namespace nightjob

#include "text/leading_number.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace nightjob {
namespace {

constexpr std::size_t kWindow = 255;
constexpr int kMantissaDigits = 18;
// Exponent digits stop counting here, far beyond any double's range.
constexpr long kExponentClamp = 100000;
// The reason an overflow gives; the file the number came from, when there
// is one, is named at the failure end.
constexpr std::string_view kTooLarge = "number too large";

// What the number itself was, for the checks of a type mark after it.
struct Reading {
  double value = 0;
  bool integerForm = true;  // a sign and digits only: no point, no exponent
  std::size_t end = 0;      // the position just after the number
};

bool isIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal form: sign, digits with at most one point, exponent.
// Blanks, tabs, line feeds and carriage returns are passed over anywhere.
class DecimalReader {
 public:
  explicit DecimalReader(std::string_view text) : text_(text) {}

  Reading read() {
    Reading reading;
    bool negative = false;
    skipIgnored();
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
      negative = text_[at_] == '-';
      next();
    }
    bool anyDigit = false;
    bool point = false;
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (isDigit(c)) {
        anyDigit = true;
        takeDigit(c, point);
      } else if (c == '.' && !point) {
        point = true;
        reading.integerForm = false;
      } else {
        break;
      }
      next();
    }
    long exponent = 0;
    if (at_ < text_.size() && isExponentLetter(text_[at_])) {
      reading.integerForm = false;
      next();
      exponent = readExponent();
    }
    reading.end = at_;
    if (!anyDigit || mantissa_.empty()) {
      reading.value = negative && anyDigit ? -0.0 : 0.0;
      return reading;
    }
    long power = exponent + scale_;
    // The digits as an integer and a power of ten, without a point, so the
    // conversion rounds correctly and no locale's point can interfere.
    std::string decimal = mantissa_ + "e" + std::to_string(power);
    double magnitude = std::strtod(decimal.c_str(), nullptr);
    reading.value = negative ? -magnitude : magnitude;
    return reading;
  }

 private:
  static bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

  void next() {
    ++at_;
    skipIgnored();
  }

  void skipIgnored() {
    while (at_ < text_.size() && isIgnored(text_[at_])) ++at_;
  }

  // Keeps the first 18 significant digits; later ones before the point
  // still count for the magnitude, later ones after it are dropped.
  void takeDigit(char c, bool afterPoint) {
    if (mantissa_.empty() && c == '0') {
      if (afterPoint) --scale_;
      return;
    }
    if (static_cast<int>(mantissa_.size()) < kMantissaDigits) {
      mantissa_ += c;
      if (afterPoint) --scale_;
    } else if (!afterPoint) {
      ++scale_;
    }
  }

  // An optional sign and digits; none give the exponent 0.
  long readExponent() {
    bool negative = false;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
      negative = text_[at_] == '-';
      next();
    }
    long exponent = 0;
    while (at_ < text_.size() && isDigit(text_[at_])) {
      exponent = std::min(exponent * 10 + (text_[at_] - '0'), kExponentClamp);
      next();
    }
    return negative ? -exponent : exponent;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string mantissa_;  // significant digits, the first one not zero
  long scale_ = 0;        // the power of ten the mantissa is multiplied by
};

int digitValue(char c, unsigned radix) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

// Reads the radix form after its ampersand: &H hexadecimal, &O or a bare &
// octal, an optional sign, then digits; nothing is passed over. Digits that
// need more than 32 bits are "Overflow", as a decimal number beyond the
// double range is, rather than a value silently cut to its low bits.
Reading readRadix(std::string_view text, const CallSite& site) {
  std::size_t at = 1;
  unsigned radix = 8;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
    radix = 16;
    ++at;
  } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::uint64_t digits = 0;
  for (; at < text.size() && digitValue(text[at], radix) >= 0; ++at) {
    digits = digits * radix + static_cast<unsigned>(digitValue(text[at], radix));
    if (digits > 0xFFFFFFFFu) raiseFailure(FailureNumber::Overflow, site, {"", std::string(kTooLarge)});
  }
  Reading reading;
  reading.end = at;
  bool longMark = at < text.size() && text[at] == '&';
  if (negative) {
    reading.value = -static_cast<double>(digits);
  } else if (digits <= 0xFFFF && !longMark) {
    reading.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(digits));
  } else {
    reading.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(digits));
  }
  return reading;
}

// A type mark after the number: ! and # change nothing; % and & demand a
// whole number written without point or exponent that fits the mark's type.
// A number with no digits at all counts as such a number of value 0.
void checkTypeMark(const Reading& reading, std::string_view text, const CallSite& site) {
  if (reading.end >= text.size()) return;
  double low = 0;
  double high = 0;
  switch (text[reading.end]) {
    case '%':
      low = std::numeric_limits<std::int16_t>::min();
      high = std::numeric_limits<std::int16_t>::max();
      break;
    case '&':
      low = std::numeric_limits<std::int32_t>::min();
      high = std::numeric_limits<std::int32_t>::max();
      break;
    default: return;
  }
  if (!reading.integerForm || !(reading.value >= low && reading.value <= high)) {
    raiseFailure(FailureNumber::TypeMismatch, site, {"", "number does not fit its type mark"});
  }
}

}  // namespace

double leadingNumberValue(std::string_view text, const CallSite& site) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) ++start;
  std::string_view window = text.substr(start, kWindow);
  Reading reading = !window.empty() && window[0] == '&' ? readRadix(window, site) : DecimalReader(window).read();
  checkTypeMark(reading, window, site);
  if (std::fabs(reading.value) >= DBL_MAX) raiseFailure(FailureNumber::Overflow, site, {"", std::string(kTooLarge)});
  return reading.value;
}

float storeSingle(double value, const CallSite& site) {
  // Halfway between the largest single and 2^128: from here on (the tie
  // included, as it goes to the even 2^128) rounding gives infinity.
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;
  if (std::fabs(value) >= kRoundsToInfinity) raiseFailure(FailureNumber::Overflow, site, {"", std::string(kTooLarge)});
  return static_cast<float>(value);
}

float numberItemValue(std::string_view item, const CallSite& site) {
  return storeSingle(leadingNumberValue(item, site), site);
}

bool holdsADigit(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), isDigit)) return true;
  std::size_t start = text.find_first_not_of(" \t\n");
  if (start == std::string_view::npos || text[start] != '&') return false;
  // An octal digit is a decimal one; only &H's letters are left, where
  // the form reads them: right after it and an optional sign.
  std::string_view form = text.substr(start + 1);
  if (form.empty() || (form[0] != 'H' && form[0] != 'h')) return false;
  std::size_t digit = form.size() > 1 && (form[1] == '+' || form[1] == '-') ? 2 : 1;
  return digit < form.size() && digitValue(form[digit], 16) >= 0;
}

}  // namespace nightjob

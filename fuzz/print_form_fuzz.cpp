// The print form of every finite single: 3 to 14 characters, the sign
// position, digits, one trailing blank; read back through the leading-number
// value it gives the value rounded to 7 significant digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "text/leading_number.h"
#include "text/number_form.h"

using namespace nightjob;
using nightjob::fuzzing::brokenPromise;

namespace {

// |value| rounded to 7 significant digits (an 8th digit of 5 or more rounds
// up), as a double; from the exact decimal expansion, which %.*e gives.
double roundedToSevenDigits(float value) {
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.120e", std::fabs(static_cast<double>(value)));
  // exact: d.ddd...e±x
  std::string digits;
  digits += exact[0];
  digits.append(exact + 2, exact + 9);  // the 2nd to 8th significant digits
  int exponent = static_cast<int>(std::strtol(std::strchr(exact, 'e') + 1, nullptr, 10));
  std::string seven = digits.substr(0, 7);
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && seven[static_cast<std::size_t>(i)] == '9') seven[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      seven.insert(seven.begin(), '1');
      seven.pop_back();
      ++exponent;
    } else {
      ++seven[static_cast<std::size_t>(i)];
    }
  }
  std::string text = seven.substr(0, 1) + "." + seven.substr(1) + "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(float)) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return 0;

  std::string form = printForm(value);
  std::string detail(reinterpret_cast<const char*>(data), sizeof value);
  detail += " -> \"" + form + "\"";
  if (form.size() < 3 || form.size() > 14) brokenPromise("a print form outside 3 to 14 characters", detail);
  if (form.front() != (value < 0 ? '-' : ' ')) brokenPromise("a wrong sign position", detail);
  if (form.back() != ' ') brokenPromise("no trailing blank", detail);
  if (form.substr(1, form.size() - 2).find_first_not_of("0123456789.E+-") != std::string::npos) {
    brokenPromise("a stray character among the digits", detail);
  }
  if (numberText(value) != form.substr(0, form.size() - 1)) brokenPromise("number text is not the print form", detail);

  double expected = value == 0 ? 0.0 : std::copysign(roundedToSevenDigits(value), static_cast<double>(value));
  if (value == 0) expected = 0.0;
  double readBack;
  try {
    readBack = leadingNumberValue(form);
  } catch (const RunFailure&) {
    brokenPromise("a print form that cannot be read back", detail);
  }
  if (readBack != expected) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " read back %.17g, expected %.17g", readBack, expected);
    brokenPromise("the print form does not read back as the value at 7 digits", detail + numbers);
  }
  return 0;
}

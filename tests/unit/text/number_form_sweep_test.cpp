// The print form of floats spread over the whole 32-bit range reads back as
// the value rounded to seven significant digits: a sweep in eight shards.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/leading_number.h"
#include "text/number_form.h"

namespace nightjob {
namespace {

// |v| rounded to 7 significant digits, the 8th digit of the exact value
// deciding, as the C library writes it. printf rounds the exact value
// correctly but breaks ties to even, so exact ties are written rounding up.
double roundedToSevenDigits(float magnitude) {
  char eight[32];
  std::snprintf(eight, sizeof eight, "%.7e", static_cast<double>(magnitude));
  bool tie = false;
  if (eight[8] == '5') {
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.111e", static_cast<double>(magnitude));
    tie = exact[8] == '5' && std::string(exact + 9, 103).find_first_not_of('0') == std::string::npos;
  }
  char rounded[32];
  int mode = std::fegetround();
  if (tie) std::fesetround(FE_UPWARD);
  std::snprintf(rounded, sizeof rounded, "%.6e", static_cast<double>(magnitude));
  std::fesetround(mode);
  return std::strtod(rounded, nullptr);
}

constexpr std::uint64_t kStep = 997;
constexpr int kShards = 8;

class PrintFormSweep : public ::testing::TestWithParam<int> {};

TEST_P(PrintFormSweep, ReadsBackAsTheValueRoundedToSevenDigits) {
  const std::uint64_t span = (0x100000000u / kShards / kStep + 1) * kStep;
  const std::uint64_t first = span * static_cast<std::uint64_t>(GetParam());
  const std::uint64_t last = std::min<std::uint64_t>(first + span, 0x100000000u);
  for (std::uint64_t bits = first; bits < last; bits += kStep) {
    auto value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(value)) continue;
    std::string form = printForm(value);
    ASSERT_GE(form.size(), 3u) << value;
    ASSERT_LE(form.size(), 14u) << value;
    ASSERT_EQ(form.front(), value < 0 ? '-' : ' ') << form;
    ASSERT_EQ(form.back(), ' ') << form;
    double expected = value == 0 ? 0.0 : std::copysign(roundedToSevenDigits(std::fabs(value)), value);
    ASSERT_EQ(leadingNumberValue(form), expected) << form << " for " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Bits, PrintFormSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace nightjob

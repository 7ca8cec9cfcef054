// The last-on evaluation of arbitrary 10-byte fields, in a leap year and in
// a common one: a verdict with a finite day number, or "Overflow" / "Type
// mismatch". A record that is not too old has a year of 1993 or later.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "run/calendar.h"

using namespace nightjob;
using nightjob::fuzzing::brokenPromise;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  MonthTable months = monthTableFor((data[0] & 1) != 0 ? "02-19-1996" : "02-19-1997");
  std::array<char, 10> lastOn{};
  std::memcpy(lastOn.data(), data + 1, std::min(size - 1, lastOn.size()));
  std::string_view field(lastOn.data(), lastOn.size());

  try {
    LastOnVerdict verdict = lastOnEvaluation(months, lastOn);
    if (!std::isfinite(verdict.dayNumber)) brokenPromise("a day number that is not finite", field);
    // 1993 * 365 plus at least day 1 of January.
    if (!verdict.tooOld && verdict.dayNumber < 1993.0f * 365.0f + 1.0f + 31.0f) {
      brokenPromise("a kept record dated before 1993", field);
    }
  } catch (const RunFailure& failure) {
    if (failure.number() != FailureNumber::Overflow && failure.number() != FailureNumber::TypeMismatch) {
      brokenPromise("a failure other than Overflow or Type mismatch", field);
    }
  }
  return 0;
}

// The leading-number value of arbitrary bytes: a double that is never NaN
// and lies below the double limit, or "Overflow" / "Type mismatch"; blanks
// before a text never change its value.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/leading_number.h"

using namespace nightjob;
using nightjob::fuzzing::brokenPromise;

namespace {

// The value, or the failure it raised.
struct Reading {
  std::optional<double> value;
  std::optional<FailureNumber> failure;
};

Reading readingOf(std::string_view text) {
  try {
    return Reading{leadingNumberValue(text), std::nullopt};
  } catch (const RunFailure& failure) {
    return Reading{std::nullopt, failure.number()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Reading reading = readingOf(text);
  if (reading.failure) {
    if (*reading.failure != FailureNumber::Overflow && *reading.failure != FailureNumber::TypeMismatch) {
      brokenPromise("a failure other than Overflow or Type mismatch", text);
    }
  } else {
    double value = *reading.value;
    if (std::isnan(value)) brokenPromise("a NaN value", text);
    if (!(std::fabs(value) < DBL_MAX)) brokenPromise("a value at the double limit without Overflow", text);
    try {
      if (!std::isfinite(storeSingle(value))) brokenPromise("an infinite single", text);
    } catch (const RunFailure& failure) {
      if (failure.number() != FailureNumber::Overflow) brokenPromise("storing a single failed otherwise", text);
    }
  }

  Reading shifted = readingOf(" " + std::string(text));
  bool same = shifted.failure == reading.failure &&
              (shifted.value == reading.value || (shifted.value && reading.value && *shifted.value == *reading.value));
  if (!same) brokenPromise("a leading blank changed the reading", text);
  return 0;
}

#include "text/leading_number.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace nightjob {

// Placeholder until the full reading rules are in.
double leadingNumberValue(std::string_view text, const CallSite&) {
  std::string copy(text.substr(0, text.find('\0')));
  return std::strtod(copy.c_str(), nullptr);
}

float storeSingle(double value, const CallSite& site) {
  if (std::fabs(value) > std::numeric_limits<float>::max()) raiseFailure(FailureNumber::Overflow, site);
  return static_cast<float>(value);
}

}  // namespace nightjob

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nightjob {

// A date stored as MM-DD-YYYY (ten bytes, digits and hyphens) as
// YYYY-MM-DD, which sorts as the dates do; none unless it is a real day of
// the Gregorian calendar in the years 1 to 9999.
std::optional<std::string> isoDate(std::string_view monthDayYear);

}  // namespace nightjob

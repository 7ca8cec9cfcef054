#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace nightjob {

// The value of the first environment string that begins with `name` and
// an equals sign, the name's letters matched exactly; none when there is no
// such string.
std::optional<std::string> environmentValue(Platform& platform, std::string_view name);

}  // namespace nightjob
